#pragma once
// The live configuration of the local servers: what the maintenance, update and telemetry
// services answer and which CDN paths misbehave. Tests replace it at run time through the
// control endpoint; README.md documents the JSON form.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game_config.h"

namespace zvserve {

// The broken reply shapes the maintenance service can give, to exercise the client's
// "unreadable reply" path.
enum class MaintenanceFault { None, NotJson, MissingKeys, EmptyArray, WrongType };

// The broken reply shapes of the update service (a non-zero code is just "error_code").
enum class UpdateFault { None, NotJson, MissingKeys, BadInteger, EmptyUrls };

enum class TelemetryFault { None, NotJson, MissingKeys };

enum class CdnFaultMode {
  Status,       // answer `status` with a short text body
  IgnoreRange,  // answer 200 with the whole file even when a range was asked for
  Truncate,     // send only `bytes` bytes of the body, announced as the whole answer
  Corrupt,      // invert `bytes` bytes of the body from `offset` on
  Stall,        // send `bytes` bytes, then stop sending for `stallMs`, then the rest
  Reset,        // send `bytes` bytes of a longer announced body, then close the connection
  Delay,        // wait `delayMs` before answering, then answer normally
  NoLength,     // send the body chunked, without a Content-Length
  Overlong,     // send `bytes` more bytes than the answer covers (past the range asked for)
};

struct MaintenanceConfig {
  int errorCode = 1;  // 0 asks the client to show the notice
  std::string title;
  std::string content;
  MaintenanceFault fault = MaintenanceFault::None;
  std::vector<std::string> missing{"stop_notify"};  // keys dropped by MissingKeys
  int status = 200;
  int delayMs = 0;
};

struct UpdateConfig {
  int errorCode = 0;
  std::string version = "1.0.0";          // the current package version
  std::optional<std::string> resVersion;  // when set, the CDN's "version_num.txt" answers it
  std::string apkUrl;
  std::optional<std::vector<std::string>> urls;  // unset: this server's own CDN address
  // Optional keys of the version entry ("size", "test_model", "force_update", "clientIp",
  // "down_type", "down_merge", "store_type", "enable_install_apk", "gg_review_version"), each a
  // string or an integer, sent as given.
  nlohmann::json flags = nlohmann::json::object();
  UpdateFault fault = UpdateFault::None;
  std::vector<std::string> missing{"version"};
  std::string badKey = "down_type";  // the key BadInteger sets to a non-numeric text
  int status = 200;
  int delayMs = 0;
};

struct TelemetryConfig {
  int code = 0;
  TelemetryFault fault = TelemetryFault::None;
  int status = 200;
  int delayMs = 0;
};

struct CdnFault {
  std::string path;  // pattern over the path below /cdn/; "*" and "?" match any text, "/" too
  // Pattern over the request's Range header ("" when it sent none); unset: any request.
  std::optional<std::string> range;
  CdnFaultMode mode = CdnFaultMode::Status;
  int status = 500;
  // unset: half the body (Truncate, Reset), 0 (Stall), all (Corrupt), 1024 (Overlong)
  std::optional<uint64_t> bytes;
  uint64_t offset = 0;
  int stallMs = 30000;
  int delayMs = 0;
  int times = 0;  // how many matching requests it spoils; 0: all of them
};

struct ServeConfig {
  MaintenanceConfig maintenance;
  UpdateConfig update;
  TelemetryConfig telemetry;
  std::vector<CdnFault> cdnFaults;                   // the first fault that matches and has uses left applies
  std::optional<GameConfig> game;                    // set: the game server runs (read at start only)
  nlohmann::json source = nlohmann::json::object();  // the JSON it was read from

  // Throws ConfigError naming the value at fault (unknown keys included, so a misspelt fault
  // mode does not silently test nothing).
  static ServeConfig FromJson(std::string_view text);
  static ServeConfig LoadFile(const std::filesystem::path& file);
};

// Upper bound of every configured wait, so a typo cannot hang a test run for hours.
inline constexpr int MAX_WAIT_MS = 600000;

}  // namespace zvserve
