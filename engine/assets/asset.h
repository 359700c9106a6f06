#pragma once
// Asset objects loaded from bundles: texts, template objects, textures, audio clips, materials,
// video clips and the bundle manifest. Their bundle owns them; unloading the bundle "with all
// loaded objects" destroys them, so handles to them read as null afterwards.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/core/object.h"
#include "engine/scene/template_object.h"
#include "engine/ui/color.h"
#include "engine/ui/rect.h"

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

// How a texture made at run time keeps its pixels. Both are stored as RGBA8; an RGB24 texture
// keeps every alpha at 1 and encodes to PNG without an alpha channel.
enum class TextureFormat { RGB24 = 3, RGBA32 = 4 };

// RGBA8 pixels, decoded from PNG or JPEG or made at run time (Create). Pixels are stored top row
// first; the pixel calls count (x, y) from the bottom-left corner, as texture coordinates do.
// There is no GPU copy: pixels change at once, and Apply has nothing to upload.
class Texture2D : public Asset {
 public:
  Texture2D(std::string name, std::vector<uint8_t> bytes, int width, int height, std::vector<uint8_t> rgba)
      : Asset(std::move(name), AssetType::Texture, std::move(bytes)),
        m_width(width),
        m_height(height),
        m_rgba(std::move(rgba)) {}
  // Decodes PNG or JPEG bytes; null with `error` set when they are neither.
  static std::unique_ptr<Texture2D> Decode(const std::string& name, std::vector<uint8_t> bytes, std::string* error);
  // A new `width` x `height` texture (sizes below 1 count as 1), black and opaque for RGB24,
  // clear for RGBA32. It belongs to the engine until destroyed with Object::Destroy.
  static Texture2D* Create(int width, int height, TextureFormat format = TextureFormat::RGBA32, std::string name = {});
  // Runtime textures still alive (tests, diagnostics).
  static int RuntimeCount();
  // Frees every runtime texture (Player::ResetForTests).
  static void DestroyAllRuntime();

  int width() const { return m_width; }
  int height() const { return m_height; }
  TextureFormat format() const { return m_format; }
  const std::vector<uint8_t>& pixels() const { return m_rgba; }

  // Coordinates outside the texture are clamped to its edges.
  Color GetPixel(int x, int y) const;
  // Ignored outside the texture.
  void SetPixel(int x, int y, const Color& color);
  // Copies the pixels of `source` (pixels of the active render texture, from its bottom-left
  // corner) to this texture with their bottom-left corner at (destX, destY). The part of the
  // rectangle outside either texture is left out, with an error; false when there is no active
  // render texture.
  bool ReadPixels(const Rect& source, int destX, int destY);
  void Apply() {}
  // The pixels as PNG bytes (RGB for RGB24, RGBA for RGBA32); empty when they do not encode.
  std::vector<uint8_t> EncodeToPNG() const;

 protected:
  void DestroyNow() override;

 private:
  int m_width;
  int m_height;
  std::vector<uint8_t> m_rgba;
  TextureFormat m_format = TextureFormat::RGBA32;
  bool m_runtime = false;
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

// A video clip. The player does not decode video: what it needs is the frame count and rate,
// read from stored bytes that are a JSON {"frameCount": n, "frameRate": fps} (other bytes, an
// encoded video, give 0 frames at 30 per second until a decoder is added).
class VideoClip : public Asset {
 public:
  VideoClip(std::string name, std::vector<uint8_t> bytes);
  VideoClip(std::string name, std::uint64_t frameCount, double frameRate)
      : Asset(std::move(name), AssetType::VideoClip, {}), m_frameCount(frameCount), m_frameRate(frameRate) {}
  std::uint64_t frameCount() const { return m_frameCount; }
  double frameRate() const { return m_frameRate; }
  // Seconds: frameCount / frameRate.
  double length() const { return m_frameRate > 0.0 ? static_cast<double>(m_frameCount) / m_frameRate : 0.0; }

 private:
  std::uint64_t m_frameCount = 0;
  double m_frameRate = 30.0;
};

// A material: a shader name and its properties, stored as JSON {"shader": …, "properties": {…}}.
// Besides the stored texts it keeps typed values the renderers and scripts change at run time:
// floats, colours (the main colour is "_Color") and shader keywords. Properties whose stored
// text is a number read as floats, "#RRGGBB[AA]" or [r, g, b(, a)] as colours. There is no GPU
// behind it: changing a value only changes what later reads see.
// Materials made at run time (Create, Instantiate) belong to the engine until destroyed with
// Object::Destroy; bundle materials belong to their bundle.
class Material : public Asset {
 public:
  Material(std::string name, std::vector<uint8_t> bytes, std::string shader,
           std::map<std::string, std::string> properties);
  const std::string& shader() const { return m_shader; }
  void SetShader(std::string shader) { m_shader = std::move(shader); }
  const std::map<std::string, std::string>& properties() const { return m_properties; }

  // A new material of `shader`, named `name`.
  static Material* Create(std::string name, std::string shader);
  // A copy of `source` (values and keywords) named source's name + " (Instance)".
  static Material* Instantiate(const Material& source);
  // Runtime materials still alive (tests, diagnostics).
  static int RuntimeCount();
  // Frees every runtime material (Player::ResetForTests).
  static void DestroyAllRuntime();

  Color color() const { return GetColor("_Color"); }
  void SetColor(const Color& color) { SetColor("_Color", color); }
  bool HasProperty(const std::string& name) const;
  // 0 / white for a property that is not set.
  float GetFloat(const std::string& name) const;
  void SetFloat(const std::string& name, float value);
  Color GetColor(const std::string& name) const;
  void SetColor(const std::string& name, const Color& color);
  void EnableKeyword(const std::string& keyword);
  void DisableKeyword(const std::string& keyword);
  bool IsKeywordEnabled(const std::string& keyword) const;

 protected:
  void DestroyNow() override;

 private:
  std::string m_shader;
  std::map<std::string, std::string> m_properties;
  std::map<std::string, float> m_floats;
  std::map<std::string, Color> m_colors;
  std::set<std::string> m_keywords;
  bool m_runtime = false;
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
