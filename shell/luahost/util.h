#pragma once
// The helper facade the shell and the scripts share: directory layout, conversions, digests,
// files, device state, logging, scene-object lookup, bundle assets, textures, spawn pools and the
// Lua-call entry points. Main thread only, except the text, number and digest helpers.
//
// Where the code lives: util.cpp (layout, conversions, files, device, application), util_scene.cpp
// (scene objects, layers, the GM panel, guide masks), util_media.cpp (assets, textures, QR codes,
// PNG files, video, memory), util_pools.cpp (spawn pools).
//
// Textures and sprites that Util makes (QR codes, rotations, decoded data, Texture2Sprite) belong
// to Util's asset store. UnloadUnusedAssets / ClearMemory free those that nothing references any
// more, so keep them through an engine::Ref (as images, raw images and Lua values do), never as a
// bare pointer across a ClearMemory.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The full types of the API: the Lua glue needs them for every class that crosses.
#include "engine/assets/asset.h"
#include "engine/assets/sprite.h"
#include "engine/core/log.h"
#include "engine/pool/spawn_pool.h"
#include "engine/runtime/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/text/date_time.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "lua/function.h"
#include "luahost/lua_argument.h"

namespace ZvFramework {

enum class DEVICE_NAME : int { OTHERS = 0, XIAOMI = 1 };
enum class DEVICE_TYPE : int { OTHERS = 0, ANDROID = 1, IOS = 2, WINDOWS = 3 };

// Texture formats by the numbers the scripts pass to GetTextureFormatByInt. The desktop player's
// textures are always 8-bit RGBA whatever format a script asks for.
enum class TextureFormat : int {
  Alpha8 = 1,
  ARGB4444 = 2,
  RGB24 = 3,
  RGBA32 = 4,
  ARGB32 = 5,
  RGB565 = 7,
  R16 = 9,
  DXT1 = 10,
  DXT5 = 12,
  RGBA4444 = 13,
  BGRA32 = 14,
  RHalf = 15,
  RGHalf = 16,
  RGBAHalf = 17,
  RFloat = 18,
  RGFloat = 19,
  RGBAFloat = 20,
  ETC_RGB4 = 34,
  EAC_R = 41,
  ETC2_RGB = 45,
  ETC2_RGBA8 = 47,
  ASTC_4x4 = 48,
  ASTC_6x6 = 50,
  ASTC_8x8 = 51,
};

// How a texture is sampled when it is drawn. Textures have no filter of their own in this
// player; Util records what SetTexture2DFormate asked for (GetTextureFilterMode reads it).
enum class FilterMode : int { Point = 0, Bilinear = 1, Trilinear = 2 };

// The size CreatRender picks for a render texture. The headless player renders nothing, so the
// size is all there is to create.
struct RenderTextureSize {
  int width = 0;
  int height = 0;
  int depth = 0;  // bits of depth buffer; 0 for none
};

// Kept across scene loads on the object it is added to: every frame until it finds the hall's
// GM panel ("Canvas/HallPanel/Panel/GM", inactive ones included) it looks for it, activates it
// and stops looking.
class GMEasterEgg : public engine::Component {
 public:
  static constexpr const char* kPanelPath = "HallPanel/Panel/GM";
  static constexpr const char* kCanvasName = "Canvas";

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void OnCreate() override;
  void OnFrame() override;
  bool found() const { return m_found; }

 private:
  bool m_found = false;
};

class LuaManager;
// The Lua manager of the registry, or null (looked up at every call).
inline LuaManager* RegisteredLuaManager();

class Util {
 public:
  // The resource tree: the package itself when neither update mode nor the loading test is on;
  // otherwise the writable data directory's "StreamingAssets" (on the desktop player, the
  // package path with "StreamingAssets" replaced by "_Data/VuRaRu").
  static std::string DataPath();
  // Where downloaded archives go.
  static std::string DataZipPath();
  static std::string GetStreamingAssetUrl();
  static std::string GetABName(const std::string& rawName) { return rawName; }
  static std::string ABNameToPath(const std::string& name) { return name; }
  static std::string GetFileText(const std::string& path);

  // 32 lower-case hexadecimal digits of the MD5 of the UTF-8 text.
  static std::string ToMD5String(const std::string& text);

