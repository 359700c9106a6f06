/*
 * Turns the "game" section into a GameConfig, throwing a ConfigError at the first value it
 * rejects; unknown keys are looked for before values are read, so a misspelt key is reported
 * instead of silently leaving its default in force.
 */
#include "game_config.h"

#include <set>

#include "config_error.h"
#include "serve_config.h"

namespace zvserve {

namespace {

// An empty key faults the section itself: "config: game must be a JSON object".
[[noreturn]] void Fail(const std::string& key, const std::string& what) {
  throw ConfigError("config: game" + (key.empty() ? "" : "." + key) + " " + what);
}

// Only a value that is present is checked; a missing key gives the fallback. Both bounds are
// allowed, so port 65535 passes and 65536 throws.
int ReadInt(const nlohmann::json& section, const char* key, int fallback, int low, int high) {
  const auto it = section.find(key);
  if (it == section.end()) return fallback;
  if (!it->is_number_integer()) Fail(key, "must be an integer");
  const auto value = it->get<int64_t>();
  if (value < low || value > high)
    Fail(key, "must lie between " + std::to_string(low) + " and " + std::to_string(high));
  return static_cast<int>(value);
}

}  // namespace

GameConfig GameConfig::FromJson(const nlohmann::json& section) {
  if (!section.is_object()) Fail("", "must be a JSON object");
  const std::set<std::string> known = {"port", "des_key", "push_interval_ms", "push_count"};
  for (const auto& item : section.items())
    if (!known.count(item.key()))
      Fail(item.key(), "is not a known key (known: port, des_key, push_interval_ms, push_count)");
  GameConfig config;
  config.port = ReadInt(section, "port", 0, 0, 65535);
  config.pushIntervalMs = ReadInt(section, "push_interval_ms", 1000, 10, MAX_WAIT_MS);
  config.pushCount = ReadInt(section, "push_count", 0, 0, INT32_MAX);
  if (const auto it = section.find("des_key"); it != section.end()) {
    if (!it->is_string() || it->get<std::string>().size() != 8) Fail("des_key", "must be a text of 8 ASCII characters");
    config.desKey = it->get<std::string>();
  }
  return config;
}

}  // namespace zvserve
