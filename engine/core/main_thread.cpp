/*
 * Keeps the main thread's id and a one-flag wake signal that lets other threads cut its sleep
 * short.
 */
#include "engine/core/main_thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace engine {
namespace {

std::atomic<std::thread::id>& MainId() {
  static std::atomic<std::thread::id> id{std::this_thread::get_id()};
  return id;
}

struct WakeSignal {
  std::mutex mutex;
  std::condition_variable changed;
  bool pending = false;
};

WakeSignal& Signal() {
  static WakeSignal signal;
  return signal;
}

// Pins the default to the thread that runs static initialisation, before any worker exists.
[[maybe_unused]] const bool g_mainThreadPinned = (MainId(), true);

}  // namespace

bool IsMainThread() { return std::this_thread::get_id() == MainId().load(); }

std::thread::id MainThreadId() { return MainId().load(); }

void MarkMainThread() { MainId().store(std::this_thread::get_id()); }

void WakeMainThread() {
  WakeSignal& signal = Signal();
  {
    std::lock_guard lock(signal.mutex);
    // Setting the flag under the mutex keeps a wake that comes before the sleep from being lost.
    signal.pending = true;
  }
  signal.changed.notify_one();
}

bool SleepUntilWoken(std::chrono::steady_clock::time_point deadline) {
  WakeSignal& signal = Signal();
  std::unique_lock lock(signal.mutex);
  const bool woken = signal.changed.wait_until(lock, deadline, [&signal] { return signal.pending; });
  // Cleared under the same lock, so several wakes before one sleep count as one and the next sleep
  // starts fresh.
  signal.pending = false;
  return woken;
}

}  // namespace engine
