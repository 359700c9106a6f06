/*
 * Gives UI elements their material, their rectangle lookup and a rectangle hit test, which relies
 * on the RectTransform that OnCreate adds.
 */
#include "engine/ui/graphic.h"

#include "engine/assets/asset.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/field_reader.h"
#include "engine/ui/rect_transform.h"

namespace engine {

Material* Graphic::material() const { return m_material.Get(); }
void Graphic::SetMaterial(Material* material) { m_material = material; }

RectTransform* Graphic::rectTransform() const {
  return sceneObject() != nullptr ? sceneObject()->GetComponent<RectTransform>() : nullptr;
}

// Tests the rectangle alone: m_raycastTarget is not consulted here, and an element without a
// RectTransform is never hit.
bool Graphic::Raycast(const Vector2& screenPoint) const {
  const RectTransform* rt = rectTransform();
  return rt != nullptr && rt->ContainsScreenPoint(screenPoint);
}

void Graphic::OnCreate() { RectTransform::Ensure(sceneObject()); }

void Graphic::ApplyFields(const nlohmann::json& fields) {
  FieldReader f(fields);
  f.Read("color", m_color);
  f.Read("raycastTarget", m_raycastTarget);
}

}  // namespace engine
