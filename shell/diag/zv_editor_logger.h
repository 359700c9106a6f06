#pragma once
// A line-per-call development logger that appends to one file per day in a folder of its own.
// It is not on any path of the shipped game. The default folder "d:/" is a desktop path of
// the development machines; elsewhere the default is empty, which turns the logger off until
// a folder is given.

#include <string>

namespace ZvGame {

class ZvEditorLogger {
 public:
  static ZvEditorLogger& GetLogger(const std::string& className);
  static ZvEditorLogger& GetLogger(const std::string& className, const std::string& sysSaveFolder,
                                   const std::string& preName);

  void Log(const std::string& type, const std::string& content) { WriteLogsAsync({}, type, content); }
  void Debug(const std::string& content) { Log("Debug", content); }
  void Info(const std::string& content) { Log("Info", content); }
  void Warn(const std::string& content) { Log("Warn", content); }
  void Error(const std::string& content) { Log("Error", content); }
  void Fatal(const std::string& content) { Log("Fatal", content); }

  void WriteLogsAsync(const std::string& dirName, const std::string& type, const std::string& content);
  void WriteLogs(const std::string& dirName, const std::string& type, const std::string& content);

  // The day file a write goes to now.
  std::string CurrentFilePath() const;

  std::string className;
  std::string preName;
  std::string sysSaveFolder;

  static ZvEditorLogger Logg;
  static const char* DefaultSaveFolder();
};

}  // namespace ZvGame
