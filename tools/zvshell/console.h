#pragma once
// What the player shows a person: the game's own log lines, the start-up milestones, warnings and
// errors (on standard error), and every notice dialog as a box. The shell's own detail lines
// appear at the debug level; the log file keeps every line whatever the console shows.

#include <string>
#include <unordered_set>

#include "dialogs/abonormal.h"
#include "engine/core/log.h"

namespace zvshell {

enum class ConsoleLevel { Error = 0, Warning = 1, Info = 2, Debug = 3 };

struct ConsoleOptions {
  ConsoleLevel level = ConsoleLevel::Info;
  bool quiet = false;  // errors only: no progress, no dialogs, no milestones
};

class Console {
 public:
  explicit Console(ConsoleOptions options = {}) : m_options(options) {}

  // Starts echoing engine log lines (from every thread) and dialogs.
  void Attach();
  void Detach();

  // The console level of a log message: errors and warnings by their type; of the plain lines,
  // the scripts' own and the player's ("zvshell: …") are info, the shell's detail is debug.
  static ConsoleLevel LevelOf(const std::string& message, engine::LogType type, bool fromScript);
  bool Shows(ConsoleLevel level) const {
    return static_cast<int>(level) <= static_cast<int>(m_options.quiet ? ConsoleLevel::Error : m_options.level);
  }
  bool ShowsProgress() const { return Shows(ConsoleLevel::Info); }
  bool ShowsDialogs() const { return !m_options.quiet; }

  // The milestone line of a start-up stage ("zvshell: 0.4 s  game started"); empty for the
  // stages that are detail.
  static std::string MilestoneLine(const std::string& tag, double seconds);
  // Main thread: prints the stage's milestone line at the info level.
  void Stage(const std::string& tag, double seconds) const;

  static std::string StripRichText(const std::string& text);
  static std::string DialogBox(const ZvFramework::DialogState& dialog);

 private:
  ConsoleOptions m_options;
  int m_logHandler = -1;
  int m_dialogHandler = -1;
  mutable std::unordered_set<std::string> m_seenWarnings;  // under the output lock
};

}  // namespace zvshell
