/*
 * Opens the log once for appending, then writes each record as one flushed line, with a mutex to
 * keep concurrent appends apart.
 */
#include "telemetry_log.h"

#include <system_error>

#include "config_error.h"
#include "request_fields.h"

namespace zvserve {

TelemetryLog::TelemetryLog(std::filesystem::path file) : m_file(std::move(file)) {
  std::error_code error;
  // A failure here is not reported by itself: the open below then fails and throws.
  if (m_file.has_parent_path()) std::filesystem::create_directories(m_file.parent_path(), error);
  m_out.open(m_file, std::ios::binary | std::ios::app);
  if (!m_out) throw ConfigError("--telemetry-log " + m_file.string() + ": cannot be opened for appending");
}

void TelemetryLog::Append(const nlohmann::json& line) {
  const std::string text = DumpJson(line) + "\n";
  std::lock_guard lock(m_mutex);
  m_out << text;
  m_out.flush();
}

}  // namespace zvserve