  // Calls into Lua by name through the registered Lua manager (main thread only), each through
  // the name's kept path (LuaFunctionCache). A missing function is skipped with the Lua
  // manager's log line; a missing Lua manager is logged too.
  // The names are views: a literal or a kept name costs no string per call.
  static void CallMethod(std::string_view module, std::string_view func);
  template <class T1>
  static void CallMethod(std::string_view module, std::string_view func, const T1& t1);
  template <class R>
  static R CallMethodRet(std::string_view module, std::string_view func);
  template <class R, class T1>
  static R CallMethodRet(std::string_view module, std::string_view func, const T1& t1);
  // The scripts' forms: the argument as it came and the first result as it came (nil when the
  // function is missing, fails or there is no Lua manager), with the lines of CallMethod.
  static LuaArgument CallMethodValue(std::string_view module, std::string_view func);
  static LuaArgument CallMethodValue(std::string_view module, std::string_view func, const LuaArgument& t1);
  static lua::Function GetLuaFuncion(std::string_view module, std::string_view func);
  static lua::Function GetFunction(std::string_view funcName, bool beLogMiss);
  static void CallLuaMethod(std::string_view module, std::string_view func, bool beLogMiss);

  // Text, numbers and time.
  static std::vector<uint8_t> GetUTF8Bytes(const std::string& source) { return {source.begin(), source.end()}; }
  static std::vector<uint8_t> ToUTF8Bytes(const std::string& content) { return GetUTF8Bytes(content); }
  static int32_t Int(double o);
  static int32_t Int(const std::string& o);
  static int64_t Long(double o);
  static int64_t Long(const std::string& o);
  // Cut to two decimals, midpoints to even.
  static float Float(double o);
  static float Float(const std::string& o);
  static int32_t Random(int32_t min, int32_t max);  // [min, max)
  static float Random(float min, float max);        // [min, max]
  static std::string GetVKey(int length);
  static std::string Uid(const std::string& uid);
  static int64_t GetTime();
  static std::string GetTimeString() { return std::to_string(GetTime()); }
  static int32_t Time2Stamp(const engine::DateTime& dateTime);
  static std::string IP2String(int64_t ip);
  static bool Int32ToBytes(int32_t value, std::vector<uint8_t>& data, int dataIndex = 0);
  static int64_t ToByteUnit(int64_t size) { return size / 1024; }
  static std::string ToByteUnitFormat(int64_t size);
  static std::string FormatForMoney(int64_t St);
  static std::string BuildString(const std::string& a, const std::string& b, bool isSafe = true);
  static std::string BuildString(const std::string& a, const std::string& b, const std::optional<std::string>& c,
                                 bool isSafe = true);
  static std::string BuildString(const std::string& a, const std::string& b, const std::string& c,
                                 const std::optional<std::string>& d, bool isSafe = true);
  static std::string PathNormalize(const std::string& path);
  static bool CheckIsUrlFormat(const std::string& strValue);
  static bool CheckIsFormat(const std::string& strRegex, const std::string& strValue);
  static void PrintBytes(const std::vector<uint8_t>& bytes, const std::string& st);

  // Digests.
  static std::string md5(const std::string& source) { return ToMD5String(source); }
  static std::vector<uint8_t> ToMD5Bytes(const std::vector<uint8_t>& content);
  static std::string To16String(const std::vector<uint8_t>& content);
  static std::string md5file(const std::string& file);
  static bool IsByteArrayStartWith(const std::vector<uint8_t>& arr, const std::vector<uint8_t>& prefix);

  // Files and directories.
  static bool IsFileExist(const std::string& path);
  static int64_t GetFileSize(const std::string& path);
  static bool IsFileLocked(const std::string& file);
  static bool CopyDirectory(const std::string& from, const std::string& to);
  static void CreateDir(const std::string& dir);
  static void DeleteDir(const std::string& dir);
  static std::optional<std::string> ReadAllText(const std::string& path);
  static std::vector<uint8_t> ReadAllBytes(const std::string& path);
  static std::optional<std::vector<uint8_t>> ReadFile(const std::string& path);
  static std::optional<std::vector<uint8_t>> LoadData(const std::string& loadPath);

