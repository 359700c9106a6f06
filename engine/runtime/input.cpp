/*
 * Keeps keyboard, mouse and touch state that the host sets and game code polls. Keys and buttons
 * go through a Switch: setters record changes as pending, and BeginFrame turns them into the view
 * that the getters read for the whole frame. Mouse position and touches skip this sampling and
 * show a new value at once. Player::StepFrame calls BeginFrame before fixed steps and hooks run.
 */
#include "engine/runtime/input.h"

#include <array>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

constexpr int kKeyCount = static_cast<int>(KeyCode::Count);
constexpr int kMouseButtons = 3;

// One switch (key or button): `raw` is what the host says now, the pending flags remember
// changes since the last sample, the rest is this frame's sampled view.
struct Switch {
  bool raw = false;
  bool pendingDown = false;
  bool pendingUp = false;
  bool held = false;
  bool down = false;
  bool up = false;

  void Set(bool value) {
    // Repeating the current value is no change, so a host that resends a held key causes no second
    // down.
    if (value == raw) return;
    raw = value;
    (value ? pendingDown : pendingUp) = true;
  }
  // A press and release since the last sample leave raw false and both pending flags true, giving
  // down and up true with held false. Clearing the flags ends the edges at the next sample, so
  // sampling twice in a frame would lose them.
  void Sample() {
    down = pendingDown;
    up = pendingUp;
    held = raw;
    pendingDown = pendingUp = false;
  }
};

struct InputState {
  std::array<Switch, kKeyCount> keys{};
  std::array<Switch, kMouseButtons> mouse{};
  Vector3 mousePosition;
  std::vector<Touch> touches;
  bool multiTouch = true;
};

InputState& State() {
  static InputState state;
  return state;
}

// Null for None, which is 0, and for Count or anything beyond it; the getters then answer false
// and SetKey does nothing.
Switch* KeySwitch(KeyCode key) {
  int index = static_cast<int>(key);
  if (index <= 0 || index >= kKeyCount) return nullptr;
  return &State().keys[static_cast<size_t>(index)];
}

Switch* MouseSwitch(int button) {
  if (button < 0 || button >= kMouseButtons) return nullptr;
  return &State().mouse[static_cast<size_t>(button)];
}

}  // namespace

bool Input::GetKey(KeyCode key) {
  const Switch* s = KeySwitch(key);
  return s != nullptr && s->held;
}

bool Input::GetKeyDown(KeyCode key) {
  const Switch* s = KeySwitch(key);
  return s != nullptr && s->down;
}

bool Input::GetKeyUp(KeyCode key) {
  const Switch* s = KeySwitch(key);
  return s != nullptr && s->up;
}

void Input::SetKey(KeyCode key, bool held) {
  if (Switch* s = KeySwitch(key)) s->Set(held);
}

// Mouse buttons count as keys here and in anyKeyDown.
bool Input::anyKey() {
  for (const Switch& s : State().keys) {
    if (s.held) return true;
  }
  for (const Switch& s : State().mouse) {
    if (s.held) return true;
  }
  return false;
}

bool Input::anyKeyDown() {
  for (const Switch& s : State().keys) {
    if (s.down) return true;
  }
  for (const Switch& s : State().mouse) {
    if (s.down) return true;
  }
  return false;
}

Vector3 Input::mousePosition() { return State().mousePosition; }
void Input::SetMousePosition(const Vector3& position) { State().mousePosition = position; }

bool Input::GetMouseButton(int button) {
  const Switch* s = MouseSwitch(button);
  return s != nullptr && s->held;
}

bool Input::GetMouseButtonDown(int button) {
  const Switch* s = MouseSwitch(button);
  return s != nullptr && s->down;
}

bool Input::GetMouseButtonUp(int button) {
  const Switch* s = MouseSwitch(button);
  return s != nullptr && s->up;
}

void Input::SetMouseButton(int button, bool held) {
  if (Switch* s = MouseSwitch(button)) s->Set(held);
}

int Input::touchCount() {
  int count = static_cast<int>(State().touches.size());
  // The stored list is left whole, so turning multi-touch back on shows the other touches again.
  return State().multiTouch ? count : (count > 0 ? 1 : 0);
}

Touch Input::GetTouch(int index) {
  // Checked against touchCount() rather than the list: with three touches stored and multi-touch
  // off, index 1 is refused.
  if (index < 0 || index >= touchCount()) {
    Log::Error("Input::GetTouch: index " + std::to_string(index) + " is out of range; check touchCount() first");
    return {};
  }
  return State().touches[static_cast<size_t>(index)];
}

void Input::SetTouches(std::vector<Touch> touches) { State().touches = std::move(touches); }
bool Input::multiTouchEnabled() { return State().multiTouch; }
void Input::SetMultiTouchEnabled(bool enabled) { State().multiTouch = enabled; }

// Drops pending changes too, so a key set before the reset gives no down at the next sample.
void Input::Reset() { State() = InputState{}; }

void Input::BeginFrame() {
  for (Switch& s : State().keys) s.Sample();
  for (Switch& s : State().mouse) s.Sample();
}

}  // namespace engine
