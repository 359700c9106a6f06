#pragma once
// The telemetry server's record: one JSON object per report, one per line, appended and flushed
// as each report arrives, so a test can read the file while the server runs.

#include <filesystem>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

namespace zvserve {

class TelemetryLog {
 public:
  // Creates the file's folder when needed and opens the file for appending; throws ConfigError
  // when it cannot.
  explicit TelemetryLog(std::filesystem::path file);

  void Append(const nlohmann::json& line);

  const std::filesystem::path& File() const { return m_file; }

 private:
  std::filesystem::path m_file;
  std::mutex m_mutex;
  std::ofstream m_out;
};

}  // namespace zvserve
