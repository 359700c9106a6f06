#pragma once
// The log front end: registers the log-file handlers with the engine log and offers formatted
// log calls that stay silent in the production environment.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "diag/log_to_file.h"
#include "engine/core/log.h"
#include "engine/text/composite_format.h"

namespace ZvFramework {

class LOG {
 public:
  static void RegLogHander(bool isSaveLog, FileMode fileMode);
  static void OpenLog(FileMode fileMode);
  static void CloseLog();
  static void OnDestory();
  static void FlushLog();
  static std::optional<std::vector<uint8_t>> ReadAllLog();
  static std::string GetLogFilePath();
  static bool IsOnMainThread();

  // Without arguments the text is written as it stands; with arguments it is a composite format.
  static void Log(const std::string& str) { Emit(engine::LogType::Log, str); }
  static void Warn(const std::string& str) { Emit(engine::LogType::Warning, str); }
  static void Error(const std::string& str) { Emit(engine::LogType::Error, str); }
  static void Assert(bool condition, const std::string& str) {
    if (!condition) Emit(engine::LogType::Error, str);
  }
  template <class... A>
  static void Log(const std::string& str, const A&... objs) {
    EmitFormatted(engine::LogType::Log, str, objs...);
  }
  template <class... A>
  static void Warn(const std::string& str, const A&... objs) {
    EmitFormatted(engine::LogType::Warning, str, objs...);
  }
  template <class... A>
  static void Error(const std::string& str, const A&... objs) {
    EmitFormatted(engine::LogType::Error, str, objs...);
  }
  template <class... A>
  static void Assert(bool condition, const std::string& str, const A&... objs) {
    if (!condition) EmitFormatted(engine::LogType::Error, str, objs...);
  }

  // The handlers themselves; public so that their routing can be checked directly.
  static void LogHandlerCallback(const std::string& message, const std::string& stackTrace, engine::LogType type);
  static void LogHandlerCallbackThreaded(const std::string& message, const std::string& stackTrace,
                                         engine::LogType type);

  // Where error-class lines are reported while "showAssertDialog" is on (telemetry, installed at
  // start-up by the layer that owns it); null reports nothing. Called from any thread.
  using CrashReport = void (*)(const std::string& text);
  static void SetCrashReport(CrashReport report) { s_crashReport = report; }

  static inline bool m_isSaveLog = true;
  static inline std::thread::id mainThreadId;
  static inline bool IsLogOpen = false;

 private:
  static bool Silent();
  static void Report(const std::string& text);
  static void Emit(engine::LogType type, const std::string& text);
  template <class... A>
  static void EmitFormatted(engine::LogType type, const std::string& str, const A&... objs) {
    if (Silent()) return;
    Emit(type, engine::Format(str, objs...));
  }

  static inline int s_mainHandler = -1;
  static inline int s_threadedHandler = -1;
  static inline std::atomic<CrashReport> s_crashReport{nullptr};
};

}  // namespace ZvFramework
