#pragma once
// Internal: the Player's table of running frame routines. Each started routine is a task; a
// task resumes the innermost coroutine of its chain (the outermost routine awaiting a child
// awaiting a grandchild...) when that coroutine's wait is over.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "engine/core/ref.h"
#include "engine/runtime/routine.h"

namespace engine {
class Component;
}

namespace engine::detail {

// BetweenFrames: the frame loop was woken while it slept; only Done waits resume then.
enum class RoutinePhase { Frame, EndOfFrame, FixedStep, BetweenFrames };

struct RoutineTask {
  std::uint64_t id = 0;
  class RoutineScheduler* scheduler = nullptr;
  Ref<Component> owner;
  const Component* ownerKey = nullptr;  // identity only; never dereferenced
  Routine root;
  std::coroutine_handle<> current;
  WaitKind wait = WaitKind::None;
  int resumeFrame = 0;
  std::uint64_t resumeFixedStep = 0;
  double until = 0.0;
  std::function<bool()> predicate;
  bool running = false;
  bool finished = false;
  bool stopRequested = false;
};

class RoutineScheduler {
 public:
  RoutineHandle Start(Component& owner, Routine routine);
  // `owner`, when given, must own the routine (a component stops only its own routines).
  void Stop(RoutineHandle handle, const Component* owner = nullptr);
  void StopAll(Component& owner);
  bool IsRunning(RoutineHandle handle, const Component* owner = nullptr) const;
  int RunningCount() const;

  void Resume(RoutinePhase phase);
  // Called after each fixed step's hooks: counts the step, then resumes FixedStep waits.
  void OnFixedStep();
  // True from the start of a frame until its end-of-frame phase begins: an EndOfFrame wait set
  // then resumes in the same frame.
  void SetBeforeEndOfFrame(bool before) { m_beforeEndOfFrame = before; }
  // Ends every routine (their coroutine frames are destroyed).
  void Clear();

  void SetWait(RoutineTask& task, std::coroutine_handle<> handle, WaitKind kind, double seconds,
               std::function<bool()> predicate);
  void OnFinished(RoutineTask& task);
  void OnException(RoutineTask& task, std::exception_ptr exception);

 private:
  bool IsReady(RoutineTask& task, RoutinePhase phase);
  void Run(RoutineTask& task);
  void End(RoutineTask& task);
  void Sweep();

  std::map<std::uint64_t, std::unique_ptr<RoutineTask>> m_tasks;  // by id: start order
  std::uint64_t m_nextId = 1;
  std::uint64_t m_fixedSteps = 0;
  int m_iterating = 0;
  bool m_beforeEndOfFrame = false;
};

}  // namespace engine::detail
