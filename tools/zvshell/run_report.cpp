/*
 * Gathers what happens during a run into JSON arrays, an outcome object and two counters, all
 * guarded by one mutex. Json() copies them under the same lock into one report object, and Write()
 * saves the object it is given. Write() reads no members, so Json() has to be called first and its
 * result passed on.
 */
#include "run_report.h"

#include "diag/log_to_file.h"
#include "text_file.h"

namespace zvshell {

using nlohmann::json;

void RunReport::Stage(const std::string& tag, double seconds) {
  std::lock_guard guard(m_lock);
  m_stages.push_back({{"stage", tag}, {"seconds", seconds}});
}

void RunReport::Dialog(const std::string& title, const std::string& text) {
  std::lock_guard guard(m_lock);
  m_dialogs.push_back({{"title", title}, {"text", text}});
}

void RunReport::UpdatePhase(const std::string& phase, double seconds, std::int64_t bytes, std::int32_t items) {
  std::lock_guard guard(m_lock);
  // The item count is stored as "archives", except that file list building replaces the whole
  // entry to call it "files". With 40 items in 1.5 seconds that entry holds the phase, 1.5 and
  // "files": 40.
  json entry = {{"phase", phase}, {"seconds", seconds}, {"archives", items}};
  if (phase == "download") entry["bytes"] = bytes;
  if (phase == "building file lists") entry = {{"phase", phase}, {"seconds", seconds}, {"files", items}};
  m_phases.push_back(std::move(entry));
}

void RunReport::UpdateOutcome(bool success, double seconds, const std::string& failedPhase) {
  std::lock_guard guard(m_lock);
  m_outcome = {{"result", success ? "done" : "failed"}, {"seconds", seconds}};
  if (!success && !failedPhase.empty()) m_outcome["failed_during"] = failedPhase;
}

void RunReport::Log(const std::string& message, engine::LogType type) {
  // Warnings are counted without their text and plain messages are dropped; every other type
  // counts as an error.
  if (type == engine::LogType::Warning) {
    std::lock_guard guard(m_lock);
    ++m_warningCount;
    return;
  }
  if (type == engine::LogType::Log) return;
  std::lock_guard guard(m_lock);
  ++m_errorCount;
  // The first texts are kept: after 130 errors the count is 130 and the list holds 100.
  if (m_errors.size() < MaxErrors) m_errors.push_back(ZvFramework::LogToFile::StripColourTags(message));
}

json RunReport::Json(int exitCode, const std::string& reason, const std::vector<std::string>& failures,
                     double seconds) const {
  std::lock_guard guard(m_lock);
  json update = {{"phases", m_phases}};
  // A const json must not be indexed by a missing key, hence the null and contains checks.
  update["result"] = m_outcome.is_null() ? json("none") : m_outcome["result"];
  if (!m_outcome.is_null()) {
    update["seconds"] = m_outcome["seconds"];
    if (m_outcome.contains("failed_during")) update["failed_during"] = m_outcome["failed_during"];
  }
  return {{"exit_code", exitCode},          {"exit_reason", reason},       {"seconds", seconds},
          {"failures", failures},           {"stages", m_stages},          {"update", std::move(update)},
          {"dialogs", m_dialogs},           {"error_count", m_errorCount}, {"errors", m_errors},
          {"warning_count", m_warningCount}};
}

bool RunReport::Write(const std::string& path, const json& report, std::string& error) const {
  return WriteTextFile(path, report.dump(2) + "\n", error);
}

}  // namespace zvshell
