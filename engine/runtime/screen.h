#pragma once
// Screen state, set by the host: size in pixels, density and the sleep time-out. Main thread only.

namespace engine {

// A rectangle of the screen in pixels, (0, 0) at the bottom-left corner.
struct ScreenRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

class Screen {
 public:
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;

  static int width();
  static int height();
  static void SetResolution(int width, int height);
  static float dpi();
  static void SetDpi(float dpi);
  // Seconds of inactivity before the device may dim, or NeverSleep / SystemSetting.
  static int sleepTimeout();
  static void SetSleepTimeout(int timeout);

  // The part of the screen not covered by notches and rounded corners: the whole screen until the
  // host sets one. ClearSafeArea goes back to the whole screen.
  static ScreenRect safeArea();
  static void SetSafeArea(const ScreenRect& area);
  static void ClearSafeArea();

  static void Reset();
};

}  // namespace engine
