#pragma once
// Application paths, platform kind and lifecycle, set by the host. The path and text getters
// are safe from any thread (worker jobs build file paths from them); the rest is main thread.

#include <string>

namespace engine {

enum class RuntimePlatform { Android, IPhonePlayer, WindowsPlayer, LinuxPlayer, OSXPlayer, WindowsEditor, OSXEditor };

enum class NetworkReachability {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

class Application {
 public:
  static RuntimePlatform platform();
  static void SetPlatform(RuntimePlatform platform);
  static bool isEditor();
  static bool isMobilePlatform();
  static const char* PlatformName(RuntimePlatform platform);

  // Read-only data shipped with the package ("config.txt", templates/, bundles).
  static std::string packageDataPath();
  // Whether `dir` and the package data directory overlap (one is the other or holds it): such a
  // directory is never emptied, or the package would go with it.
  static bool OverlapsPackageData(const std::string& dir);
  static void SetPackageDataPath(std::string path);
  // Writable per-user directory: stored settings, secure store, downloaded resources, logs.
  static std::string writableDataPath();
  static void SetWritableDataPath(std::string path);
  // The application's own data directory; the package data directory unless set.
  static std::string dataPath();
  static void SetDataPath(std::string path);

  static NetworkReachability internetReachability();
  static void SetInternetReachability(NetworkReachability reachability);

  static std::string version();
  static void SetVersion(std::string version);
  static std::string identifier();
  static void SetIdentifier(std::string identifier);

  // Forwards to Player::Quit.
  static void Quit(int code = 0);

  static void Reset();
};

}  // namespace engine
