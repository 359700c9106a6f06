#pragma once
// The answer to a notice dialog, for a frame routine to await. The dialog is the one
// Abonormal::Show makes (same title, buttons and closing); its confirm and cancel record the
// choice instead of running the next step, and the routine resumes with it once per-frame
// polling sees the answer.
//
//   if (!co_await DialogAnswer::Show(text)) {  // true for confirm, false for cancel
//     Quit();
//     co_return;
//   }

#include <memory>
#include <string>

namespace ZvFramework {

class DialogAnswer {
 public:
  // Abonormal::Show(text, confirm, cancel) with the title and button names set before.
  static std::shared_ptr<DialogAnswer> Show(const std::string& text);

  bool IsDone() const { return m_answered; }
  // True when the player confirmed; read once IsDone holds.
  bool Result() const { return m_confirmed; }

  // What the dialog's buttons call; a second answer is ignored.
  void Answer(bool confirmed);

 private:
  bool m_answered = false;
  bool m_confirmed = false;
};

}  // namespace ZvFramework
