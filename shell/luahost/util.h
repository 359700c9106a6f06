#pragma once
// The helper facade the shell and the scripts share. This file holds the directory layout,
// the digest helper and the device fields; the rest of the facade grows with the Lua host.

#include <string>

namespace ZvFramework {

enum class DEVICE_NAME : int { OTHERS = 0, XIAOMI = 1 };
enum class DEVICE_TYPE : int { OTHERS = 0, ANDROID = 1, IOS = 2, WINDOWS = 3 };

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

  // Calls the Lua function `module.func`; a missing function is skipped.
  static void CallMethod(const std::string& module, const std::string& func);
  // Calls the global Lua function `funcName` with one boolean when it exists (no log when missing
  // unless asked).
  static void CallFunctionIfExists(const std::string& funcName, bool beLogMiss, bool argument);

  static inline DEVICE_NAME m_DeviceName = DEVICE_NAME::OTHERS;
  static inline DEVICE_TYPE m_DeviceType = DEVICE_TYPE::OTHERS;
};

}  // namespace ZvFramework
