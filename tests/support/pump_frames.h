#pragma once
// Steps the player's frames (1/30 s each) until `done` holds; false when it still does not after
// `seconds` of wall time. `perFrame`, when given, runs before each frame.

#include <chrono>
#include <functional>

#include "engine/runtime/player.h"

namespace zvtest {

inline bool PumpFrames(const std::function<bool()>& done, double seconds, const std::function<void()>& perFrame = {}) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (perFrame) perFrame();
    engine::Player::Instance().StepFrame(1.0 / 30);
  }
  return true;
}

}  // namespace zvtest
