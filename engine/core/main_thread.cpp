#include "engine/core/main_thread.h"

#include <atomic>

namespace engine {
namespace {

std::atomic<std::thread::id>& MainId() {
  static std::atomic<std::thread::id> id{std::this_thread::get_id()};
  return id;
}

// Pins the default to the thread that runs static initialisation, before any worker exists.
[[maybe_unused]] const bool g_mainThreadPinned = (MainId(), true);

}  // namespace

bool IsMainThread() { return std::this_thread::get_id() == MainId().load(); }

std::thread::id MainThreadId() { return MainId().load(); }

void MarkMainThread() { MainId().store(std::this_thread::get_id()); }

}  // namespace engine
