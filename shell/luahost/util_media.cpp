// Util's assets, textures, QR codes, PNG files, video entry points and memory release.

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include <stb/stb_image_write.h>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/sprite.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/qr/qr_code.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/screen.h"
#include "engine/ui/raw_image.h"
#include "engine/video/video_player.h"
#include "luahost/lua_manager.h"
#include "luahost/util.h"

namespace ZvFramework {

namespace {

// Textures and sprites made by Util. An object is in use while anything else holds a handle to
// its control block (a Ref in an image, a sprite, a Lua value): the object itself holds one.
std::vector<std::unique_ptr<engine::Object>>& AssetStore() {
  // The store is the sole owner of what it lists: erasing an entry deletes the object, and the
  // pointers Util hands out are borrowed from here. It is built at first use.
  static std::vector<std::unique_ptr<engine::Object>> store;
  return store;
}

// Moves ownership into the store and hands back a borrowed pointer, read out first because `made`
// is null after the move. A null passes through without an entry, so the store never holds null
// and UnloadUnusedAssets can dereference each element.
template <class T>
T* Keep(std::unique_ptr<T> made) {
  T* raw = made.get();
  if (made) AssetStore().push_back(std::move(made));
  return raw;
}

// A count of 1 is the object's own handle, so 2 means one holder outside. A destroyed object
// counts as unused whatever its count. Bare pointers are not counted and keep nothing alive.
bool InUse(const engine::Object& object) { return !object.IsDestroyed() && object.controlBlock().use_count() > 1; }

// What SetTexture2DFormate asked of each texture, by instance id.
std::map<int, std::pair<engine::Ref<engine::Texture2D>, FilterMode>>& FilterModes() {
  // The Ref stored beside the mode lets a reader tell a live texture's entry from one whose
  // texture is gone, which the id alone cannot show.
  static std::map<int, std::pair<engine::Ref<engine::Texture2D>, FilterMode>> modes;
  return modes;
}

// Write callback for stb; `context` is the output vector. It appends instead of assigning, so the
// result is right however many pieces the writer delivers.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// An empty result is the only failure signal, and both callers test for it before they touch a
// file. Pixels are four bytes each with no row padding, so a texture 100 wide has a stride of 400
// bytes.
std::vector<uint8_t> EncodePng(const engine::Texture2D& tex) {
  std::vector<uint8_t> png;
  if (tex.width() <= 0 || tex.height() <= 0) return png;
  // stb returns 0 on failure; clearing then drops any partial output, so it cannot pass for an
  // image.
  if (stbi_write_png_to_func(&AppendBytes, &png, tex.width(), tex.height(), 4, tex.pixels().data(), tex.width() * 4) ==
      0)
    png.clear();
  return png;
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Truncation replaces an existing file. Missing directories are not created here: the open
  // fails, the write is skipped and the check below throws.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("Could not write file '" + path + "'.");
}

}  // namespace

engine::TemplateAsset* Util::LoadPrefabAsset(engine::AssetBundle* bundle, const std::string& assetName) {
  return LoadAsset<engine::TemplateAsset>(bundle, assetName);
}

engine::Texture2D* Util::LoadTextureAsset(engine::AssetBundle* bundle, const std::string& assetName) {
  return LoadAsset<engine::Texture2D>(bundle, assetName);
}

engine::AudioClip* Util::LoadAudioClipAsset(engine::AssetBundle* bundle, const std::string& assetName) {
  return LoadAsset<engine::AudioClip>(bundle, assetName);
}

engine::Sprite* Util::LoadSpriteAsset(engine::AssetBundle* bundle, const std::string& assetName) {
  // The texture lookup comes first for its null check and its "not find asset" log line; past it,
  // `bundle` is known to be non-null.
  if (LoadTextureAsset(bundle, assetName) == nullptr) return nullptr;
  return bundle->LoadSprite(assetName);
}

// Each call makes another sprite, even for the same texture, and the store owns it.
engine::Sprite* Util::Texture2Sprite(engine::Texture2D* tex) {
  return tex != nullptr ? Keep(engine::Sprite::Whole(*tex)) : nullptr;
}

// The co_await is what makes this function a coroutine; `ntype` is not used.
engine::Routine Util::CorGameDot(int ntype) { co_await engine::NextFrame{}; }

engine::Texture2D* Util::Url2QRCode(const std::string& url, int width, int height) {
  if (url.empty()) return nullptr;
  std::string error;
  auto texture = engine::QrCode::Encode(url, width, height, &error);
  if (!texture) {
    engine::Log::Error("Url2QRCode: no " + std::to_string(width) + "x" + std::to_string(height) + " QR code: " + error);
    return nullptr;
  }
  return Keep(std::move(texture));
}

engine::Texture2D* Util::RotateTexture(engine::Texture2D* tex) {
  if (tex == nullptr) return nullptr;
  const int w = tex->width();
  const int h = tex->height();
  const std::vector<uint8_t>& source = tex->pixels();
  // The pixel count stays the same, so the buffer size does too. A separate buffer is needed
  // because `source` refers to the texture's own pixels, which stay unchanged.
  std::vector<uint8_t> target(source.size());
  // Pixels are stored top row first; (x, y) counts y from the bottom, so source (x, y) sits at
  // row h - 1 - y, and target (y, w - 1 - x) of the h-wide, w-tall texture at row x.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // With w = 3 and h = 2, the bottom-left pixel (0, 0) is read at byte 12, the start of the
      // second row, and written at byte 0, the top-left corner, as a clockwise turn requires.
      const std::size_t from = (static_cast<std::size_t>(h - 1 - y) * w + x) * 4;
      const std::size_t to = (static_cast<std::size_t>(x) * h + y) * 4;
      std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(from), 4,
                  target.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }
  // Width and height go in swapped: the result is h wide and w tall.
  return Keep(std::make_unique<engine::Texture2D>(tex->GetName(), std::vector<uint8_t>{}, h, w, std::move(target)));
}

