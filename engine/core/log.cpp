#include "engine/core/log.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/main_thread.h"

namespace engine {
namespace {

struct HandlerEntry {
  int id;
  bool threaded;
  std::shared_ptr<const LogHandler> handler;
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

int AddHandler(LogHandler handler, bool threaded) {
  if (!handler) return 0;
  auto& list = Handlers();
  std::lock_guard lock(list.mutex);
  int id = list.nextId++;
  list.entries.push_back({id, threaded, std::make_shared<const LogHandler>(std::move(handler))});
  return id;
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
    try {
      (*entry.handler)(message, stackTrace, type);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[engine log] a log handler threw: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "[engine log] a log handler threw\n");
    }
  }
}

int Log::AddMainThreadHandler(LogHandler handler) { return AddHandler(std::move(handler), false); }

int Log::AddThreadedHandler(LogHandler handler) { return AddHandler(std::move(handler), true); }

void Log::RemoveHandler(int id) {
  auto& list = Handlers();
  std::lock_guard lock(list.mutex);
  std::erase_if(list.entries, [id](const HandlerEntry& e) { return e.id == id; });
}

void Log::RemoveAllHandlers() {
  auto& list = Handlers();
  std::lock_guard lock(list.mutex);
  list.entries.clear();
}

}  // namespace engine
