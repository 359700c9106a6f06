/*
 * Answers questions about the device from one mutex-guarded state, filling in what the host has
 * not set. The operating system text is worked out on first request. The unique id comes from the
 * first source that has one: the host's override, the id cached for the current directory, the
 * file in that directory, or a new random id that is then written there.
 */
#include "engine/runtime/device.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>

#include <openssl/rand.h>
#include <sys/utsname.h>

#include "engine/core/log.h"
#include "engine/runtime/application.h"
#include "engine/storage/atomic_file.h"
#include "engine/text/hex.h"

namespace engine {
namespace {

struct DeviceState {
  std::mutex mutex;
  std::string model = "Headless Player";
  std::string operatingSystem;
  std::string overrideId;
  std::string idDirectory;  // directory the cached id belongs to
  std::string id;
};

DeviceState& State() {
  static DeviceState state;
  return state;
}

std::string DefaultOperatingSystem() {
  utsname info{};
  if (uname(&info) != 0) return "Linux";
  return std::string(info.sysname) + " " + info.release;
}

std::string RandomHexId() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    // Only when the system's random source fails: fall back to the std engine.
    std::random_device rd;
    for (auto& b : bytes) b = static_cast<unsigned char>(rd());
  }
  return ToHex(bytes);
}

// The size is tested first, so an empty or cut-off file is rejected. Taking unsigned char matters
// because isxdigit is undefined for negative values.
bool IsHexId(const std::string& text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

}  // namespace

std::string Device::model() {
  std::lock_guard lock(State().mutex);
  return State().model;
}

void Device::SetModel(std::string model) {
  std::lock_guard lock(State().mutex);
  State().model = std::move(model);
}

std::string Device::operatingSystem() {
  std::lock_guard lock(State().mutex);
  // Empty means not known yet, so setting an empty text makes the next call ask the system again.
  if (State().operatingSystem.empty()) State().operatingSystem = DefaultOperatingSystem();
  return State().operatingSystem;
}

void Device::SetOperatingSystem(std::string text) {
  std::lock_guard lock(State().mutex);
  State().operatingSystem = std::move(text);
}

void Device::SetUniqueIdentifier(std::string id) {
  std::lock_guard lock(State().mutex);
  State().overrideId = std::move(id);
}

std::string Device::uniqueIdentifier() {
  // Read before this class's mutex is taken, so the two state mutexes are not held together.
  const std::string dir = Application::writableDataPath();
  std::string warning;
  std::string id = UniqueIdentifierLocked(dir, warning);
  // Logged outside the lock: a log handler may well ask for the device id.
  if (!warning.empty()) Log::Warning(warning);
  return id;
}

// Takes the mutex itself, so the caller must not hold it. A failed write is reported through
// `warning`, which otherwise stays untouched.
std::string Device::UniqueIdentifierLocked(const std::string& dir, std::string& warning) {
  std::lock_guard lock(State().mutex);
  DeviceState& s = State();
  if (!s.overrideId.empty()) return s.overrideId;
  // The cache counts only for its own directory: after a switch from /a to /b the id is looked up
  // again in /b.
  if (!s.id.empty() && s.idDirectory == dir) return s.id;
  s.idDirectory = dir;
  if (dir.empty()) {
    s.id = RandomHexId();
    return s.id;
  }
  const std::string path = dir + "/device_id";
  std::ifstream in(path);
  // A missing file reads as empty text and leads to a new id. 32 digits plus a newline are 33
  // characters, trimmed to 32 before the check.
  std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!stored.empty() && std::isspace(static_cast<unsigned char>(stored.back()))) stored.pop_back();
  if (IsHexId(stored)) {
    s.id = stored;
    return s.id;
  }
  // Cached before the write, so a failed write still leaves one stable id while the directory
  // stays the same.
  s.id = RandomHexId();
  std::string error;
  if (!WriteFileAtomically(path, s.id, 0644, &error)) {
    warning = "Device::uniqueIdentifier: could not keep the id in " + path + " (" + error +
              "); it will change at the next start";
  }
  return s.id;
}

void Device::Reset() {
  std::lock_guard lock(State().mutex);
  DeviceState& s = State();
  s.model = "Headless Player";
  s.operatingSystem.clear();
  s.overrideId.clear();
  s.idDirectory.clear();
  s.id.clear();
}

}  // namespace engine
