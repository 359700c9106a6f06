/*
 * Appends one line per call to a file named after the current day. GetLogger sets up and returns a
 * single shared instance, and its log calls queue WriteLogs on the thread pool, which works out
 * the path and opens the file anew for each line.
 */
#include "diag/zv_editor_logger.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/text/composite_format.h"
#include "engine/text/date_time.h"
#include "engine/threading/thread_pool.h"

namespace ZvGame {

ZvEditorLogger ZvEditorLogger::Logg;

const char* ZvEditorLogger::DefaultSaveFolder() {
#ifdef _WIN32
  return "d:/";
#else
  return "";
#endif
}

ZvEditorLogger& ZvEditorLogger::GetLogger(const std::string& className) {
  return GetLogger(className, DefaultSaveFolder(), "");
}

// Callers share one object, so each call also changes folder, prefix and tag for earlier callers
// and for lines still queued.
ZvEditorLogger& ZvEditorLogger::GetLogger(const std::string& className, const std::string& sysSaveFolder,
                                          const std::string& preName) {
  Logg.className = className;
  Logg.sysSaveFolder = sysSaveFolder;
  Logg.preName = preName;
  return Logg;
}

std::string ZvEditorLogger::CurrentFilePath() const {
  // Nothing is put between folder and date, so the folder must end in a separator.
  return sysSaveFolder + engine::Format("{0:yyMMdd}", engine::DateTime::Now()) + preName + ".log";
}

void ZvEditorLogger::WriteLogs(const std::string&, const std::string& type, const std::string& content) {
  if (sysSaveFolder.empty()) return;
  const std::string path = CurrentFilePath();
  if (!std::filesystem::exists(path)) std::ofstream(path).close();
  // Still missing after the attempt to create it, for example because the folder does not exist:
  // the line is dropped.
  if (!std::filesystem::exists(path)) return;
  std::ofstream out(path, std::ios::app);
  // The tag is read from the shared instance at write time, like every queued write does.
  out << engine::Format("{0:yyyy-MM-dd HH:mm:ss} ", engine::DateTime::Now()) << Logg.className << " : " << type
      << " --> " << content << '\n';
}

void ZvEditorLogger::WriteLogsAsync(const std::string& dirName, const std::string& type, const std::string& content) {
  ZvEditorLogger* self = this;
  // The strings are captured by value because the caller's may be gone when the pool runs this.
  engine::ThreadPool::Instance().Queue([self, dirName, type, content] { self->WriteLogs(dirName, type, content); });
}

}  // namespace ZvGame
