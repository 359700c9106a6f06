/*
 * Holds typed values in a JSON object and ties it to a file that follows the writable data
 * directory. Getters and setters pass a small lambda to WithTable, which locks, checks Usable,
 * brings the table up to date through EnsureLoadedLocked and then runs the lambda. Setters only
 * change memory and raise m_dirty; SaveLocked encodes and writes the table and lowers the flag.
 * Methods ending in Locked expect the caller to hold m_mutex, and they collect log lines for the
 * caller to flush after unlocking.
 */
#include "engine/storage/settings_file.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "engine/runtime/application.h"
#include "engine/storage/atomic_file.h"

namespace engine::detail {

SettingsFile::SettingsFile(std::string ownerName, std::string fileName, unsigned fileMode)
    : m_ownerName(std::move(ownerName)), m_fileName(std::move(fileName)), m_fileMode(fileMode) {}

void SettingsFile::Flush(LogLines& logs) {
  for (auto& [type, text] : logs) Log::Write(type, std::move(text));
  logs.clear();
}

// The inner lambda limits the lock's scope, so Flush runs after it is released. Both of its
// returns must deduce one type, which is why fallback is typed by the result of f. Setters pass
// false and ignore the result.
template <class F>
auto SettingsFile::WithTable(F&& f, decltype(f(std::declval<nlohmann::json&>())) fallback) {
  LogLines logs;
  auto result = [&] {
    std::lock_guard lock(m_mutex);
    std::string reason;
    if (!Usable(&reason)) {
      logs.emplace_back(LogType::Error, reason);
      return fallback;
    }
    EnsureLoadedLocked(logs);
    return f(m_values);
  }();
  Flush(logs);
  return result;
}

int SettingsFile::GetInt(const std::string& key, int defaultValue) {
  return WithTable(
      [&](nlohmann::json& values) {
        auto it = values.find(key);
        if (it == values.end() || !it->is_number_integer()) return defaultValue;
        // The parser stores non-negative integers as unsigned, while SetInt stores signed ones, so
        // both forms occur. Each is range checked before narrowing: 3000000000 in the file is
        // above 2147483647 and gives the default.
        if (it->is_number_unsigned()) {
          auto v = it->get<std::uint64_t>();
          return v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(v) : defaultValue;
        }
        auto v = it->get<std::int64_t>();
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? static_cast<int>(v)
                                                                                            : defaultValue;
      },
      defaultValue);
}

void SettingsFile::SetInt(const std::string& key, int value) {
  WithTable(
      [&](nlohmann::json& values) {
        // Setting an equal value still counts as a change, so the next Save writes the file.
        values[key] = value;
        m_dirty = true;
        return true;
      },
      false);
}

float SettingsFile::GetFloat(const std::string& key, float defaultValue) {
  return WithTable(
      [&](nlohmann::json& values) {
        auto it = values.find(key);
        // Only a JSON float matches: a stored 3 gives the default, 3.0 does not.
        return it != values.end() && it->is_number_float() ? static_cast<float>(it->get<double>()) : defaultValue;
      },
      defaultValue);
}

void SettingsFile::SetFloat(const std::string& key, float value) {
  WithTable(
      [&](nlohmann::json& values) {
        // Widening a float to double is exact, so GetFloat's cast gives back the same value.
        values[key] = static_cast<double>(value);
        m_dirty = true;
        return true;
      },
      false);
}

std::string SettingsFile::GetString(const std::string& key, const std::string& defaultValue) {
  return WithTable(
      [&](nlohmann::json& values) {
        auto it = values.find(key);
        return it != values.end() && it->is_string() ? it->get<std::string>() : defaultValue;
      },
      defaultValue);
}

void SettingsFile::SetString(const std::string& key, const std::string& value) {
  WithTable(
      [&](nlohmann::json& values) {
        values[key] = value;
        m_dirty = true;
        return true;
      },
      false);
}

bool SettingsFile::HasKey(const std::string& key) {
  return WithTable([&](nlohmann::json& values) { return values.contains(key); }, false);
}

void SettingsFile::DeleteKey(const std::string& key) {
  WithTable(
      [&](nlohmann::json& values) {
        // Deleting an absent key leaves the flag alone and causes no write.
        if (values.erase(key) > 0) m_dirty = true;
        return true;
      },
      false);
}

void SettingsFile::DeleteAll() {
  WithTable(
      [&](nlohmann::json& values) {
        // The file itself stays until the next Save, which writes an empty object.
        values = nlohmann::json::object();
        m_dirty = true;
        return true;
      },
      false);
}

bool SettingsFile::Save() {
  LogLines logs;
  bool ok;
  {
    std::lock_guard lock(m_mutex);
    std::string reason;
    if (!Usable(&reason)) {
      logs.emplace_back(LogType::Error, reason);
      ok = false;
    } else if (!m_loaded) {
      ok = true;  // never used since the last reset: nothing to write
    } else {
      // The directory may have changed since the last use. This call first saves pending values to
      // the old file and loads the new one, so SaveLocked works on the current path.
      EnsureLoadedLocked(logs);
      ok = SaveLocked(logs);
    }
  }
  Flush(logs);
  return ok;
}

void SettingsFile::Reset() {
  std::lock_guard lock(m_mutex);
  m_values = nlohmann::json::object();
  m_path.clear();
  m_loaded = false;
  m_dirty = false;
}

// Call this before changing anything Encode depends on, since the pending values are encoded
// during the call.
void SettingsFile::InvalidateLocked(LogLines& logs) {
  if (m_loaded && m_dirty && !m_path.empty()) SaveLocked(logs);
  m_values = nlohmann::json::object();
  m_path.clear();
  m_loaded = false;
  m_dirty = false;
}

bool SettingsFile::SaveLocked(LogLines& logs) {
  // Tested before m_dirty, so without a directory even an unchanged table reports failure.
  if (m_path.empty()) {
    logs.emplace_back(LogType::Error, m_ownerName +
                                          "::Save: there is no writable data directory; call "
                                          "Application::SetWritableDataPath before saving");
    return false;
  }
  if (!m_dirty) return true;
  std::string error;
  std::optional<std::string> bytes = Encode(m_values.dump(), &error);
  if (!bytes) {
    logs.emplace_back(LogType::Error, m_ownerName + "::Save: " + error);
    return false;
  }
  if (!WriteFileAtomically(m_path, *bytes, m_fileMode, &error)) {
    logs.emplace_back(LogType::Error, m_ownerName + "::Save: " + error);
    return false;
  }
  // Lowered only after the write succeeded; a failed save can be tried again.
  m_dirty = false;
  return true;
}

void SettingsFile::MoveAside(const std::string& path, LogLines& logs) {
  std::error_code ec;
  // Renaming keeps the bytes from being overwritten by the next Save. An earlier file of that name
  // is replaced.
  const std::string aside = path + ".corrupt";
  std::filesystem::rename(path, aside, ec);
  if (ec) {
    logs.emplace_back(LogType::Error, m_ownerName + ": could not move " + path + " aside: " + ec.message());
  } else {
    logs.emplace_back(LogType::Warning, m_ownerName + ": the unreadable file was kept as " + aside);
  }
}

void SettingsFile::EnsureLoadedLocked(LogLines& logs) {
  const std::string dir = Application::writableDataPath();
  const std::string path = dir.empty() ? std::string{} : dir + "/" + m_fileName;
  // Two empty paths also match, so the missing-directory warning is not repeated at every access.
  if (m_loaded && path == m_path) return;

  // Values set while no directory was known are carried into the file's table; values of an
  // earlier directory are saved there first.
  nlohmann::json carried = nlohmann::json::object();
  if (m_loaded && m_path.empty()) {
    carried = std::move(m_values);
  } else if (m_loaded && m_dirty) {
    // Must run before m_path changes below, because SaveLocked writes to m_path.
    SaveLocked(logs);
  }
  m_values = nlohmann::json::object();
  m_dirty = false;
  // Set before reading: a missing or unreadable file counts as loaded and empty, and is not tried
  // again at each access.
  m_loaded = true;
  m_path = path;
  if (path.empty()) {
    logs.emplace_back(LogType::Warning, m_ownerName +
                                            ": no writable data directory yet; values are kept in memory "
                                            "until Application::SetWritableDataPath is called");
    return;
  }

  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      logs.emplace_back(LogType::Error, m_ownerName + ": cannot read " + path + "; starting empty");
    } else {
      std::string error;
      std::optional<std::string> text = Decode(bytes, &error);
      nlohmann::json parsed;
      if (text) {
        // With exceptions off, bad JSON comes back as a discarded value. Valid JSON that is no
        // object, such as [1], is refused too.
        parsed = nlohmann::json::parse(*text, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) error = "the content is not a JSON object";
      }
      if (!text || !parsed.is_object()) {
        logs.emplace_back(LogType::Error, m_ownerName + ": " + path + " is unreadable (" + error + "); starting empty");
        MoveAside(path, logs);
      } else {
        m_values = std::move(parsed);
      }
    }
  }
  if (!carried.empty()) {
    // Carried values win over the file's: {"a":1,"b":2} with {"b":3} carried becomes
    // {"a":1,"b":3}. The table now differs from the file, so it is marked as changed.
    for (auto& [key, value] : carried.items()) m_values[key] = value;
    m_dirty = true;
  }
}

}  // namespace engine::detail
