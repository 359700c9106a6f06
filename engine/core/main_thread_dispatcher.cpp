#include "engine/core/main_thread_dispatcher.h"

#include <deque>
#include <exception>
#include <mutex>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"

namespace engine {
namespace {

struct ActionQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> actions;
};

ActionQueue& Queue() {
  static ActionQueue queue;
  return queue;
}

}  // namespace

void MainThreadDispatcher::Enqueue(std::function<void()> action) {
  if (!action) return;
  {
    std::lock_guard lock(Queue().mutex);
    Queue().actions.push_back(std::move(action));
  }
  WakeMainThread();
}

int MainThreadDispatcher::PendingCount() {
  std::lock_guard lock(Queue().mutex);
  return static_cast<int>(Queue().actions.size());
}

void MainThreadDispatcher::ClearQueue() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(Queue().mutex);
    dropped.swap(Queue().actions);
  }
}

void MainThreadDispatcher::OnFrame() { RunBatch(); }

void MainThreadDispatcher::RunQueued() {
  if (s_live > 0) RunBatch();
}

void MainThreadDispatcher::RunBatch() {
  // Take the whole batch under the lock and run it outside, so actions may enqueue more (for
  // the next frame) and other threads are never blocked by a slow action.
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(Queue().mutex);
    batch.swap(Queue().actions);
  }
  for (auto& action : batch) {
    try {
      action();
    } catch (const std::exception& e) {
      Log::Exception(e.what(), "in an action run by the main-thread dispatcher");
    } catch (...) {
      Log::Exception("unknown exception", "in an action run by the main-thread dispatcher");
    }
  }
}

}  // namespace engine
