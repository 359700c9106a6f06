#pragma once
// Runs actions on the main thread. Any thread may Enqueue; the live dispatcher component runs
// the queued actions in its per-frame hook, in queue order. An action that throws is logged at
// the exception level and the rest still run. Actions queued while no dispatcher exists wait
// for one. Actions queued by an action run in the next frame.

#include <functional>

#include "engine/scene/component.h"

namespace engine {

class MainThreadDispatcher : public Component {
 public:
  static void Enqueue(std::function<void()> action);
  static int PendingCount();
  // Drops every queued action (Player::ResetForTests).
  static void ClearQueue();

  FrameHooks hooks() const override { return FrameHooks::Frame; }
  void OnFrame() override;
};

}  // namespace engine