// The division truncates before the multiplication, so only whole ratios count: 1280x720 gives 1
// and 1920x1080, 2400x1080 gives 2 and 3840x1080, and a portrait 1080x2400 gives 1080x3840. A
// square screen takes the landscape branch.
RenderTextureSize Util::RenderTextureSizeForScreen() {
  const int width = engine::Screen::width();
  const int height = engine::Screen::height();
  // The screen size is always positive (engine::Screen refuses anything else).
  if (width >= height) return {width / height * 1920, 1080, 0};
  return {1080, height / width * 1920, 0};
}

std::optional<RenderTextureSize> Util::CreatRender() {
  const RenderTextureSize size = RenderTextureSizeForScreen();
  if (engine::PlatformServices::Request(
          engine::PlatformServices::CreateRenderTexture,
          {std::to_string(size.width), std::to_string(size.height), std::to_string(size.depth)}))
    return size;
  engine::Log::Warning(engine::Format("CreatRender: this player renders nothing; no {0}x{1} render texture is made",
                                      size.width, size.height));
  return std::nullopt;
}

engine::Texture2D* Util::GeTexByData(const std::vector<uint8_t>& data) {
  std::string error;
  auto texture = engine::Texture2D::Decode("", data, &error);
  if (!texture) {
    engine::Log::Error("GeTexByData: " + error);
    return nullptr;
  }
  return Keep(std::move(texture));
}

void Util::SetRawImageByData(engine::RawImage* rawImg, const std::vector<uint8_t>& data) {
  if (rawImg == nullptr) return;
  // Decoding comes before any change to the image. Each successful call adds a new texture to the
  // store; the one it replaces stays there until UnloadUnusedAssets finds it unused.
  engine::Texture2D* texture = GeTexByData(data);
  if (texture == nullptr) return;
  rawImg->SetTexture(texture);
  rawImg->SetUvRect(engine::Rect(0.0f, 0.0f, 1.0f, 1.0f));
}

// A file that cannot be read gives null with no log line from here; bytes that do not decode are
// logged by GeTexByData.
engine::Texture2D* Util::loadTexture2DByFilePath(const std::string& imagePath) {
  const auto bytes = ReadFile(imagePath);
  return bytes ? GeTexByData(*bytes) : nullptr;
}

void Util::SetTexture2DFormate(engine::Texture2D* texture2D) {
  if (texture2D == nullptr) return;
  auto& modes = FilterModes();
  // This is the only place where dead entries are dropped, so they may linger until the next call.
  std::erase_if(modes, [](const auto& item) { return item.second.first.Get() == nullptr; });
  modes[texture2D->GetInstanceID()] = {engine::Ref<engine::Texture2D>(texture2D), FilterMode::Point};
}

