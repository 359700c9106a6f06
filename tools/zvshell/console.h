#pragma once
// What the player shows a person: every engine log line, and every notice dialog as a box.

#include <string>

#include "dialogs/abonormal.h"

namespace zvshell {

class Console {
 public:
  // Starts echoing engine log lines (from every thread) and dialogs to standard output.
  void Attach();
  void Detach();

  static std::string StripRichText(const std::string& text);
  static std::string DialogBox(const ZvFramework::DialogState& dialog);

 private:
  int m_logHandler = -1;
  int m_dialogHandler = -1;
  bool m_colour = false;
};

}  // namespace zvshell
