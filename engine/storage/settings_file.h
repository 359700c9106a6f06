#pragma once
// Internal: the typed key-value table behind StoredSettings and SecureStore. Values live in a
// JSON object (integers, floats and strings keep their JSON types, so a key read with the
// wrong getter yields the default). The file in the writable data directory is read on first
// use, again whenever that directory changes, and written by Save when something changed.
// A file that cannot be decoded is logged, moved aside as "<file>.corrupt" and the table
// starts empty. Thread safe; log lines are written after the lock is released, so log
// handlers may use the table themselves.

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace engine::detail {

class SettingsFile {
 public:
  SettingsFile(std::string ownerName, std::string fileName, unsigned fileMode);
  virtual ~SettingsFile() = default;

  int GetInt(const std::string& key, int defaultValue);
  void SetInt(const std::string& key, int value);
  float GetFloat(const std::string& key, float defaultValue);
  void SetFloat(const std::string& key, float value);
  std::string GetString(const std::string& key, const std::string& defaultValue);
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key);
  void DeleteKey(const std::string& key);
  void DeleteAll();
  bool Save();
  // Forgets the table without saving; the next use reads the file again.
  void Reset();

 protected:
  using LogLines = std::vector<std::pair<LogType, std::string>>;

  // File bytes from the JSON text and back. Failures return nullopt with `error` set.
  virtual std::optional<std::string> Encode(const std::string& text, std::string* error) = 0;
  virtual std::optional<std::string> Decode(const std::string& bytes, std::string* error) = 0;
  // False, with the reason, while the table cannot be used (the secure store without a key).
  virtual bool Usable(std::string* reason) const { return true; }

  // Call with the lock held, e.g. when the key changes: saves pending changes first (with the
  // old codec), then makes the next use read the file again.
  void InvalidateLocked(LogLines& logs);
  std::recursive_mutex& mutex() { return m_mutex; }
  static void Flush(LogLines& logs);

 private:
  template <class F>
  auto WithTable(F&& f, decltype(f(std::declval<nlohmann::json&>())) fallback);
  void EnsureLoadedLocked(LogLines& logs);
  bool SaveLocked(LogLines& logs);
  void MoveAside(const std::string& path, LogLines& logs);

  std::recursive_mutex m_mutex;
  const std::string m_ownerName;
  const std::string m_fileName;
  const unsigned m_fileMode;
  nlohmann::json m_values = nlohmann::json::object();
  std::string m_path;  // file the table belongs to; empty while there is no writable directory
  bool m_loaded = false;
  bool m_dirty = false;
};

}  // namespace engine::detail