  // Device, application and logging.
  static bool NetAvailable();
  static bool IsWifi();
  static int GetDeviceName() { return static_cast<int>(m_DeviceName); }
  static int GetDeviceType() { return static_cast<int>(m_DeviceType); }
  static void SetDeviceInformation(int deviceName, int deviceType) {
    m_DeviceName = static_cast<DEVICE_NAME>(deviceName);
    m_DeviceType = static_cast<DEVICE_TYPE>(deviceType);
  }
  static std::string GetCurrentThreadId();
  static bool IsShowUploadLog();
  static bool IsShowVersion() { return IsShowUploadLog(); }
  static std::string SceneName();
  static void ApplicationQuit();
  // Asks the platform (engine::PlatformServices) to open the address; the desktop player has no
  // browser, so there the request is recorded and a warning names the address.
  static void OpenUrl(const std::string& strUrl);
  // True in the editors. Elsewhere asks the platform to open "market://details?id=" +
  // appPackage in the market app; false with a logged error when it cannot (the desktop has no
  // market app).
  static bool JumpMarketShop(const std::string& appPackage, const std::string& marketPackage);
  // Writes (second - 1) as "mm:ss" into the text, only in a frame that took a second or more.
  static void Timer(int second, engine::Text* txtTimer);
  // Collects the Lua heap (the one collected heap of this process), frees the unreferenced
  // assets of Util's store, then runs LuaManager::LuaGC when a Lua manager is registered.
  static void ClearMemory();
  // Frees the textures and sprites of Util's store that nothing references or that were
  // destroyed. Bundle assets belong to their bundles (ResourceManager unloads those).
  static void UnloadUnusedAssets();
  static void Log(const std::string& str);
  static void TLog(const std::string& flag, const std::string& str);
  static void LogWarning(const std::string& str);
  static void LogError(const std::string& str);

  // Scene objects.
  static engine::SceneObject* Child(engine::SceneObject* go, const std::string& subnode);
  static engine::SceneObject* Peer(engine::SceneObject* go, const std::string& subnode);
  static void ClearChild(engine::SceneObject* go);

  // The component of class T on the descendant `subnode` ("" for `go` itself); null when `go`
  // or the descendant is missing.
  template <class T>
  static T* Get(engine::SceneObject* go, const std::string& subnode);
  template <class T>
  static T* Get(engine::Transform* go, const std::string& subnode) {
    return go != nullptr ? Get<T>(go->sceneObject(), subnode) : nullptr;
  }
  template <class T>
  static T* Get(engine::Component* go, const std::string& subnode) {
    return go != nullptr ? Get<T>(go->sceneObject(), subnode) : nullptr;
  }
  // Destroys every component of class T on `go` (at the end of the frame, as Destroy does, so
  // the call is safe from the hooks of those components), then adds a new one and returns it.
  // Until the frame ends, Get<T> on `go` may still find an old one: use the returned component.
  // Null for a null object.
  template <class T>
  static T* Add(engine::SceneObject* go);
  template <class T>
  static T* Add(engine::Transform* go) {
    return go != nullptr ? Add<T>(go->sceneObject()) : nullptr;
  }
  // The same by the component's class name ("Button", "LuaBehaviour"), for the scripts. Add
  // takes the registered type name and leaves the object alone when no type has that name.
  static engine::Component* Get(engine::SceneObject* go, const std::string& subnode, const std::string& typeName);
  static engine::Component* Get(engine::Component* go, const std::string& subnode, const std::string& typeName);
  static engine::Component* Add(engine::SceneObject* go, const std::string& typeName);
  // SetLayer gives `go` and all its descendants (inactive ones too) the layer; GetLayer reads an
  // object's layer (0 for null).
  static void SetLayer(engine::SceneObject* go, int layer);
  static int GetLayer(const engine::SceneObject* go);
  // Logs "hight" + the value and sets the height of the object's rectangle, keeping its width
  // and anchors. An object without a RectTransform is left alone (with an error).
  static void SetRectTransformHeight(engine::SceneObject* go, float hight);
  // Adds a GMEasterEgg to `go` unless it has one; returns the component (null for null).
  static GMEasterEgg* AddGMEasterEgg(engine::SceneObject* go);
  // The guide highlight masks are not part of this player yet: after the checks of their
  // inputs these log that the mask component does not exist and change nothing.
  static void SetGuideUI(engine::SceneObject* go, engine::SceneObject* target, engine::SceneObject* canvas, float cen,
                         float cen2, float silder);
  static void SetSquareGuideUI(engine::SceneObject* go, engine::SceneObject* target, engine::SceneObject* canvas);
  // The shadow object "shade" under `parent` when it has one. Making a new shadow needs the fish
  // shade component, which this player does not have yet: that case logs so and returns null.
  static engine::SceneObject* AddFinshShade(engine::Image* fish, engine::SceneObject* parent, float offset,
                                            float alpha);

