/*
 * Keeps the frame clock as one shared state that BeginFrame and AdvanceFixedStep move forward and
 * the getters merely read, so the times hold still between those calls. realtimeSinceStartup
 * stands apart: it reads the steady clock directly and Reset does not touch it.
 */
#include "engine/runtime/time.h"

#include <chrono>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

struct TimeState {
  double time = 0.0;
  double deltaTime = 0.0;
  double unscaledTime = 0.0;
  double unscaledDeltaTime = 0.0;
  double fixedTime = 0.0;
  double fixedDeltaTime = Time::kDefaultFixedDeltaTime;
  double timeScale = 1.0;
  int frameCount = 0;
};

TimeState& State() {
  static TimeState state;
  return state;
}

// Taken during static initialization, so the span does not begin at the first call.
const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();

}  // namespace

double Time::time() { return State().time; }
double Time::deltaTime() { return State().deltaTime; }
double Time::unscaledTime() { return State().unscaledTime; }
double Time::unscaledDeltaTime() { return State().unscaledDeltaTime; }
double Time::fixedTime() { return State().fixedTime; }
double Time::fixedDeltaTime() { return State().fixedDeltaTime; }
double Time::timeScale() { return State().timeScale; }
int Time::frameCount() { return State().frameCount; }

void Time::SetFixedDeltaTime(double seconds) {
  // Written as a negated comparison so that NaN, which fails every ordering test, is refused too.
  if (!(seconds >= 0.0001) || !std::isfinite(seconds)) {
    Log::Error("Time::SetFixedDeltaTime: " + std::to_string(seconds) +
               " is not a usable step; give a positive number of seconds (0.0001 or more)");
    return;
  }
  State().fixedDeltaTime = seconds;
}

void Time::SetTimeScale(double scale) {
  if (!(scale >= 0.0) || !std::isfinite(scale)) {
    Log::Error("Time::SetTimeScale: " + std::to_string(scale) +
               " is not a valid scale; use 0 to stop scaled time, 1 for normal speed");
    return;
  }
  State().timeScale = scale;
}

double Time::realtimeSinceStartup() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_processStart).count();
}

void Time::Reset() { State() = TimeState{}; }

void Time::BeginFrame(double unscaledDelta) {
  TimeState& s = State();
  ++s.frameCount;
  s.unscaledDeltaTime = unscaledDelta;
  s.unscaledTime += unscaledDelta;
  // The scale is sampled here, so a SetTimeScale call during a frame shows from the next one: a
  // 0.1 s frame at scale 0.5 adds 0.1 to unscaledTime and 0.05 to time.
  s.deltaTime = unscaledDelta * s.timeScale;
  s.time += s.deltaTime;
}

void Time::AdvanceFixedStep() {
  TimeState& s = State();
  s.fixedTime += s.fixedDeltaTime;
}

}  // namespace engine
