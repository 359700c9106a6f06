/*
 * Connects the engine log to the log file. Opening registers one handler for main-thread messages
 * and one for threaded ones, then opens the file through LogToFile. Formatted log calls pass
 * through Emit to the engine log, which hands messages to these handlers; they write each message
 * to the file and, while the dialog flag is on, pass error-class ones to the crash report.
 * RegLogHander must run on the main thread, because it records its caller as that thread.
 */
#include "diag/log.h"

#include <exception>

#include "core/app_const.h"

namespace ZvFramework {

void LOG::RegLogHander(bool isSaveLog, FileMode fileMode) {
  m_isSaveLog = isSaveLog;
  OpenLog(fileMode);
  mainThreadId = std::this_thread::get_id();
}

void LOG::OpenLog(FileMode fileMode) {
  // A second open would register both handlers again and overwrite the first pair's ids, so it is
  // ignored, along with its file mode.
  if (IsLogOpen) return;
  s_mainHandler = engine::Log::AddMainThreadHandler(&LOG::LogHandlerCallback);
  s_threadedHandler = engine::Log::AddThreadedHandler(&LOG::LogHandlerCallbackThreaded);
  IsLogOpen = true;
  LogToFile::InitLogFile(m_isSaveLog, fileMode);
}

void LOG::CloseLog() {
  if (!IsLogOpen) return;
  engine::Log::RemoveHandler(s_mainHandler);
  engine::Log::RemoveHandler(s_threadedHandler);
  s_mainHandler = s_threadedHandler = -1;
  IsLogOpen = false;
  LogToFile::OnDestory();
}

void LOG::OnDestory() { CloseLog(); }

void LOG::FlushLog() { LogToFile::FlushLog(); }

std::optional<std::vector<uint8_t>> LOG::ReadAllLog() { return LogToFile::ReadAllLog(); }

std::string LOG::GetLogFilePath() { return LogToFile::m_strLogFile; }

bool LOG::IsOnMainThread() { return std::this_thread::get_id() == mainThreadId; }

bool LOG::Silent() { return AppConst::Environment == "PROD"; }

void LOG::Emit(engine::LogType type, const std::string& text) {
  if (Silent()) return;
  engine::Log::Write(type, text);
}

void LOG::Report(const std::string& text) {
  // Loads the pointer once, so a SetCrashReport(nullptr) on another thread between the test and
  // the call cannot lead to a call through null.
  if (CrashReport report = s_crashReport.load()) report(text);
}

void LOG::LogHandlerCallback(const std::string& message, const std::string& stackTrace, engine::LogType type) {
  try {
    LogToFile::WriteLogToFile(LogToFile::FileText(message, type), 0);
    const bool crashClass =
        type == engine::LogType::Error || type == engine::LogType::Assert || type == engine::LogType::Exception;
    if (AppConst::showAssertDialog && crashClass) {
      Report(engine::Format("[exception message]:{0}\r\n[stack trace]:{1}\r\n", message, stackTrace));
    }
  } catch (const std::exception& e) {
    if (AppConst::showAssertDialog) Report(std::string("std::exception: ") + e.what());
  } catch (...) {
    if (AppConst::showAssertDialog) Report("unknown exception in the log handler");
  }
}

void LOG::LogHandlerCallbackThreaded(const std::string& message, const std::string& stackTrace, engine::LogType type) {
  // Main-thread messages arrive through the main-thread registration; handling them here too
  // would write every line twice.
  if (!IsOnMainThread()) LogHandlerCallback(message, stackTrace, type);
}

}  // namespace ZvFramework
