#pragma once
// Screen state, set by the host: size in pixels, density and the sleep time-out. Main thread only.

namespace engine {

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

  static void Reset();
};

}  // namespace engine
