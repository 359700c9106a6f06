/*
 * Keeps the screen's size, density, sleep time-out and safe area in one state object that the
 * static getters and setters share.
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
  bool hasSafeArea = false;
  ScreenRect safeArea;
};

ScreenState& State() {
  static ScreenState state;
  return state;
}

}  // namespace

int Screen::width() { return State().width; }
int Screen::height() { return State().height; }

void Screen::SetResolution(int width, int height) {
  // A bad size is logged and dropped whole: 800x0 changes neither width nor height.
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
ScreenRect Screen::safeArea() {
  if (State().hasSafeArea) return State().safeArea;
  // Built from the current size at each call, so without a set area the result follows
  // SetResolution; a set area stays as it was given.
  return ScreenRect{0.0f, 0.0f, static_cast<float>(State().width), static_cast<float>(State().height)};
}

void Screen::SetSafeArea(const ScreenRect& area) {
  State().safeArea = area;
  State().hasSafeArea = true;
}

void Screen::ClearSafeArea() { State().hasSafeArea = false; }

// Assigning a fresh state also drops a set safe area.
void Screen::Reset() { State() = ScreenState{}; }

}  // namespace engine