  // Assets. LoadAsset logs "not find asset " + name and returns null when the bundle (null
  // counts as missing) has no asset of that name and type.
  template <class T>
  static T* LoadAsset(engine::AssetBundle* bundle, const std::string& assetName);
  static engine::TemplateAsset* LoadPrefabAsset(engine::AssetBundle* bundle, const std::string& assetName);
  static engine::Texture2D* LoadTextureAsset(engine::AssetBundle* bundle, const std::string& assetName);
  static engine::AudioClip* LoadAudioClipAsset(engine::AssetBundle* bundle, const std::string& assetName);
  // The bundle's sprite over the whole texture (it lives as long as the bundle's assets).
  static engine::Sprite* LoadSpriteAsset(engine::AssetBundle* bundle, const std::string& assetName);
  // A new sprite over the whole texture, pivot in the centre; null for a null texture.
  static engine::Sprite* Texture2Sprite(engine::Texture2D* tex);
  // Loading by path goes through ResourceManager: these always answer null.
  static engine::TemplateAsset* LoadPrefab(const std::string& path) { return nullptr; }
  static engine::Sprite* LoadSprite(const std::string& path) { return nullptr; }
  static engine::TextAsset* LoadText(const std::string& path) { return nullptr; }
  static engine::Texture2D* LoadTexture(const std::string& path) { return nullptr; }
  static engine::AudioClip* LoadAudioClip(const std::string& path) { return nullptr; }
  static engine::Material* LoadMaterial(const std::string& path) { return nullptr; }
  // Telemetry dots of the game are off in this player: GameDot does nothing, and CorGameDot is
  // a routine that waits one frame and ends.
  static void GameDot(int ntype) {}
  static engine::Routine CorGameDot(int ntype);
  static TextureFormat GetTextureFormatByInt(int t) { return static_cast<TextureFormat>(t); }

  // Textures and media.
  // A `width` x `height` texture of the QR code of `url`; null for empty text, and null with an
  // error logged when the code cannot be shown at that size or the text does not encode.
  static engine::Texture2D* Url2QRCode(const std::string& url, int width, int height);
  // A new texture turned a quarter turn clockwise: source pixel (x, y) lands on (y, W - 1 - x),
  // with y counted from the bottom row as texture coordinates are. Null for null.
  static engine::Texture2D* RotateTexture(engine::Texture2D* tex);
  // Landscape screens: (width / height in whole numbers) x 1920 by 1080, as wide as the screen
  // is long. A portrait screen takes the same rule turned: 1080 by (height / width) x 1920.
  static RenderTextureSize RenderTextureSizeForScreen();
  // A render texture of that size from the platform; none (a warning logged, the request
  // recorded) on a player that renders nothing.
  static std::optional<RenderTextureSize> CreatRender();
  // A new texture from PNG or JPEG bytes; null (error logged) when the bytes are neither.
  static engine::Texture2D* GeTexByData(const std::vector<uint8_t>& data);
  // That texture on the raw image, with the UV rectangle reset to (0, 0, 1, 1). The raw image
  // keeps its texture when the bytes do not decode.
  static void SetRawImageByData(engine::RawImage* rawImg, const std::vector<uint8_t>& data);
  static engine::Texture2D* loadTexture2DByFilePath(const std::string& imagePath);
  // Point filtering.
  static void SetTexture2DFormate(engine::Texture2D* texture2D);
  static FilterMode GetTextureFilterMode(const engine::Texture2D* texture);
  // The texture as PNG bytes. With a `name`, the directory `path` is made when missing and the
  // file is path + name; otherwise the file is `path`. Write failures raise. Empty (error
  // logged, nothing written) for a null texture.
  static std::vector<uint8_t> Texture2DEncodeToPNG(engine::Texture2D* tex, const std::string& path,
                                                   const std::string& name);
  // Writes the texture as PNG to DataPath() + "/" + savePath (raises when it cannot).
  static void SaveTexture2D(engine::Texture2D* texture2D, const std::string& savePath);
  // VedioPlay records the request for the platform and opens `path` in the object's video player
  // and plays it (no frames are decoded here; a warning for an object without a player, nothing
  // for a null transform). VedioStop stops the object's video player; VideoLoopPointReached calls
  // `callback` at each loop point of a video player (a warning for anything else).
  static void VedioPlay(engine::SceneObject* transform, int fileLocation, const std::string& path);
  static void VedioStop(engine::SceneObject* transform);
  static void VideoLoopPointReached(engine::Component* player, const lua::Function& callback);

