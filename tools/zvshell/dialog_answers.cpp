#include "dialog_answers.h"

#include <cstdio>

#include <termios.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/runtime/player.h"
#include "engine/runtime/time.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace zvshell {

namespace {

using ZvFramework::Abonormal;
using ZvFramework::DialogState;

// Calls Poll once per frame; lives on its own scene object kept across scene changes.
class DialogAnswerPump : public engine::Component {
 public:
  explicit DialogAnswerPump(DialogAnswers* answers) : m_answers(answers) {}
  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void OnFrame() override { m_answers->Poll(); }

 private:
  // Borrowed: DialogAnswers destroys the pump in Detach, which its destructor also calls.
  DialogAnswers* m_answers;
};

}  // namespace

// Keeps the termios type out of the header, which sees only a pointer.
struct DialogAnswers::SavedTerminal {
  termios settings{};
};

std::optional<DialogAnswers::Answer> DialogAnswers::Parse(std::string_view text) {
  if (text == "confirm") return Answer::Confirm;
  if (text == "cancel") return Answer::Cancel;
  if (text == "copy") return Answer::Copy;
  return std::nullopt;
}

const char* DialogAnswers::NameOf(Answer answer) {
  switch (answer) {
    case Answer::Confirm:
      return "confirm";
    case Answer::Cancel:
      return "cancel";
    case Answer::Copy:
      return "copy";
  }
  return "";
}

std::string DialogAnswers::ButtonFor(Answer answer, const DialogState& dialog) {
  std::vector<const char*> names;
  switch (answer) {
    case Answer::Confirm:
      names = {"confirm", "confirm2", "btn_ok"};
      break;
    case Answer::Cancel:
      names = {"cancel", "btn_cancel"};
      break;
    case Answer::Copy:
      names = {"btn_copylink"};
      break;
  }
  // The dialog's button order decides, not the order of the names: a dialog listing "btn_ok"
  // before "confirm" gets "btn_ok" pressed.
  for (const auto& button : dialog.buttons)
    for (const char* name : names)
      if (button.name == name) return button.name;
  return {};
}

DialogAnswers::DialogAnswers(std::vector<Answer> answers, bool askTerminal)
    : m_answers(std::move(answers)), m_askTerminal(askTerminal) {}

DialogAnswers::~DialogAnswers() { Detach(); }

void DialogAnswers::Attach() {
  // A second Attach does nothing, so there is one handler at most.
  if (m_shownHandler >= 0) return;
  m_shownHandler = Abonormal::Shown.Add([this](const DialogState&) { OnShown(); });
}

// Stops listening first, so that no new pump is made once the old one is destroyed. Can be
// repeated: main calls it and the destructor does so again.
void DialogAnswers::Detach() {
  if (m_shownHandler >= 0) Abonormal::Shown.Remove(m_shownHandler);
  m_shownHandler = -1;
  if (auto* pump = m_pump.Get()) engine::Object::Destroy(pump->sceneObject());
  m_pump.Reset();
  SetRawTerminal(false);
}

void DialogAnswers::OnShown() {
  m_waiting = true;
  m_prompted = false;
  // The first dialog may open before the first scene has settled: make the pump then.
  if (!m_pump) {
    engine::SceneObject* host = engine::SceneObject::Create("zvshell dialog answers");
    // Without a host nothing polls and the dialog stays open; the next dialog shown tries again.
    if (host == nullptr) return;
    host->DontDestroyOnLoad();
    m_pump = engine::Ref<engine::Component>(host->AddComponent<DialogAnswerPump>(this));
  }
}

void DialogAnswers::Poll() {
  if (!m_waiting) return;
  const DialogState& dialog = Abonormal::Current();
  if (!dialog.open) {  // closed by the game itself
    m_waiting = false;
    SetRawTerminal(false);
    return;
  }
  if (m_next < m_answers.size()) {
    const Answer answer = m_answers[m_next++];
    const std::string button = ButtonFor(answer, dialog);
    if (button.empty()) {
      engine::Log::Warning(std::string("zvshell: --answer ") + NameOf(answer) + " fits no button of the dialog \"" +
                           dialog.text + "\"; it stays open");
      m_waiting = false;
      return;
    }
    engine::Log::Info(std::string("zvshell: answering the dialog \"") + dialog.text + "\" with " + NameOf(answer) +
                      " (button " + button + ")");
    m_waiting = false;  // the press may open the next dialog, which waits anew
    PressAndNote(dialog.text, button);
    return;
  }
  if (!m_askTerminal) {
    m_waiting = false;  // nobody to ask: the dialog stays open and the run goes on
    return;
  }
  if (!m_prompted) Prompt();
  char key = 0;
  if (!ReadKey(key)) return;
  const std::size_t index = key >= '1' && key <= '9' ? static_cast<std::size_t>(key - '1') : dialog.buttons.size();
  if (index >= dialog.buttons.size()) return;  // not one of the offered keys: keep waiting
  const std::string button = dialog.buttons[index].name;
  m_waiting = false;
  SetRawTerminal(false);
  engine::Log::Info("zvshell: answering the dialog \"" + dialog.text + "\" with [" + std::string(1, key) + "] " +
                    dialog.buttons[index].caption);
  PressAndNote(dialog.text, button);
}

void DialogAnswers::PressAndNote(std::string text, const std::string& button) {
  Abonormal::Press(button);
  m_lastPress = "the dialog \"" + text + "\" closed the run (button " + button + ")";
  m_lastPressFrame = engine::Time::frameCount();
}

std::string DialogAnswers::ClosedTheRun() const {
  // The button's action may quit at once or from a routine that resumes a frame or two later;
  // a quit that long after the last answer, with no dialog open since, is the game's own.
  constexpr int kFrames = 5;
  if (m_lastPress.empty() || !engine::Player::Instance().QuitRequested() || Abonormal::Current().open) return {};
  return engine::Time::frameCount() - m_lastPressFrame <= kFrames ? m_lastPress : std::string();
}

void DialogAnswers::Prompt() {
  const DialogState& dialog = Abonormal::Current();
  std::string line = "zvshell: press";
  // Nine at most, because Poll reads a single digit.
  for (std::size_t i = 0; i < dialog.buttons.size() && i < 9; ++i)
    line += " [" + std::to_string(i + 1) + "] " + dialog.buttons[i].caption;
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
  // Poll runs every frame; this stops the prompt from being printed again for the same dialog.
  m_prompted = true;
  SetRawTerminal(true);
}

bool DialogAnswers::ReadKey(char& key) {
  // Non-canonical with VMIN = VTIME = 0: read returns at once, with 0 when no key is waiting,
  // so the frame loop never blocks on the terminal.
  return ::read(STDIN_FILENO, &key, 1) == 1;
}

void DialogAnswers::SetRawTerminal(bool raw) {
  if (raw == m_rawTerminal) return;
  if (raw) {
    if (!m_saved) m_saved = std::make_unique<SavedTerminal>();
    // Read anew at each switch, so that what is restored later is what the terminal had just
    // before.
    if (tcgetattr(STDIN_FILENO, &m_saved->settings) != 0) return;
    termios keys = m_saved->settings;
    // Without ICANON a key arrives without Enter; without ECHO it is not shown.
    keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    keys.c_cc[VMIN] = 0;
    keys.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0) m_rawTerminal = true;
  } else {
    // m_saved is set here: m_rawTerminal turns true only after the settings were saved.
    tcsetattr(STDIN_FILENO, TCSANOW, &m_saved->settings);
    m_rawTerminal = false;
  }
}

}  // namespace zvshell
