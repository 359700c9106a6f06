#pragma once
// The engine log. Any thread may write. Two kinds of handlers:
//  - main-thread handlers see only messages written on the main thread, and run there;
//  - threaded handlers see every message, on the thread that wrote it.
// Handlers run in the order they were added, outside any lock, over a copy of the list, so a
// handler may add or remove handlers or log itself. Once RemoveHandler returns, the handler is not
// running on another thread and will not be called again, so its owner may go; a handler must not
// remove one that may at the same time be removing it. A message logged from inside a handler is
// delivered too, but one level deep only: deeper messages go to stderr, which keeps a handler
// that logs on every message from recursing without end.

#include <functional>
#include <string>

namespace engine {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

using LogHandler = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;

class Log {
 public:
  static void Write(LogType type, std::string message, std::string stackTrace = {});
  static void Info(std::string message) { Write(LogType::Log, std::move(message)); }
  static void Warning(std::string message) { Write(LogType::Warning, std::move(message)); }
  static void Error(std::string message) { Write(LogType::Error, std::move(message)); }
  static void Exception(std::string message, std::string stackTrace = {}) {
    Write(LogType::Exception, std::move(message), std::move(stackTrace));
  }
  static void Assert(std::string message) { Write(LogType::Assert, std::move(message)); }

  static int AddMainThreadHandler(LogHandler handler);
  static int AddThreadedHandler(LogHandler handler);
  static void RemoveHandler(int id);
  // Player::ResetForTests uses it so no handler of an earlier test outlives its owner.
  static void RemoveAllHandlers();

  static const char* TypeName(LogType type);
};

}  // namespace engine
