#include "dialogs/dialog_answer.h"

#include "dialogs/abonormal.h"

namespace ZvFramework {

std::shared_ptr<DialogAnswer> DialogAnswer::Show(const std::string& text) {
  auto answer = std::make_shared<DialogAnswer>();
  // The dialog's buttons hold the answer: a routine stopped meanwhile leaves them harmless.
  Abonormal::Show(
      text, [answer] { answer->Answer(true); }, [answer] { answer->Answer(false); });
  return answer;
}

void DialogAnswer::Answer(bool confirmed) {
  if (m_answered) return;
  m_answered = true;
  m_confirmed = confirmed;
}

}  // namespace ZvFramework
