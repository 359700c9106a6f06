#pragma once
// A task of the resource update: an object that is itself a frame routine. The subclass's
// DoTask builds the task's body as a routine and does no work while building it; the body
// hands its heavy work to worker jobs and polls their flags once per frame. Tasks are shared
// (std::shared_ptr) because the worker jobs hold them while they run.
//
//   auto task = std::make_shared<GetUpdateFilesTask>(url, zipPath, remoteVersionNum);
//   co_await task->Run();                 // inside a frame routine: waits for the task to end
//   if (task->isFinish() && !task->error) use(task->updateFiles);
//   // or start it on a component and let another routine poll it:
//   StartRoutine(task->Run());  ...  co_await task;   // a task is IsDone-pollable
//
// Run builds a fresh body each time it starts (what resetting the task means here); run a task
// once at a time. isFinish turns true when the body has ended, normally or by an exception (the
// exception then goes on to the routine awaiting Run, as any child routine's would). A body
// stopped from outside (its component destroyed) leaves isFinish false. Main thread only.

#include <memory>

#include "engine/runtime/routine.h"

namespace ZvFramework {

class BaseEnumerator : public std::enable_shared_from_this<BaseEnumerator> {
 public:
  virtual ~BaseEnumerator() = default;
  BaseEnumerator(const BaseEnumerator&) = delete;
  BaseEnumerator& operator=(const BaseEnumerator&) = delete;

  // The task as a frame routine. While it runs it keeps the task alive (when the task is
  // owned by a shared_ptr, as it should be).
  engine::Routine Run();

  bool isFinish() const { return m_finished; }
  bool IsDone() const { return m_finished; }
  bool isRunning() const { return m_running; }

 protected:
  BaseEnumerator() = default;
  // Builds the body; called when Run starts. Must not do the task's work itself.
  virtual engine::Routine DoTask() = 0;

  // This task as its own type, for the worker jobs to hold. Throws std::bad_weak_ptr when the
  // task is not owned by a shared_ptr.
  template <class T>
  std::shared_ptr<T> SharedAs() {
    return std::static_pointer_cast<T>(shared_from_this());
  }

 private:
  bool m_finished = false;
  bool m_running = false;
};

}  // namespace ZvFramework
