#include "engine/runtime/application.h"

#include <atomic>
#include <filesystem>
#include <mutex>

#include "engine/runtime/player.h"

namespace engine {
namespace {

struct ApplicationState {
  std::mutex mutex;
  std::string packageDataPath;
  std::string writableDataPath;
  std::string dataPath;
  std::string version = "1.0.0";
  std::string identifier = "com.zv.zvshell";
  std::atomic<RuntimePlatform> platform{RuntimePlatform::LinuxPlayer};
  std::atomic<NetworkReachability> reachability{NetworkReachability::ReachableViaLocalAreaNetwork};
};

// Built on first use, which C++ makes thread-safe, so a static initialiser in another file also
// finds it ready.
ApplicationState& State() {
  static ApplicationState state;
  return state;
}

// The copy is made before the guard releases the mutex, so a setter on another thread cannot
// change the text halfway. The mutex is not recursive: calling this with it held would deadlock.
std::string Read(const std::string& field) {
  std::lock_guard lock(State().mutex);
  return field;
}

void Write(std::string& field, std::string value) {
  std::lock_guard lock(State().mutex);
  field = std::move(value);
}

}  // namespace

RuntimePlatform Application::platform() { return State().platform.load(); }
void Application::SetPlatform(RuntimePlatform platform) { State().platform.store(platform); }

bool Application::isEditor() {
  RuntimePlatform p = platform();
  return p == RuntimePlatform::WindowsEditor || p == RuntimePlatform::OSXEditor;
}

bool Application::isMobilePlatform() {
  RuntimePlatform p = platform();
  return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}

const char* Application::PlatformName(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::Android:
      return "Android";
    case RuntimePlatform::IPhonePlayer:
      return "IPhonePlayer";
    case RuntimePlatform::WindowsPlayer:
      return "WindowsPlayer";
    case RuntimePlatform::LinuxPlayer:
      return "LinuxPlayer";
    case RuntimePlatform::OSXPlayer:
      return "OSXPlayer";
    case RuntimePlatform::WindowsEditor:
      return "WindowsEditor";
    case RuntimePlatform::OSXEditor:
      return "OSXEditor";
  }
  // Reached just for a value outside the enumerators, such as a cast integer.
  return "LinuxPlayer";
}

std::string Application::packageDataPath() { return Read(State().packageDataPath); }
void Application::SetPackageDataPath(std::string path) { Write(State().packageDataPath, std::move(path)); }
std::string Application::writableDataPath() { return Read(State().writableDataPath); }
void Application::SetWritableDataPath(std::string path) { Write(State().writableDataPath, std::move(path)); }

// Both fields are examined under one lock, so the choice and the copy agree; packageDataPath()
// would lock the mutex a second time. Setting an empty path brings the fallback back.
std::string Application::dataPath() {
  std::lock_guard lock(State().mutex);
  return State().dataPath.empty() ? State().packageDataPath : State().dataPath;
}

void Application::SetDataPath(std::string path) { Write(State().dataPath, std::move(path)); }

NetworkReachability Application::internetReachability() { return State().reachability.load(); }
void Application::SetInternetReachability(NetworkReachability reachability) {
  State().reachability.store(reachability);
}

std::string Application::version() { return Read(State().version); }
void Application::SetVersion(std::string version) { Write(State().version, std::move(version)); }
std::string Application::identifier() { return Read(State().identifier); }
void Application::SetIdentifier(std::string identifier) { Write(State().identifier, std::move(identifier)); }

void Application::Quit(int code) { Player::Instance().Quit(code); }

void Application::Reset() {
  ApplicationState& s = State();
  {
    std::lock_guard lock(s.mutex);
    s.packageDataPath.clear();
    s.writableDataPath.clear();
    s.dataPath.clear();
    // These texts repeat the initialisers in ApplicationState, so a new default has to be changed
    // in both places.
    s.version = "1.0.0";
    s.identifier = "com.zv.zvshell";
  }
  s.platform.store(RuntimePlatform::LinuxPlayer);
  s.reachability.store(NetworkReachability::ReachableViaLocalAreaNetwork);
}

bool Application::OverlapsPackageData(const std::string& dir) {
  std::error_code ec;
  const std::filesystem::path data = std::filesystem::weakly_canonical(dir, ec);
  const std::filesystem::path package = std::filesystem::weakly_canonical(packageDataPath(), ec);
  auto d = data.begin();
  auto p = package.begin();
  for (; d != data.end() && p != package.end(); ++d, ++p)
    if (*d != *p) return false;
  return true;
}

}  // namespace engine