  // Spawn pools, kept by name by engine::SpawnPools.
  // False when a live pool has that name (or the template is null); otherwise a pool whose
  // group object sits under `parent` at (10000, 10000, 0), with one prefab pool for `templ`
  // renamed to `poolName`: nothing preloaded, despawned instances above `amount` culled, checked
  // every second.
  static bool CreatePool(const std::string& poolName, engine::SceneObject* parent, engine::TemplateAsset* templ,
                         int amount);
  static engine::SpawnPool* GetPool(const std::string& poolName);
  static void ClearPool(const std::string& poolName);
  static void ClearPoolAll();

  // The alphabet of GetVKey.
  static constexpr const char* constant = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Reserved for the scripts; the shell keeps nothing in it.
  static inline std::map<std::string, std::string> cacheAB2Md5;
  static inline DEVICE_NAME m_DeviceName = DEVICE_NAME::OTHERS;
  static inline DEVICE_TYPE m_DeviceType = DEVICE_TYPE::OTHERS;
};

template <class T>
T* Util::Get(engine::SceneObject* go, const std::string& subnode) {
  engine::SceneObject* target = Child(go, subnode);
  return target != nullptr ? target->GetComponent<T>() : nullptr;
}

template <class T>
T* Util::Add(engine::SceneObject* go) {
  if (go == nullptr) return nullptr;
  for (T* old : go->GetComponents<T>()) engine::Object::Destroy(old);
  return go->AddComponent<T>();
}

template <class T>
T* Util::LoadAsset(engine::AssetBundle* bundle, const std::string& assetName) {
  T* asset = bundle != nullptr ? bundle->LoadAsset<T>(assetName) : nullptr;
  if (asset == nullptr) engine::Log::Error("not find asset " + assetName);
  return asset;
}

}  // namespace ZvFramework

// The call templates need the whole Lua manager; it does not need this header.
#include "core/facade.h"
#include "luahost/lua_manager.h"

namespace ZvFramework {

// What RegisteredLuaManager read from the registry last, read again only after the registry
// changed. Main thread only, as the registry.
class RegisteredLuaCache {
  friend LuaManager* RegisteredLuaManager();
  static void Refresh();
  static inline std::uint64_t s_generation = 0;
  static inline engine::Ref<engine::Component> s_registered;
};

// Calls into Lua by name are frequent: inline, and without a dynamic_cast when the registered
// component is the live Lua manager (the usual case).
inline LuaManager* RegisteredLuaManager() {
  if (RegisteredLuaCache::s_generation != Facade::RegistryGeneration()) RegisteredLuaCache::Refresh();
  engine::Component* registered = RegisteredLuaCache::s_registered.Get();
  if (registered == nullptr) return nullptr;
  if (LuaManager* live = LuaManager::Instance(); registered == live) return live;
  return dynamic_cast<LuaManager*>(registered);
}

template <class T1>
void Util::CallMethod(std::string_view module, std::string_view func, const T1& t1) {
  LuaManager* lua = RegisteredLuaManager();
  if (lua == nullptr) {
    engine::Log::Info("LuaManager is null 3");
    return;
  }
  lua->CallFunction(lua->FindFunction(module, func), t1);
}

template <class R>
R Util::CallMethodRet(std::string_view module, std::string_view func) {
  LuaManager* lua = RegisteredLuaManager();
  return lua != nullptr ? lua->CallFunctionRet<R>(lua->FindFunction(module, func)) : R{};
}

template <class R, class T1>
R Util::CallMethodRet(std::string_view module, std::string_view func, const T1& t1) {
  LuaManager* lua = RegisteredLuaManager();
  return lua != nullptr ? lua->CallFunctionRet<R>(lua->FindFunction(module, func), t1) : R{};
}

}  // namespace ZvFramework
