#pragma once
// Stored settings: small typed values kept across runs, as JSON in
// writableDataPath() + "/stored_settings.json". Read lazily on first use once the writable
// directory is set; changes are written by Save (and by Player::Shutdown), atomically. A
// corrupt file is logged and kept aside as "stored_settings.json.corrupt"; the settings then
// start empty. A value read with a getter of another type yields the default. Thread safe.

#include <string>

namespace engine {

class StoredSettings {
 public:
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetInt(const std::string& key, int value);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static void SetFloat(const std::string& key, float value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // True when the file is up to date (or nothing ever changed).
  static bool Save();

  // Forgets the values in memory without saving; the next use reads the file again.
  static void Reset();

  static constexpr const char* kFileName = "stored_settings.json";
};

}  // namespace engine
