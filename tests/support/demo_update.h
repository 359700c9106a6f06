#pragma once
// The demo's two resource versions, built by scripts/make_update.sh with the zvpack of this
// build: `package` (version 1, as the app ships it) and `cdn` (version 2, as published), and the
// package's config pointed at a zvserve for the start-up checks.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

namespace zvtest {

inline bool MakeDemoUpdate(const std::filesystem::path& out, const std::string& zvpack) {
  const std::string command = std::string("bash ") + ZV_SOURCE_DIR + "/scripts/make_update.sh " + out.string() + " " +
                              zvpack + " > " + (out / "make_update.log").string() + " 2>&1";
  std::filesystem::create_directories(out);
  return std::system(command.c_str()) == 0;
}

// Turns the remote checks on and sends them, and telemetry, to `server` (a zvserve base URL).
inline void PointPackageAt(const std::filesystem::path& package, const std::string& server) {
  nlohmann::json config = nlohmann::json::parse(ReadFile(package / "config.txt"));
  config["UpdateCheck"] = "true";
  config["CheckStopServerUrl"] = server + "/CheckStopServerUrl";
  config["UpdateUrl"] = server + "/UpdateUrl";
  config["WebIp"] = server;
  WriteFile(package / "config.txt", config.dump());
}

inline std::string PackageVersion(const std::filesystem::path& package) {
  return nlohmann::json::parse(ReadFile(package / "config.txt")).value("Version", "");
}

}  // namespace zvtest
