#pragma once
// Graphic: a visible UI element with a colour. Graphics with raycastTarget on are what pointer
// ray casts hit (inside their rectangle); the hit then travels up the hierarchy to the control
// that handles it.

#include <nlohmann/json_fwd.hpp>

#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/ui/color.h"
#include "engine/ui/vector2.h"

namespace engine {

class Material;
class RectTransform;

class Graphic : public Component {
 public:
  const Color& color() const { return m_color; }
  void SetColor(const Color& color) { m_color = color; }
  bool raycastTarget() const { return m_raycastTarget; }
  void SetRaycastTarget(bool value) { m_raycastTarget = value; }

  // The material it draws with; null draws with the default UI material.
  Material* material() const;
  void SetMaterial(Material* material);
  RectTransform* rectTransform() const;
  // Whether `screenPoint` hits this graphic (inside its rectangle).
  virtual bool Raycast(const Vector2& screenPoint) const;

  void OnCreate() override;
  // Fields: "color", "raycastTarget".
  void ApplyFields(const nlohmann::json& fields) override;

 protected:
  Graphic() = default;

 private:
  Color m_color;
  bool m_raycastTarget = true;
  Ref<Material> m_material;
};

}  // namespace engine
