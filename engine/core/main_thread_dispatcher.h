#pragma once
// Runs actions on the main thread. Any thread may Enqueue; the live dispatcher component runs
// the queued actions in its per-frame hook, in queue order, and the frame loop runs them as soon
// as they are queued while it sleeps between frames (Enqueue wakes it). An action that throws is
// logged at the exception level and the rest still run. Actions queued while no dispatcher
// exists wait for one. Actions queued by an action run in the next batch.

#include <functional>

#include "engine/scene/component.h"

namespace engine {

class MainThreadDispatcher : public Component {
 public:
  static void Enqueue(std::function<void()> action);
  static int PendingCount();
  // Drops every queued action (Player::ResetForTests).
  static void ClearQueue();

  // Runs what is queued now if a dispatcher exists (the frame loop between frames).
  static void RunQueued();

  FrameHooks hooks() const override { return FrameHooks::Frame; }
  void OnCreate() override { ++s_live; }
  void OnDestroy() override { --s_live; }
  void OnFrame() override;

 private:
  static void RunBatch();
  static inline int s_live = 0;  // main thread only
};

}  // namespace engine
