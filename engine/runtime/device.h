#pragma once
// Device facts, settable by the host. Safe from any thread.

#include <string>

namespace engine {

class Device {
 public:
  static std::string model();
  static void SetModel(std::string model);
  // A random 32-hex-digit id, created once per writable data directory and kept there in
  // "device_id" (per process when no writable directory is set). SetUniqueIdentifier overrides.
  static std::string uniqueIdentifier();
  static void SetUniqueIdentifier(std::string id);
  static std::string operatingSystem();
  static void SetOperatingSystem(std::string text);

  static void Reset();

 private:
  static std::string UniqueIdentifierLocked(const std::string& dir, std::string& warning);
};

}  // namespace engine
