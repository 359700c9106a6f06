/*
 * Keeps one process-wide screen description that the getters read and the setters overwrite;
 * nothing here queries a real display, and Reset returns it to 1280x720 at 160 dpi with the
 * system's sleep setting.
 */
#include "engine/runtime/screen.h"

#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

struct ScreenState {
  int width = 1280;
  int height = 720;
  float dpi = 160.0f;
  int sleepTimeout = Screen::SystemSetting;
};

ScreenState& State() {
  static ScreenState state;
  return state;
}

}  // namespace

int Screen::width() { return State().width; }
int Screen::height() { return State().height; }

void Screen::SetResolution(int width, int height) {
  // Both sizes are checked before either is stored, so 1920x0 is logged and leaves the old
  // resolution whole.
  if (width <= 0 || height <= 0) {
    Log::Error("Screen::SetResolution: " + std::to_string(width) + "x" + std::to_string(height) +
               " is not a screen size; give positive pixel counts");
    return;
  }
  State().width = width;
  State().height = height;
}

float Screen::dpi() { return State().dpi; }
void Screen::SetDpi(float dpi) { State().dpi = dpi; }
int Screen::sleepTimeout() { return State().sleepTimeout; }
void Screen::SetSleepTimeout(int timeout) { State().sleepTimeout = timeout; }
void Screen::Reset() { State() = ScreenState{}; }

}  // namespace engine
