#pragma once
// Answers the notice dialogs of a headless run: with the answers given on the command line, in
// the order the dialogs open, and after those (when standard input is a terminal) with a
// keypress. A dialog with no answer left and no terminal to ask stays open; the run goes on.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/abonormal.h"
#include "engine/core/ref.h"

namespace engine {
class Component;
}

namespace zvshell {

class DialogAnswers {
 public:
  enum class Answer { Confirm, Cancel, Copy };

  // "confirm", "cancel" or "copy"; none for anything else.
  static std::optional<Answer> Parse(std::string_view text);
  static const char* NameOf(Answer answer);
  // The button of `dialog` that `answer` presses (confirm: "confirm", "confirm2" or "btn_ok";
  // cancel: "cancel" or "btn_cancel"; copy: "btn_copylink"); empty when the dialog has none.
  static std::string ButtonFor(Answer answer, const ZvFramework::DialogState& dialog);

  DialogAnswers(std::vector<Answer> answers, bool askTerminal);
  ~DialogAnswers();
  DialogAnswers(const DialogAnswers&) = delete;
  DialogAnswers& operator=(const DialogAnswers&) = delete;

  // Starts listening for dialogs. The answer is pressed on the frame after the dialog opened, so
  // the code that showed it has finished before its button runs.
  void Attach();
  void Detach();

  // Once per frame (a component calls it): answers the open dialog if one waits for an answer.
  void Poll();

  // After the run: when the last answer pressed a button that ended it (a quit button), which
  // dialog and button; else empty.
  std::string ClosedTheRun() const;

 private:
  void OnShown();
  void Prompt();
  bool ReadKey(char& key);
  void SetRawTerminal(bool raw);
  void PressAndNote(std::string text, const std::string& button);

  std::vector<Answer> m_answers;
  std::size_t m_next = 0;
  bool m_askTerminal = false;
  bool m_waiting = false;   // a dialog opened and has not been answered yet
  bool m_prompted = false;  // the keypress prompt for the waiting dialog is on the screen
  bool m_rawTerminal = false;
  int m_shownHandler = -1;
  engine::Ref<engine::Component> m_pump;
  struct SavedTerminal;
  std::unique_ptr<SavedTerminal> m_saved;
  std::string m_lastPress;  // what the last answer pressed, as ClosedTheRun says it
  int m_lastPressFrame = 0;
};

}  // namespace zvshell
