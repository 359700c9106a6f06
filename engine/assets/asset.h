#pragma once
// Asset objects loaded from bundles: texts, template objects, textures, audio clips, materials,
// video clips and the bundle manifest. Their bundle owns them; unloading the bundle "with all
// loaded objects" destroys them, so handles to them read as null afterwards.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/core/object.h"
#include "engine/scene/template_object.h"

namespace engine {

class SceneObject;

class Asset : public Object {
 public:
  AssetType assetType() const { return m_type; }
  // The asset's stored bytes, as they are in the bundle.
  const std::vector<uint8_t>& bytes() const { return m_bytes; }

  // Builds the object of the asset's type; null (and `error` set) when the bytes do not decode.
  static std::unique_ptr<Asset> Create(const std::string& name, AssetType type, std::vector<uint8_t> bytes,
                                       std::string* error);

 protected:
  Asset(std::string name, AssetType type, std::vector<uint8_t> bytes)
      : Object(std::move(name)), m_type(type), m_bytes(std::move(bytes)) {}

 private:
  AssetType m_type;
  std::vector<uint8_t> m_bytes;
};

class TextAsset : public Asset {
 public:
  TextAsset(std::string name, std::vector<uint8_t> bytes) : Asset(std::move(name), AssetType::Text, std::move(bytes)) {}
  std::string text() const { return std::string(bytes().begin(), bytes().end()); }
};

class TemplateAsset : public Asset {
 public:
  TemplateAsset(std::string name, std::vector<uint8_t> bytes, TemplateObject templ)
      : Asset(std::move(name), AssetType::Template, std::move(bytes)), m_template(std::move(templ)) {}
  const TemplateObject& templateObject() const { return m_template; }
  SceneObject* Instantiate(SceneObject* parent = nullptr) const { return m_template.Instantiate(parent); }

 private:
  TemplateObject m_template;
};

// RGBA8 pixels, decoded from PNG or JPEG.
class Texture2D : public Asset {
 public:
  Texture2D(std::string name, std::vector<uint8_t> bytes, int width, int height, std::vector<uint8_t> rgba)
      : Asset(std::move(name), AssetType::Texture, std::move(bytes)),
        m_width(width),
        m_height(height),
        m_rgba(std::move(rgba)) {}
  // Decodes PNG or JPEG bytes; null with `error` set when they are neither.
  static std::unique_ptr<Texture2D> Decode(const std::string& name, std::vector<uint8_t> bytes, std::string* error);

  int width() const { return m_width; }
  int height() const { return m_height; }
  const std::vector<uint8_t>& pixels() const { return m_rgba; }

 private:
  int m_width;
  int m_height;
  std::vector<uint8_t> m_rgba;
};

// Audio data (engine/audio/audio_clip.cpp): nothing is decoded; the clip's length comes from a
// WAV header (0 for other data), and loading its audio data fails when the asset has no bytes.
class AudioClip : public Asset {
 public:
  enum class LoadState { Unloaded = 0, Loaded = 1, Failed = 2 };

  AudioClip(std::string name, std::vector<uint8_t> bytes)
      : Asset(std::move(name), AssetType::AudioClip, std::move(bytes)) {}

  float length() const;
  LoadState loadState() const { return m_loadState; }
  bool LoadAudioData();
  // False for a clip without audio bytes.
  bool UnloadAudioData();

 private:
  LoadState m_loadState = LoadState::Unloaded;
};

class VideoClip : public Asset {
 public:
  VideoClip(std::string name, std::vector<uint8_t> bytes)
      : Asset(std::move(name), AssetType::VideoClip, std::move(bytes)) {}
};

// A material: a shader name and its properties, stored as JSON {"shader": …, "properties": {…}}.
class Material : public Asset {
 public:
  Material(std::string name, std::vector<uint8_t> bytes, std::string shader,
           std::map<std::string, std::string> properties)
      : Asset(std::move(name), AssetType::Material, std::move(bytes)),
        m_shader(std::move(shader)),
        m_properties(std::move(properties)) {}
  const std::string& shader() const { return m_shader; }
  const std::map<std::string, std::string>& properties() const { return m_properties; }

 private:
  std::string m_shader;
  std::map<std::string, std::string> m_properties;
};

// Every bundle and its direct dependencies, stored as JSON {"bundles": {"name": ["dep", …], …}}.
class AssetBundleManifest : public Asset {
 public:
  AssetBundleManifest(std::string name, std::vector<uint8_t> bytes,
                      std::map<std::string, std::vector<std::string>> deps)
      : Asset(std::move(name), AssetType::Manifest, std::move(bytes)), m_dependencies(std::move(deps)) {}
  std::vector<std::string> GetAllAssetBundles() const;
  // The bundles `bundle` names directly, in their stored order; empty for an unknown bundle.
  std::vector<std::string> GetDirectDependencies(const std::string& bundle) const;

  static std::vector<uint8_t> Serialize(const std::map<std::string, std::vector<std::string>>& dependencies);

 private:
  std::map<std::string, std::vector<std::string>> m_dependencies;
};

}  // namespace engine
