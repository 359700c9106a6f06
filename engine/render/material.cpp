// Material's typed values and the runtime materials' store (declared in engine/assets/asset.h).

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/asset.h"
#include "engine/assets/runtime_asset_store.h"
#include "engine/ui/field_reader.h"

namespace engine {
namespace {

// The whole text has to be consumed: "1.5" gives 1.5, while "1.5x" is refused because parsing
// stops at the x. On failure `out` keeps its old value.
bool ParseNumber(const std::string& text, float& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  if (end == nullptr || *end != '\0') return false;
  out = value;
  return true;
}

bool ParseColor(const std::string& text, Color& out) {
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  // Parsing runs with exceptions off. Text that is not JSON is wrapped as a JSON string, so both a
  // bare word and an array such as [1, 0, 0, 1] reach the reader as the field "c".
  nlohmann::json fields = {{"c", doc.is_discarded() ? nlohmann::json(text) : doc}};
  try {
    return FieldReader(fields).Read("c", out);
  } catch (const std::invalid_argument&) {
    return false;
  }
}

}  // namespace

Material::Material(std::string name, std::vector<uint8_t> bytes, std::string shader,
                   std::map<std::string, std::string> properties)
    : Asset(std::move(name), AssetType::Material, std::move(bytes)),
      m_shader(std::move(shader)),
      m_properties(std::move(properties)) {
  // The number test comes first, so "1" becomes a float and is not tried as a colour. Text that is
  // neither stays only in m_properties, where HasProperty still finds it.
  for (const auto& [key, text] : m_properties) {
    float number = 0.0f;
    Color color;
    if (ParseNumber(text, number)) {
      m_floats[key] = number;
    } else if (ParseColor(text, color)) {
      m_colors[key] = color;
    }
  }
}

Material* Material::Create(std::string name, std::string shader) {
  auto material = std::make_unique<Material>(std::move(name), std::vector<uint8_t>{}, std::move(shader),
                                             std::map<std::string, std::string>{});
  // DestroyNow reads this flag to decide whether the store has to give the material up.
  material->m_runtime = true;
  return RuntimeAssetStore<Material>::Add(std::move(material));
}

Material* Material::Instantiate(const Material& source) {
  // The copy starts with empty bytes and takes over the source's shader, values and keywords, so
  // later setters on it leave the source unchanged.
  Material* copy = Create(source.GetName() + " (Instance)", source.m_shader);
  copy->m_properties = source.m_properties;
  copy->m_floats = source.m_floats;
  copy->m_colors = source.m_colors;
  copy->m_keywords = source.m_keywords;
  return copy;
}

int Material::RuntimeCount() { return RuntimeAssetStore<Material>::Count(); }

void Material::DestroyAllRuntime() { RuntimeAssetStore<Material>::Clear(); }

void Material::DestroyNow() {
  if (!m_runtime) {
    Asset::DestroyNow();
    return;
  }
  // Destroyed when `owned` goes, after it is marked.
  const std::unique_ptr<Material> owned = RuntimeAssetStore<Material>::Take(this);
  // Nothing came back from the store, so there is nothing to mark or free. Otherwise `owned`
  // deletes this object on return, and callers must not touch it afterwards.
  if (!owned) return;
  MarkDestroyed();
}

bool Material::HasProperty(const std::string& name) const {
  return m_floats.count(name) != 0 || m_colors.count(name) != 0 || m_properties.count(name) != 0;
}

float Material::GetFloat(const std::string& name) const {
  const auto it = m_floats.find(name);
  return it != m_floats.end() ? it->second : 0.0f;
}

// Only the typed value changes; the text in m_properties stays as it was loaded.
void Material::SetFloat(const std::string& name, float value) { m_floats[name] = value; }

Color Material::GetColor(const std::string& name) const {
  const auto it = m_colors.find(name);
  return it != m_colors.end() ? it->second : Color::white;
}

void Material::SetColor(const std::string& name, const Color& color) { m_colors[name] = color; }
void Material::EnableKeyword(const std::string& keyword) { m_keywords.insert(keyword); }
void Material::DisableKeyword(const std::string& keyword) { m_keywords.erase(keyword); }
bool Material::IsKeywordEnabled(const std::string& keyword) const { return m_keywords.count(keyword) != 0; }

}  // namespace engine
