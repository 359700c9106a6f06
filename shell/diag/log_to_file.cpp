/*
 * Keeps one stream open on the log file and writes time-stamped lines to it, flushing after each
 * one. InitLogFile must open the stream first; before that, and after OnDestory, lines are
 * dropped. A failure met under the lock is kept as text and reported through the engine log once
 * the lock is released, because that report can come back here as another line to write.
 */
#include "diag/log_to_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "engine/core/log.h"
#include "engine/runtime/application.h"
#include "engine/text/composite_format.h"
#include "engine/text/date_time.h"

namespace ZvFramework {

namespace {
// A failing write is reported through the engine log, which feeds back into the writer; this
// flag keeps that report from starting another report on the same thread.
thread_local bool t_reporting = false;
}  // namespace

void LogToFile::ReportError(const char* what, const std::string& error) {
  if (t_reporting) return;
  t_reporting = true;
  engine::Log::Error(std::string(what) + error);
  t_reporting = false;
}

void LogToFile::InitLogFile(bool bWrite, FileMode fileMode) {
  std::string failure;
  {
    std::lock_guard<std::recursive_mutex> guard(lockObj);
    m_bWriteToFile = bWrite;
    // With a stream already open the new mode is ignored, so the file is not truncated a second
    // time. With bWrite false an open stream stays open, but WriteLogToFile drops its lines.
    if (!bWrite || fileStream != nullptr) return;
    try {
      m_strLogFile = engine::Application::writableDataPath() + "/Log/";
      std::filesystem::create_directories(m_strLogFile);
      m_strLogFile += "output_log.txt";
      // Create truncates (the file is emptied at every start); append keeps what is there.
      std::FILE* f = std::fopen(m_strLogFile.c_str(), fileMode == FileMode::Create ? "w+b" : "ab");
      if (f == nullptr) throw std::runtime_error(m_strLogFile + ": " + std::strerror(errno));
      fileStream = f;
    } catch (const std::exception& e) {
      fileStream = nullptr;
      // If creating the directory threw, the path still ends in '/'. Adding the name here makes
      // GetLogFilePath name the intended file even though it was not opened.
      if (m_strLogFile.empty() || m_strLogFile.back() == '/') m_strLogFile += "output_log.txt";
      failure = e.what();
    }
  }
  if (!failure.empty()) ReportError("initLogFile errormsg:", failure);
}

std::string LogToFile::FormatLine(const std::string& log, int logTag) {
  const auto now = engine::DateTime::Now();
  // Tags of 0 or below add no prefix. Tag 7 puts "[7]" directly before the time: {2} is the third
  // argument, although it stands first in the format.
  if (logTag <= 0) return engine::Format("{0:yyyy-MM-dd HH:mm:ss}: {1}", now, log);
  return engine::Format("[{2}]{0:yyyy-MM-dd HH:mm:ss}: {1}", now, log, logTag);
}

std::string LogToFile::StripColourTags(const std::string& text) {
  // Both tags contain "color", so text without that word needs no scan.
  if (text.find("color") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  // Only complete colour tags are skipped; other text is copied byte by byte.
  // "<color=red>hi</color> <b>" becomes "hi <b>". In "a <b <color=red>x" the first '<' pairs with
  // the '>' after "red", which gives no colour tag, so only that '<' is copied and the scan goes
  // on to find the real tag: "a <b x".
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      const std::size_t end = text.find('>', i);
      if (end != std::string::npos) {
        const std::string_view tag(text.data() + i + 1, end - i - 1);
        if (tag == "/color" || tag.rfind("color=", 0) == 0) {
          i = end + 1;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

const char* LogToFile::LevelMark(engine::LogType type) {
  switch (type) {
    case engine::LogType::Error:
      return "[error]";
    case engine::LogType::Assert:
      return "[assert]";
    case engine::LogType::Warning:
      return "[warning]";
    case engine::LogType::Exception:
      return "[exception]";
    case engine::LogType::Log:
      break;
  }
  return "[info]";
}

std::string LogToFile::FileText(const std::string& message, engine::LogType type) {
  if (!s_levelMarks) return message;
  return std::string(LevelMark(type)) + " " + StripColourTags(message);
}

void LogToFile::WriteLogToFile(const std::string& log, int logTag) {
  if (!m_bWriteToFile || m_strLogFile.empty()) return;
  std::string failure;
  {
    std::lock_guard<std::recursive_mutex> guard(lockObj);
    if (fileStream == nullptr) return;  // no file could be made: the line is dropped
    std::string line = FormatLine(log, logTag);
    line += '\n';
    // fwrite may only fill the stream's buffer, so a full disk can first show up in fflush; both
    // results count as a failed write.
    if (std::fwrite(line.data(), 1, line.size(), fileStream) != line.size() || std::fflush(fileStream) != 0) {
      failure = std::strerror(errno);
      // The stream stays open after a failure with its error flag cleared, so the next line is
      // tried afresh.
      std::clearerr(fileStream);
    }
  }
  if (!failure.empty()) ReportError("writeLogToFile errormsg:", failure);
}

void LogToFile::WriteLogToFileFlush(const std::string& log, int logTag) {
  WriteLogToFile(log, logTag);
  FlushLog();
}

void LogToFile::FlushLog() {
  std::string failure;
  {
    std::lock_guard<std::recursive_mutex> guard(lockObj);
    if (fileStream != nullptr && std::fflush(fileStream) != 0) failure = std::strerror(errno);
  }
  if (!failure.empty()) ReportError("FlushLog errormsg:", failure);
}

std::optional<std::vector<uint8_t>> LogToFile::ReadAllLog() {
  std::lock_guard<std::recursive_mutex> guard(lockObj);
  if (fileStream == nullptr) return std::nullopt;
  // The file is read through a second handle, which sees only what has left this stream's buffer.
  // The lock is held until the copy is done, so no line is written meanwhile.
  std::fflush(fileStream);
  std::FILE* reader = std::fopen(m_strLogFile.c_str(), "rb");
  if (reader == nullptr) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t buffer[64 * 1024];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, reader)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(reader);
  return bytes;
}

std::string LogToFile::GetLogFilePath() { return m_strLogFile; }

void LogToFile::OnDestory() {
  std::lock_guard<std::recursive_mutex> guard(lockObj);
  if (fileStream != nullptr) {
    std::fflush(fileStream);
    std::fclose(fileStream);
    // Null makes a repeated call harmless and lets InitLogFile open the file again.
    fileStream = nullptr;
  }
}

}  // namespace ZvFramework