// Bilinear is the answer for null, for a texture never recorded and for an entry whose Ref no
// longer resolves.
FilterMode Util::GetTextureFilterMode(const engine::Texture2D* texture) {
  if (texture == nullptr) return FilterMode::Bilinear;
  const auto& modes = FilterModes();
  const auto it = modes.find(texture->GetInstanceID());
  return it != modes.end() && it->second.first.Get() != nullptr ? it->second.second : FilterMode::Bilinear;
}

std::vector<uint8_t> Util::Texture2DEncodeToPNG(engine::Texture2D* tex, const std::string& path,
                                                const std::string& name) {
  if (tex == nullptr) {
    engine::Log::Error("Texture2DEncodeToPNG: the texture is null; nothing is written to " + path + name);
    return {};
  }
  // Encoding happens before any directory or file is touched, so a failure leaves an existing file
  // as it was.
  const std::vector<uint8_t> png = EncodePng(*tex);
  if (png.empty()) {
    engine::Log::Error("Texture2DEncodeToPNG: texture '" + tex->GetName() + "' does not encode as PNG");
    return png;
  }
  if (!name.empty()) {
    if (!path.empty()) CreateDir(path);
    // Plain concatenation: `path` must end with its separator, as "shots/" and "a.png" give
    // "shots/a.png".
    WriteAll(path + name, png);
  } else {
    WriteAll(path, png);
  }
  return png;
}

void Util::SaveTexture2D(engine::Texture2D* texture2D, const std::string& savePath) {
  if (texture2D == nullptr) {
    engine::Log::Error("SaveTexture2D: the texture is null; nothing is written to " + savePath);
    return;
  }
  const std::vector<uint8_t> png = EncodePng(*texture2D);
  if (png.empty()) {
    engine::Log::Error("SaveTexture2D: texture '" + texture2D->GetName() + "' does not encode as PNG");
    return;
  }
  // Unlike Texture2DEncodeToPNG, no directory is made, so the target's parent must already exist
  // or WriteAll throws.
  WriteAll(DataPath() + "/" + savePath, png);
}

void Util::VedioPlay(engine::SceneObject* transform, int fileLocation, const std::string& path) {
  if (transform == nullptr) return;
  // The request is recorded for the platform (a phone plays the file itself); the object's video
  // player opens the file and reports its states and events either way.
  engine::PlatformServices::Request(engine::PlatformServices::PlayVideo,
                                    {transform->GetName(), std::to_string(fileLocation), path});
  auto* player = transform->GetComponent<engine::VideoPlayer>();
  if (player == nullptr) {
    engine::Log::Warning("VedioPlay: '" + transform->GetName() + "' has no video player; '" + path + "' is not played");
    return;
  }
  player->SetUrl(path);
  player->Play();
}

void Util::VedioStop(engine::SceneObject* transform) {
  if (transform == nullptr) return;
  if (auto* player = transform->GetComponent<engine::VideoPlayer>()) {
    player->Stop();
    return;
  }
  engine::Log::Warning("VedioStop: '" + transform->GetName() + "' has no video player; nothing plays there");
}

void Util::VideoLoopPointReached(engine::Component* player, const lua::Function& callback) {
  if (player == nullptr) return;
  auto* video = dynamic_cast<engine::VideoPlayer*>(player);
  if (video == nullptr) {
    engine::Log::Warning("VideoLoopPointReached: '" + player->GetName() +
                         "' is not a video player; the callback is never called");
    return;
  }
  // The lambda holds its own copy of the callback, so the caller's may go away. An empty function
  // is accepted here and skipped at each loop point.
  video->loopPointReached.Add([callback](engine::VideoPlayer&) {
    if (callback) callback.Call();
  });
}

void Util::UnloadUnusedAssets() {
  auto& store = AssetStore();
  // A freed sprite lets go of its texture, which the next pass may free in turn.
  for (bool freed = true; freed;) {
    const std::size_t before = store.size();
    std::erase_if(store, [](const std::unique_ptr<engine::Object>& object) { return !InUse(*object); });
    freed = store.size() != before;
  }
}

void Util::ClearMemory() {
  // Without a Lua manager both collections are skipped, but the store is still swept.
  LuaManager* lua = RegisteredLuaManager();
  // Collecting the Lua heap first lets go of the handles that only garbage still held.
  if (lua != nullptr) lua->LuaGC();
  UnloadUnusedAssets();
  if (lua != nullptr) lua->LuaGC();
}

}  // namespace ZvFramework
