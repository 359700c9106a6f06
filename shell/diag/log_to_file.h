#pragma once
// Owns the log file "Log/output_log.txt" of the writable data directory. One lock guards every
// line write and every open, flush, close and read, so no thread writes to a file another
// thread is closing.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace ZvFramework {

enum class FileMode { Create, Append };

class LogToFile {
 public:
  static void InitLogFile(bool bWrite, FileMode fileMode);
  static void WriteLogToFile(const std::string& log, int logTag);
  static void WriteLogToFileFlush(const std::string& log, int logTag);
  static void FlushLog();
  // The whole current content of the file, or nullopt when no file is open.
  static std::optional<std::vector<uint8_t>> ReadAllLog();
  static std::string GetLogFilePath();
  static void OnDestory();

  // One line as written to the file (without the line end).
  static std::string FormatLine(const std::string& log, int logTag);

  // With level marks on (the desktop player turns them on), a message goes into the file without
  // its colour tags and after its level: "[warning] text". Off, the message stays as it is.
  static void SetLevelMarks(bool on) { s_levelMarks = on; }
  static std::string FileText(const std::string& message, engine::LogType type);
  // `text` without "<color=...>" and "</color>".
  static std::string StripColourTags(const std::string& text);
  static const char* LevelMark(engine::LogType type);

  static inline std::string m_strLogFile;
  static inline bool m_bWriteToFile = false;

 private:
  static void ReportError(const char* what, const std::string& error);

  static inline std::atomic<bool> s_levelMarks{false};
  static inline std::recursive_mutex lockObj;
  static inline std::FILE* fileStream = nullptr;
};

}  // namespace ZvFramework
