/*
 * Keeps the sorting and material settings of scene renderers and fills them from JSON fields. The
 * shared slot points at the material in use, while the instance and field slots record the
 * materials this renderer made and has to destroy. Derived renderers run the base ApplyFields
 * first and then read their own keys from the same object.
 */
#include "engine/render/renderer.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/render/sorting_layer.h"
#include "engine/ui/field_reader.h"

namespace engine {
namespace {

// Guards the setters that take an id: on false they keep the old value. The setters by name do not
// need it, since NameToID supplies the id.
bool CheckLayer(int id, const char* what) {
  if (SortingLayer::IsValid(id)) return true;
  Log::Error(std::string(what) + ": sorting layer id " + std::to_string(id) +
             " is not in the table; add the layer with SortingLayer::Add first");
  return false;
}

}  // namespace

void Renderer::SetSortingLayerID(int id) {
  if (CheckLayer(id, "Renderer.sortingLayerID")) m_sortingLayerId = id;
}

std::string Renderer::sortingLayerName() const { return SortingLayer::IDToName(m_sortingLayerId); }

void Renderer::SetSortingLayerName(const std::string& name) { m_sortingLayerId = SortingLayer::NameToID(name); }

void Renderer::SetSharedMaterial(Material* material) {
  if (material == m_sharedMaterial.Get()) return;
  m_sharedMaterial = material;
  // A copy of the previous material is no longer this renderer's material.
  if (Material* instance = m_instanceMaterial.Get(); instance != nullptr && instance != material) {
    // Only the copy goes here; a material made from the fields stays until new fields replace it
    // or the renderer is destroyed.
    Object::Destroy(instance);
    m_instanceMaterial = nullptr;
  }
}

Material* Renderer::material() {
  Material* shared = m_sharedMaterial.Get();
  if (shared == nullptr) return nullptr;
  // Both of these already belong to this renderer. After the first call the shared slot holds the
  // copy, so later calls return it here instead of copying again.
  if (shared == m_instanceMaterial.Get() || shared == m_fieldMaterial.Get()) return shared;
  Material* copy = Material::Instantiate(*shared);
  m_instanceMaterial = copy;
  m_sharedMaterial = copy;
  return copy;
}

void Renderer::ApplyFields(const nlohmann::json& fields) {
  FieldReader f(fields);
  std::string layer;
  if (f.Read("sortingLayerName", layer)) SetSortingLayerName(layer);
  f.Read("sortingOrder", m_sortingOrder);
  f.Read("color", m_color);
  // A null material counts as absent. Any other value that is not an object throws, after the
  // layer, order and colour have been applied.
  if (fields.is_object() && fields.contains("material") && !fields["material"].is_null()) {
    const nlohmann::json& m = fields["material"];
    if (!m.is_object()) throw std::invalid_argument("\"material\" must be an object {\"name\", \"shader\", \"color\"}");
    FieldReader mf(m);
    std::string name = "Material";
    std::string shader;
    Color color;
    mf.Read("name", name);
    mf.Read("shader", shader);
    const bool hasColor = mf.Read("color", color);
    Material* material = Material::Create(name, shader);
    if (hasColor) material->SetColor(color);
    // Applying fields again replaces the earlier material; it must be destroyed before its slot is
    // overwritten, as OnDestroy sees only the latest one.
    if (Material* old = m_fieldMaterial.Get()) Object::Destroy(old);
    m_fieldMaterial = material;
    m_sharedMaterial = material;
  }
}

void Renderer::OnDestroy() {
  if (Material* m = m_instanceMaterial.Get()) Object::Destroy(m);
  if (Material* m = m_fieldMaterial.Get()) Object::Destroy(m);
}

void SpriteRenderer::SetSprite(Sprite* sprite) {
  m_sprite = sprite;
  // The name follows the reference, and a null sprite empties it.
  m_spriteName = sprite != nullptr ? sprite->GetName() : std::string();
}

void SpriteRenderer::ApplyFields(const nlohmann::json& fields) {
  Renderer::ApplyFields(fields);
  FieldReader f(fields);
  // Sets only the name; the sprite reference stays as it was.
  f.Read("sprite", m_spriteName);
  f.Read("flipX", m_flipX);
  f.Read("flipY", m_flipY);
}

void SpriteMask::SetFrontSortingLayerID(int id) {
  if (CheckLayer(id, "SpriteMask.frontSortingLayerID")) m_frontLayerId = id;
}

void SpriteMask::SetBackSortingLayerID(int id) {
  if (CheckLayer(id, "SpriteMask.backSortingLayerID")) m_backLayerId = id;
}

void SpriteMask::ApplyFields(const nlohmann::json& fields) {
  Renderer::ApplyFields(fields);
  FieldReader f(fields);
  f.Read("isCustomRangeActive", m_customRange);
  std::string layer;
  if (f.Read("frontSortingLayerName", layer)) m_frontLayerId = SortingLayer::NameToID(layer);
  if (f.Read("backSortingLayerName", layer)) m_backLayerId = SortingLayer::NameToID(layer);
  f.Read("frontSortingOrder", m_frontOrder);
  f.Read("backSortingOrder", m_backOrder);
}

}  // namespace engine
