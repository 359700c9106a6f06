#pragma once
// The run's summary for --report: why it ended, the start-up stages reached with their times,
// what the resource update did, the dialogs it showed and the errors logged. Filled while the
// run goes on (errors from any thread), written once at the end.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace zvshell {

class RunReport {
 public:
  // Keeps this many error texts; the count goes on.
  static constexpr std::size_t MaxErrors = 100;

  // Main thread.
  void Stage(const std::string& tag, double seconds);
  void Dialog(const std::string& title, const std::string& text);
  // A finished phase of the update ("download", …) with its totals, and the update's outcome.
  void UpdatePhase(const std::string& phase, double seconds, std::int64_t bytes, std::int32_t items);
  void UpdateOutcome(bool success, double seconds, const std::string& failedPhase);
  // Any thread.
  void Log(const std::string& message, engine::LogType type);

  // `reason` is one line: "the game ran until --frames", "Main() raised an error: …".
  nlohmann::json Json(int exitCode, const std::string& reason, const std::vector<std::string>& failures,
                      double seconds) const;
  bool Write(const std::string& path, const nlohmann::json& report, std::string& error) const;

 private:
  mutable std::mutex m_lock;
  nlohmann::json m_stages = nlohmann::json::array();
  nlohmann::json m_dialogs = nlohmann::json::array();
  nlohmann::json m_phases = nlohmann::json::array();
  nlohmann::json m_outcome;  // null until the update ended
  std::vector<std::string> m_errors;
  std::size_t m_errorCount = 0;
  std::size_t m_warningCount = 0;
};

}  // namespace zvshell
