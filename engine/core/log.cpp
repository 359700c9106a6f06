#include "engine/core/log.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/main_thread.h"

namespace engine {
namespace {

// One handler and the calls of it in progress. RemoveHandler marks it removed and waits until the
// calls on other threads have returned, so a handler never runs once its owner was told it is gone.
struct HandlerState {
  explicit HandlerState(LogHandler h) : handler(std::move(h)) {}
  const LogHandler handler;
  std::mutex mutex;
  std::condition_variable idle;
  int calls = 0;
  bool removed = false;
};

struct HandlerEntry {
  int id;
  bool threaded;
  std::shared_ptr<HandlerState> state;
};

struct HandlerList {
  std::mutex mutex;
  std::vector<HandlerEntry> entries;
  int nextId = 1;
};

HandlerList& Handlers() {
  static HandlerList list;
  return list;
}

// Depth of message delivery on this thread: 1 while handlers run for a message, 2 while they run
// for a message one of them logged.
thread_local int t_deliveryDepth = 0;
constexpr int kMaxDeliveryDepth = 2;

// The handlers running on this thread, innermost last: a handler that removes itself (or one
// that called it) must not wait for its own call.
thread_local std::vector<const HandlerState*> t_running;

int AddHandler(LogHandler handler, bool threaded) {
  if (!handler) return 0;
  auto& list = Handlers();
  std::lock_guard lock(list.mutex);
  int id = list.nextId++;
  list.entries.push_back({id, threaded, std::make_shared<HandlerState>(std::move(handler))});
  return id;
}

void Call(HandlerState& state, const std::string& message, const std::string& stackTrace, LogType type) {
  {
    std::lock_guard lock(state.mutex);
    if (state.removed) return;
    ++state.calls;
  }
  t_running.push_back(&state);
  try {
    state.handler(message, stackTrace, type);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[engine log] a log handler threw: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "[engine log] a log handler threw\n");
  }
  t_running.pop_back();
  std::lock_guard lock(state.mutex);
  if (--state.calls == 0) state.idle.notify_all();
}

// Marks `state` removed and waits for its calls on other threads to return.
void Retire(HandlerState& state) {
  const auto own = std::count(t_running.begin(), t_running.end(), &state);
  std::unique_lock lock(state.mutex);
  state.removed = true;
  state.idle.wait(lock, [&] { return state.calls <= own; });
}

}  // namespace

const char* Log::TypeName(LogType type) {
  switch (type) {
    case LogType::Error:
      return "Error";
    case LogType::Assert:
      return "Assert";
    case LogType::Warning:
      return "Warning";
    case LogType::Log:
      return "Log";
    case LogType::Exception:
      return "Exception";
  }
  return "Log";
}

void Log::Write(LogType type, std::string message, std::string stackTrace) {
  if (t_deliveryDepth >= kMaxDeliveryDepth) {
    std::fprintf(stderr, "[engine log, nested in a handler] %s: %s\n", TypeName(type), message.c_str());
    return;
  }
  std::vector<HandlerEntry> copy;
  {
    auto& list = Handlers();
    std::lock_guard lock(list.mutex);
    copy = list.entries;
  }
  if (copy.empty()) return;
  const bool onMain = IsMainThread();
  struct DepthGuard {
    DepthGuard() { ++t_deliveryDepth; }
    ~DepthGuard() { --t_deliveryDepth; }
  } guard;
  for (const auto& entry : copy) {
    if (!entry.threaded && !onMain) continue;
    Call(*entry.state, message, stackTrace, type);
  }
}

int Log::AddMainThreadHandler(LogHandler handler) { return AddHandler(std::move(handler), false); }

int Log::AddThreadedHandler(LogHandler handler) { return AddHandler(std::move(handler), true); }

void Log::RemoveHandler(int id) {
  std::shared_ptr<HandlerState> removed;
  {
    auto& list = Handlers();
    std::lock_guard lock(list.mutex);
    auto it =
        std::find_if(list.entries.begin(), list.entries.end(), [id](const HandlerEntry& e) { return e.id == id; });
    if (it == list.entries.end()) return;
    removed = std::move(it->state);
    list.entries.erase(it);
  }
  Retire(*removed);
}

void Log::RemoveAllHandlers() {
  std::vector<HandlerEntry> removed;
  {
    auto& list = Handlers();
    std::lock_guard lock(list.mutex);
    removed.swap(list.entries);
  }
  for (const auto& entry : removed) Retire(*entry.state);
}

}  // namespace engine
