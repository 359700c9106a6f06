#pragma once
// Why a run of the game has failed, for a host that turns it into an exit status (the desktop
// player): the script entry did not load or run, a required template is missing. The code that
// meets such a failure still handles it as before (logs, dialogs); this only keeps the cause.

#include <string>
#include <vector>

namespace ZvFramework {

class RunHealth {
 public:
  // Any thread. Causes are kept in the order they came; the same text only once.
  static void GameFailed(const std::string& cause);
  static std::vector<std::string> Failures();
  static void ResetForTests();
};

}  // namespace ZvFramework
