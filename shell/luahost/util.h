#pragma once
// The helper facade the shell and the scripts share. This file holds the directory layout,
// the digest helper and the device fields; the rest of the facade grows with the Lua host.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/text/date_time.h"
#include "lua/function.h"

namespace engine {
class SceneObject;
class Transform;
class Texture2D;
}

namespace ZvFramework {

enum class DEVICE_NAME : int { OTHERS = 0, XIAOMI = 1 };
enum class DEVICE_TYPE : int { OTHERS = 0, ANDROID = 1, IOS = 2, WINDOWS = 3 };

class LuaManager;
// The Lua manager of the registry, or null (looked up at every call).
LuaManager* RegisteredLuaManager();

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

  // Calls into Lua by name through the registered Lua manager (main thread only). A missing
  // function is skipped with the Lua manager's log line; a missing Lua manager is logged too.
  static void CallMethod(const std::string& module, const std::string& func);
  template <class T1>
  static void CallMethod(const std::string& module, const std::string& func, const T1& t1);
  template <class R>
  static R CallMethodRet(const std::string& module, const std::string& func);
  template <class R, class T1>
  static R CallMethodRet(const std::string& module, const std::string& func, const T1& t1);
  static lua::Function GetLuaFuncion(const std::string& module, const std::string& func);
  static lua::Function GetFunction(const std::string& funcName, bool beLogMiss);
  static void CallLuaMethod(const std::string& module, const std::string& func, bool beLogMiss);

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
  static void Log(const std::string& str);
  static void TLog(const std::string& flag, const std::string& str);
  static void LogWarning(const std::string& str);
  static void LogError(const std::string& str);

  // Scene objects.
  static engine::SceneObject* Child(engine::SceneObject* go, const std::string& subnode);
  static engine::SceneObject* Peer(engine::SceneObject* go, const std::string& subnode);
  static void ClearChild(engine::SceneObject* go);

  static inline DEVICE_NAME m_DeviceName = DEVICE_NAME::OTHERS;
  static inline DEVICE_TYPE m_DeviceType = DEVICE_TYPE::OTHERS;
};

}  // namespace ZvFramework

// The call templates need the whole Lua manager; it does not need this header.
#include "engine/core/log.h"
#include "luahost/lua_manager.h"

namespace ZvFramework {

template <class T1>
void Util::CallMethod(const std::string& module, const std::string& func, const T1& t1) {
  LuaManager* lua = RegisteredLuaManager();
  if (lua == nullptr) {
    engine::Log::Info("LuaManager is null 3");
    return;
  }
  lua->CallFunction(module + "." + func, t1);
}

template <class R>
R Util::CallMethodRet(const std::string& module, const std::string& func) {
  LuaManager* lua = RegisteredLuaManager();
  return lua != nullptr ? lua->CallFunctionRet<R>(module + "." + func) : R{};
}

template <class R, class T1>
R Util::CallMethodRet(const std::string& module, const std::string& func, const T1& t1) {
  LuaManager* lua = RegisteredLuaManager();
  return lua != nullptr ? lua->CallFunctionRet<R>(module + "." + func, t1) : R{};
}

}  // namespace ZvFramework

