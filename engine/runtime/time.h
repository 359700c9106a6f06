#pragma once
// Frame time. Everything but realtimeSinceStartup advances only when the Player steps a frame,
// so tests control time exactly. Main thread only, except realtimeSinceStartup.

namespace engine {

class Time {
 public:
  static double time();       // scaled time at the start of this frame
  static double deltaTime();  // scaled length of this frame
  static double unscaledTime();
  static double unscaledDeltaTime();
  static double fixedTime();  // scaled time of the latest fixed step
  static double fixedDeltaTime();
  static void SetFixedDeltaTime(double seconds);
  static double timeScale();
  static void SetTimeScale(double scale);  // 0 stops scaled time; negative values are refused
  static int frameCount();                 // frames started so far
  // Wall-clock seconds since the process started (steady clock), independent of frames.
  static double realtimeSinceStartup();

  static constexpr int kMaxFixedStepsPerFrame = 8;
  static constexpr double kDefaultFixedDeltaTime = 0.02;

  static void Reset();

 private:
  friend class Player;
  static void BeginFrame(double unscaledDelta);
  static void AdvanceFixedStep();
};

}  // namespace engine
