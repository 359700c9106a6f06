#pragma once
// Renderer: the base of every component that draws in the scene (sprites, particles, masks,
// meshes). It carries what ordering and tinting need: the sorting layer (by name or by id, from
// SortingLayer's table, "Default" unless set), the order inside the layer, a shared material and
// a colour. `material()` gives the renderer its own copy of the shared material on first use, so
// changing it leaves other renderers of the same material alone; `sharedMaterial()` is the
// material itself. Enabled is the component's enabled flag.
//
// The desktop player draws nothing: bounds, visibility, lighting and batching are left out, and
// the values only matter to the code that reads them back (ordering, fades, tests).

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/asset.h"
#include "engine/assets/sprite.h"
#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/ui/color.h"

namespace engine {

class Renderer : public Component {
 public:
  int sortingLayerID() const { return m_sortingLayerId; }
  // An id missing from the table is refused (kept as it is, with an error).
  void SetSortingLayerID(int id);
  std::string sortingLayerName() const;
  // An unknown name selects "Default", as the table reads it.
  void SetSortingLayerName(const std::string& name);
  int sortingOrder() const { return m_sortingOrder; }
  void SetSortingOrder(int order) { m_sortingOrder = order; }

  Material* sharedMaterial() const { return m_sharedMaterial.Get(); }
  void SetSharedMaterial(Material* material);
  // This renderer's own copy of the shared material, made on first use; null without one.
  Material* material();
  void SetMaterial(Material* material) { SetSharedMaterial(material); }

  const Color& color() const { return m_color; }
  void SetColor(const Color& color) { m_color = color; }

  // Fields: "sortingLayerName", "sortingOrder", "color", "material" ({"name", "shader",
  // "color"}: a material of the renderer's own).
  void ApplyFields(const nlohmann::json& fields) override;
  void OnDestroy() override;

 protected:
  Renderer() = default;

 private:
  int m_sortingLayerId = 0;
  int m_sortingOrder = 0;
  Ref<Material> m_sharedMaterial;
  Ref<Material> m_instanceMaterial;  // made by material(), destroyed with the renderer
  Ref<Material> m_fieldMaterial;     // made from the template fields, destroyed with the renderer
  Color m_color;
};

// A renderer of a sprite (by reference or by name until loaded), tinted by its colour.
// Leaves out draw modes, tiling and sprite sorting points.
class SpriteRenderer : public Renderer {
 public:
  Sprite* sprite() const { return m_sprite.Get(); }
  void SetSprite(Sprite* sprite);
  const std::string& spriteName() const { return m_spriteName; }
  void SetSpriteName(std::string name) { m_spriteName = std::move(name); }
  bool flipX() const { return m_flipX; }
  void SetFlipX(bool flip) { m_flipX = flip; }
  bool flipY() const { return m_flipY; }
  void SetFlipY(bool flip) { m_flipY = flip; }
  // Fields: those of Renderer, "sprite" (name), "flipX", "flipY".
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  Ref<Sprite> m_sprite;
  std::string m_spriteName;
  bool m_flipX = false;
  bool m_flipY = false;
};

// A renderer of a skinned mesh: here only its material and colour matter (hit flashes).
class SkinnedMeshRenderer : public Renderer {};

// A renderer of a mesh: as SkinnedMeshRenderer.
class MeshRenderer : public Renderer {};

// A sprite mask. With a custom range it masks only the renderers whose order lies between its
// back end (layer and order, exclusive) and its front end (inclusive); without one it masks
// everything of its own layer and order. Masking itself is left out: only the range is kept.
class SpriteMask : public Renderer {
 public:
  bool isCustomRangeActive() const { return m_customRange; }
  void SetIsCustomRangeActive(bool active) { m_customRange = active; }
  int frontSortingLayerID() const { return m_frontLayerId; }
  void SetFrontSortingLayerID(int id);
  int frontSortingOrder() const { return m_frontOrder; }
  void SetFrontSortingOrder(int order) { m_frontOrder = order; }
  int backSortingLayerID() const { return m_backLayerId; }
  void SetBackSortingLayerID(int id);
  int backSortingOrder() const { return m_backOrder; }
  void SetBackSortingOrder(int order) { m_backOrder = order; }
  Sprite* sprite() const { return m_sprite.Get(); }
  void SetSprite(Sprite* sprite) { m_sprite = sprite; }
  // Fields: those of Renderer, "isCustomRangeActive", "frontSortingLayerName",
  // "frontSortingOrder", "backSortingLayerName", "backSortingOrder".
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  bool m_customRange = false;
  int m_frontLayerId = 0;
  int m_frontOrder = 0;
  int m_backLayerId = 0;
  int m_backOrder = 0;
  Ref<Sprite> m_sprite;
};

}  // namespace engine
