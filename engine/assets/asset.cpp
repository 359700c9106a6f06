/*
 * Turns an asset's stored bytes into an object of its type, and a dependency map back into
 * manifest bytes. Asset::Create switches on the type: text and audio keep their bytes as they are,
 * textures go through Texture2D::Decode, and templates, materials and manifests are parsed first.
 * On success the bytes move into the new object, so parsing comes before the move. On failure the
 * reason goes through Fail and the caller gets null; a video clip instead parses its own bytes and
 * falls back to defaults.
 */
#include "engine/assets/asset.h"

#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

namespace engine {

namespace {

// A null `error` means the caller doesn't want the reason, so the text is dropped. The callers
// here ignore the false and return their own null.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

std::unique_ptr<Texture2D> Texture2D::Decode(const std::string& name, std::vector<uint8_t> bytes, std::string* error) {
  int width = 0, height = 0, channels = 0;
  // The last argument makes stb deliver four channels whatever the image has, so `channels` only
  // receives the image's own count. An image without alpha comes out opaque.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
  if (pixels == nullptr) {
    Fail(error, "texture \"" + name + "\" is not a PNG or JPEG image: " + stbi_failure_reason());
    return nullptr;
  }
  // The pixels are copied because stb's buffer has to go back through stbi_image_free. A 2 x 3
  // image gives 2 * 3 * 4 = 24 bytes; the cast comes first so that the product is computed in
  // size_t.
  std::vector<uint8_t> rgba(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return std::make_unique<Texture2D>(name, std::move(bytes), width, height, std::move(rgba));
}

std::unique_ptr<Asset> Asset::Create(const std::string& name, AssetType type, std::vector<uint8_t> bytes,
                                     std::string* error) {
  switch (type) {
    case AssetType::Text:
      return std::make_unique<TextAsset>(name, std::move(bytes));
    case AssetType::Template: {
      std::string why;
      auto templ =
          TemplateObject::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &why);
      if (!templ) {
        Fail(error, "template \"" + name + "\": " + why);
        return nullptr;
      }
      return std::make_unique<TemplateAsset>(name, std::move(bytes), std::move(*templ));
    }
    case AssetType::Texture:
      return Texture2D::Decode(name, std::move(bytes), error);
    case AssetType::AudioClip:
      return std::make_unique<AudioClip>(name, std::move(bytes));
    case AssetType::VideoClip:
      return std::make_unique<VideoClip>(name, std::move(bytes));
    case AssetType::Material: {
      // The final false turns parse exceptions off: malformed text gives a discarded value, which
      // fails the is_object test below like any other non-object.
      const auto doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
      if (!doc.is_object()) {
        Fail(error, "material \"" + name + "\" is not a JSON object");
        return nullptr;
      }
      // String values are stored without their quotes, others as their JSON text: "red" becomes
      // red, 0.5 becomes 0.5 and [1, 0, 0] becomes [1,0,0].
      std::map<std::string, std::string> properties;
      if (auto it = doc.find("properties"); it != doc.end() && it->is_object())
        for (const auto& [key, value] : it->items())
          properties[key] = value.is_string() ? value.get<std::string>() : value.dump();
      return std::make_unique<Material>(name, std::move(bytes), doc.value("shader", std::string()),
                                        std::move(properties));
    }
    case AssetType::Manifest: {
      const auto doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
      // The order of the tests matters: indexing a const document by key requires that the key
      // exists, so contains runs first.
      if (!doc.is_object() || !doc.contains("bundles") || !doc["bundles"].is_object()) {
        Fail(error, "manifest \"" + name + "\" has no \"bundles\" object");
        return nullptr;
      }
      std::map<std::string, std::vector<std::string>> deps;
      for (const auto& [bundle, list] : doc["bundles"].items()) {
        // The entry is made before the list is checked, so a bundle whose list is not an array
        // still counts as known, with no dependencies.
        auto& out = deps[bundle];
        if (!list.is_array()) continue;
        for (const auto& d : list)
          if (d.is_string()) out.push_back(d.get<std::string>());
      }
      return std::make_unique<AssetBundleManifest>(name, std::move(bytes), std::move(deps));
    }
  }
  // Reached for a number that matches no enumerator, such as 9 cast to AssetType.
  Fail(error, "asset \"" + name + "\" has an unknown type " + std::to_string(static_cast<int>(type)));
  return nullptr;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> names;
  for (const auto& [name, deps] : m_dependencies) names.push_back(name);
  return names;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(const std::string& bundle) const {
  auto it = m_dependencies.find(bundle);
  return it == m_dependencies.end() ? std::vector<std::string>{} : it->second;
}

std::vector<uint8_t> AssetBundleManifest::Serialize(
    const std::map<std::string, std::vector<std::string>>& dependencies) {
  // The names come out in the map's sorted order. For b depending on a, the text is
  // {"bundles":{"a":[],"b":["a"]}}.
  nlohmann::ordered_json doc;
  // Set even when there are no dependencies; otherwise the document would stay null and Create
  // would reject it as a manifest.
  doc["bundles"] = nlohmann::ordered_json::object();
  for (const auto& [bundle, deps] : dependencies) doc["bundles"][bundle] = deps;
  const std::string text = doc.dump();
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace engine

namespace engine {

VideoClip::VideoClip(std::string name, std::vector<uint8_t> bytes)
    : Asset(std::move(name), AssetType::VideoClip, std::move(bytes)) {
  // The parameter `bytes` has been moved from by now and hides the accessor, hence this->bytes().
  const auto doc = nlohmann::json::parse(this->bytes().begin(), this->bytes().end(), nullptr, false);
  if (!doc.is_object()) return;
  // A negative or fractional count is not an unsigned number and leaves the count at 0.
  if (auto it = doc.find("frameCount"); it != doc.end() && it->is_number_unsigned()) {
    m_frameCount = it->get<std::uint64_t>();
  }
  if (auto it = doc.find("frameRate"); it != doc.end() && it->is_number() && it->get<double>() > 0.0) {
    m_frameRate = it->get<double>();
  }
}

}  // namespace engine
