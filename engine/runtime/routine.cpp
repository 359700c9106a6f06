/*
 * Runs coroutines as tasks, each stepped from one wait to the next. Start stores a task and runs
 * it at once; when a coroutine suspends on a wait, SetWait records its handle and the resume
 * condition in the task. Resume takes a phase, asks IsReady about the unfinished tasks and hands
 * the ready ones to Run. End destroys the coroutine frames but leaves the task in the table as
 * finished, and Sweep erases it once no Resume pass is under way.
 */
#include "engine/runtime/routine.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/runtime/routine_scheduler.h"
#include "engine/runtime/time.h"
#include "engine/scene/component.h"

namespace engine::detail {
namespace {

// Time values are sums of frame deltas; a wait of 0.4 s after four 0.1 s frames must not miss
// by the last bit of a double.
constexpr double kTimeSlack = 1e-9;

std::string ExceptionText(std::exception_ptr exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "unknown exception";
}

}  // namespace

void SetRoutineWait(RoutineTask* task, std::coroutine_handle<> handle, WaitKind kind, double seconds,
                    std::function<bool()> predicate) {
  task->scheduler->SetWait(*task, handle, kind, seconds, std::move(predicate));
}

void OnRoutineFinished(RoutineTask* task) { task->scheduler->OnFinished(*task); }

void OnRoutineException(RoutineTask* task, std::exception_ptr exception) {
  task->scheduler->OnException(*task, std::move(exception));
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  if (!routine.valid() || routine.done()) {
    Log::Error("Component::StartRoutine: the routine on " + owner.TypeName() +
               " is empty or already ran; pass a freshly created routine");
    return {};
  }
  auto task = std::make_unique<RoutineTask>();
  task->id = m_nextId++;
  task->scheduler = this;
  task->owner = Ref<Component>(&owner);
  task->ownerKey = &owner;
  task->root = std::move(routine);
  task->root.m_handle.promise().task = task.get();
  task->current = task->root.m_handle;
  RoutineTask& started = *task;
  m_tasks.emplace(started.id, std::move(task));
  ++owner.m_data.routineCount;
  Run(started);
  return {started.id};
}

void RoutineScheduler::Stop(RoutineHandle handle, const Component* owner) {
  auto it = m_tasks.find(handle.id);
  if (it == m_tasks.end()) return;
  RoutineTask& task = *it->second;
  if (task.finished || (owner != nullptr && task.ownerKey != owner)) return;
  if (task.running) {
    task.stopRequested = true;  // ended as soon as it suspends
  } else {
    End(task);
  }
}

void RoutineScheduler::StopAll(Component& owner) {
  // Pointers are collected first: End runs destructors of the routine's locals, which may start or
  // stop routines and so change the table or finish a later entry.
  std::vector<RoutineTask*> owned;
  for (auto& [id, task] : m_tasks) {
    if (!task->finished && task->ownerKey == &owner) owned.push_back(task.get());
  }
  for (RoutineTask* task : owned) {
    if (task->finished) continue;
    if (task->running) {
      task->stopRequested = true;
    } else {
      End(*task);
    }
  }
}

bool RoutineScheduler::IsRunning(RoutineHandle handle, const Component* owner) const {
  auto it = m_tasks.find(handle.id);
  if (it == m_tasks.end()) return false;
  const RoutineTask& task = *it->second;
  return !task.finished && !task.stopRequested && (owner == nullptr || task.ownerKey == owner);
}

int RoutineScheduler::RunningCount() const {
  int count = 0;
  for (const auto& [id, task] : m_tasks) count += task->finished ? 0 : 1;
  return count;
}

void RoutineScheduler::SetWait(RoutineTask& task, std::coroutine_handle<> handle, WaitKind kind, double seconds,
                               std::function<bool()> predicate) {
  task.current = handle;
  task.wait = kind;
  task.predicate = std::move(predicate);
  const int frame = Time::frameCount();
  // A wait set in frame 10 gets 11, so Seconds{0} or an Until predicate that is already true still
  // lets one frame pass.
  task.resumeFrame = frame + 1;
  switch (kind) {
    case WaitKind::Seconds:
      task.until = Time::time() + seconds;
      break;
    case WaitKind::RealSeconds:
      task.until = Time::unscaledTime() + seconds;
      break;
    case WaitKind::EndOfFrame:
      // Awaited in frame 10 before the end phase, this gives 10; within that phase it gives 11, so
      // a loop on EndOfFrame turns once per frame.
      task.resumeFrame = m_beforeEndOfFrame ? frame : frame + 1;
      break;
    case WaitKind::FixedStep:
      // OnFixedStep counts before it resumes: a routine resumed at count 5 that waits again gets 6
      // and stays suspended until the next call.
      task.resumeFixedStep = m_fixedSteps + 1;
      break;
    default:
      break;
  }
}

void RoutineScheduler::OnFinished(RoutineTask& task) { task.finished = true; }

void RoutineScheduler::OnException(RoutineTask& task, std::exception_ptr exception) {
  std::string where = "in a frame routine";
  if (Component* owner = task.owner.Get()) {
    where += " of " + owner->TypeName() + " on scene object '" + owner->GetName() + "'";
  }
  Log::Exception(ExceptionText(exception), where);
}

bool RoutineScheduler::IsReady(RoutineTask& task, RoutinePhase phase) {
  if (task.finished || task.stopRequested || task.running) return false;
  const int frame = Time::frameCount();
  switch (task.wait) {
    case WaitKind::NextFrame:
      return phase == RoutinePhase::Frame && frame >= task.resumeFrame;
    case WaitKind::Seconds:
      return phase == RoutinePhase::Frame && frame >= task.resumeFrame && Time::time() + kTimeSlack >= task.until;
    case WaitKind::RealSeconds:
      return phase == RoutinePhase::Frame && frame >= task.resumeFrame &&
             Time::unscaledTime() + kTimeSlack >= task.until;
    case WaitKind::EndOfFrame:
      return phase == RoutinePhase::EndOfFrame && frame >= task.resumeFrame;
    case WaitKind::FixedStep:
      return phase == RoutinePhase::FixedStep && m_fixedSteps >= task.resumeFixedStep;
    case WaitKind::Until:
    case WaitKind::Done: {
      const bool early = task.wait == WaitKind::Done && phase == RoutinePhase::BetweenFrames;
      // Done waits skip the frame test between frames: one set in frame 10 can resume before frame
      // 11 begins, while Until must see a Frame phase at 11 or later.
      if (!early && (phase != RoutinePhase::Frame || frame < task.resumeFrame)) return false;
      try {
        return !task.predicate || task.predicate();
      } catch (...) {
        // The exception does not reach the coroutine, so no try block in it can catch it; the
        // whole chain ends.
        OnException(task, std::current_exception());
        End(task);
        return false;
      }
    }
    case WaitKind::None:
      return false;
  }
  return false;
}

void RoutineScheduler::Run(RoutineTask& task) {
  std::coroutine_handle<> handle = std::exchange(task.current, {});
  if (!handle) return;
  // Cleared before resuming, since SetWait fills these fields again during resume(); clearing them
  // afterwards would lose the new wait.
  task.wait = WaitKind::None;
  task.predicate = nullptr;
  task.running = true;
  handle.resume();
  task.running = false;
  if (task.finished || task.stopRequested) End(task);
}

void RoutineScheduler::End(RoutineTask& task) {
  // A coroutine frame may be destroyed only while suspended, so a running task is just flagged and
  // Run ends it after resume() returns.
  if (task.root.valid() && task.running) {
    task.stopRequested = true;
    return;
  }
  // The root is moved out on the first full End, so a repeated call, even from a local's
  // destructor, does not lower the owner's count twice.
  const bool wasCounted = task.root.valid();
  task.finished = true;
  task.current = {};
  task.predicate = nullptr;
  // Destroying the outermost frame destroys the children it awaits along with it. Locals'
  // destructors may run engine code, hence the task is marked finished first.
  Routine root = std::move(task.root);
  root = Routine{};
  if (wasCounted) {
    if (Component* owner = task.owner.Get()) --owner->m_data.routineCount;
  }
}

void RoutineScheduler::Resume(RoutinePhase phase) {
  // A counter, not a flag, so that a nested Resume cannot let Sweep erase tasks the outer snapshot
  // still points to.
  ++m_iterating;
  std::vector<RoutineTask*> snapshot;
  snapshot.reserve(m_tasks.size());
  for (auto& [id, task] : m_tasks) {
    if (!task->finished) snapshot.push_back(task.get());
  }
  for (RoutineTask* task : snapshot) {
    // Tested just before running, so a task stopped by an earlier one in this pass is skipped;
    // routines started during the pass are not in the snapshot.
    if (IsReady(*task, phase)) Run(*task);
  }
  --m_iterating;
  Sweep();
}

void RoutineScheduler::OnFixedStep() {
  ++m_fixedSteps;
  Resume(RoutinePhase::FixedStep);
}

void RoutineScheduler::Sweep() {
  if (m_iterating > 0) return;
  std::erase_if(m_tasks, [](const auto& entry) { return entry.second->finished && !entry.second->running; });
}

void RoutineScheduler::Clear() {
  std::vector<RoutineTask*> all;
  for (auto& [id, task] : m_tasks) all.push_back(task.get());
  for (RoutineTask* task : all) {
    if (!task->finished) End(*task);
  }
  Sweep();
}

}  // namespace engine::detail
