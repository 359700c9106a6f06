#include "lua/waits.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lua/vm_core.h"

namespace lua::detail {
namespace {

// Owns the registry reference that keeps a waiting coroutine alive, for as long as the wait
// routine's frame lives: a routine that ends any way (resumed, stopped, its host destroyed)
// releases it, and never touches a closed state. It speaks for one wait of the coroutine (its
// ticket), never for a later one: while the coroutine runs it may wait again, and a script may
// resume it by hand and have it wait again before this routine's time comes.
class ThreadAnchor {
 public:
  ThreadAnchor(std::shared_ptr<VmCore> core, std::uint64_t generation, int ref, const void* key, std::uint64_t ticket)
      : m_core(std::move(core)), m_generation(generation), m_ref(ref), m_key(key), m_ticket(ticket) {}
  ~ThreadAnchor() { Release(); }
  ThreadAnchor(const ThreadAnchor&) = delete;
  ThreadAnchor& operator=(const ThreadAnchor&) = delete;

  void Resume() {
    if (!m_core->IsCurrent(m_generation)) return;
    lua_State* L = m_core->L;
    // Only the coroutine's pending wait resumes it; forgetting it first leaves the key free for
    // the wait the coroutine may start while it runs.
    if (m_core->waits == nullptr || !m_core->waits->Forget(m_key, m_ticket)) {
      Release();
      return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);  // [.. co]
    lua_State* co = lua_tothread(L, -1);
    lua_pop(L, 1);  // [..]
    if (co == nullptr || lua_status(co) != LUA_YIELD) {
      Release();
      return;
    }
    ++m_core->callDepth;
    const int status = lua_resume(co, 0);
    --m_core->callDepth;
    if (m_core->IsCurrent(m_generation)) {
      if (status != 0 && status != LUA_YIELD) {
        ReportCoroutineError(L, co);
      } else if (status == 0) {
        lua_settop(co, 0);
      }
    }
    Release();
  }

 private:
  void Release() {
    if (m_ref == LUA_NOREF) return;
    if (m_core->IsCurrent(m_generation)) {
      luaL_unref(m_core->L, LUA_REGISTRYINDEX, m_ref);
      if (m_core->waits != nullptr) m_core->waits->Forget(m_key, m_ticket);
    }
    m_ref = LUA_NOREF;
  }

  std::shared_ptr<VmCore> m_core;
  std::uint64_t m_generation;
  int m_ref;
  const void* m_key;
  std::uint64_t m_ticket;
};

engine::Routine WaitRoutine(std::shared_ptr<VmCore> core, std::uint64_t generation, int ref, const void* key,
                            std::uint64_t ticket, WaitScheduler::Kind kind, double amount) {
  ThreadAnchor anchor(std::move(core), generation, ref, key, ticket);
  switch (kind) {
    case WaitScheduler::Kind::Seconds:
      co_await engine::Seconds{amount};
      break;
    case WaitScheduler::Kind::Frames:
      for (int i = 0; i < static_cast<int>(amount); ++i) co_await engine::NextFrame{};
      break;
    case WaitScheduler::Kind::FixedStep:
      co_await engine::FixedStep{};
      break;
    case WaitScheduler::Kind::EndOfFrame:
      co_await engine::EndOfFrame{};
      break;
  }
  anchor.Resume();
}

const char* WaitName(WaitScheduler::Kind kind) {
  switch (kind) {
    case WaitScheduler::Kind::Seconds:
      return "coroutine.wait";
    case WaitScheduler::Kind::Frames:
      return "coroutine.step";
    case WaitScheduler::Kind::FixedStep:
      return "coroutine.waitforfixedupdate";
    case WaitScheduler::Kind::EndOfFrame:
      return "coroutine.waitforendofframe";
  }
  return "coroutine wait";
}

}  // namespace

void WaitScheduler::Install(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");  // [coroutine]
  const luaL_Reg functions[] = {{"wait", &Wait},
                                {"step", &Step},
                                {"waitforfixedupdate", &WaitForFixedUpdate},
                                {"waitforendofframe", &WaitForEndOfFrame},
                                {"start", &Start},
                                {"stop", &Stop},
                                {nullptr, nullptr}};
  for (const luaL_Reg* f = functions; f->name != nullptr; ++f) {
    lua_pushcfunction(L, f->func);
    lua_setfield(L, -2, f->name);
  }
  lua_pop(L, 1);  // []
}

void WaitScheduler::StopAll() {
  // Stopping a routine destroys its frame, whose anchor then forgets its entry: work on a copy.
  std::vector<engine::RoutineHandle> handles;
  for (const auto& [key, pending] : m_waiting) handles.push_back(pending.routine);
  m_waiting.clear();
  engine::Component* host = m_host.Get();
  if (host == nullptr) return;
  for (engine::RoutineHandle handle : handles) host->StopRoutine(handle);
}

int WaitScheduler::Schedule(lua_State* L, Kind kind, double amount, CallError& error) {
  VmCore* core = VmCore::From(L);
  if (core == nullptr || core->waits == nullptr) {
    return MessageError(L, error, std::string(WaitName(kind)) + ": this state has no wait scheduler");
  }
  WaitScheduler& self = *core->waits;
  const bool isMain = lua_pushthread(L) != 0;  // [.. co]
  lua_pop(L, 1);
  if (isMain) {
    return MessageError(
        L, error,
        std::string(WaitName(kind)) + " must be called from inside a coroutine (start one with coroutine.start)");
  }
  engine::Component* host = self.m_host.Get();
  if (host == nullptr) {
    return MessageError(
        L, error, std::string(WaitName(kind)) + ": the VM has no live wait host; give it one with Vm::SetWaitHost");
  }
  lua_pushthread(L);
  const void* key = lua_topointer(L, -1);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);  // [..]
  const std::uint64_t ticket = ++self.m_lastTicket;
  engine::RoutineHandle handle =
      host->StartRoutine(WaitRoutine(core->shared_from_this(), core->generation, ref, key, ticket, kind, amount));
  if (!handle) {
    // The routine never ran, so no anchor owns the reference.
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    return MessageError(
        L, error, std::string(WaitName(kind)) + ": the wait host is not active; waits need an active scene object");
  }
  self.m_waiting[key] = Pending{handle, ticket};
  return 0;
}

int WaitScheduler::Suspend(lua_State* L, Kind kind, double amount) {
  CallError error;
  if (Schedule(L, kind, amount, error) < 0) return RaiseCallError(L, error);
  return lua_yield(L, 0);
}

int WaitScheduler::Wait(lua_State* L) {
  const lua_Number seconds = luaL_checknumber(L, 1);
  return Suspend(L, Kind::Seconds, std::isfinite(seconds) && seconds > 0 ? seconds : 0.0);
}

int WaitScheduler::Step(lua_State* L) {
  const lua_Number frames = luaL_optnumber(L, 1, 1);
  return Suspend(L, Kind::Frames, frames >= 1 && frames < 1e9 ? std::floor(frames) : 1.0);
}

int WaitScheduler::WaitForFixedUpdate(lua_State* L) { return Suspend(L, Kind::FixedStep, 0.0); }

int WaitScheduler::WaitForEndOfFrame(lua_State* L) { return Suspend(L, Kind::EndOfFrame, 0.0); }

int WaitScheduler::Start(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  const int nargs = lua_gettop(L) - 1;
  lua_State* co = lua_newthread(L);  // [f args... co]
  lua_insert(L, 1);                  // [co f args...]
  lua_xmove(L, co, nargs + 1);       // [co]; co: [f args...]
  const int status = lua_resume(co, nargs);
  if (status != 0 && status != LUA_YIELD) {
    ReportCoroutineError(L, co);
  } else if (status == 0) {
    lua_settop(co, 0);
  }
  return 1;
}

int WaitScheduler::Stop(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTHREAD);
  VmCore* core = VmCore::From(L);
  if (core == nullptr || core->waits == nullptr) return 0;
  WaitScheduler& self = *core->waits;
  auto it = self.m_waiting.find(lua_topointer(L, 1));
  if (it == self.m_waiting.end()) return 0;
  const engine::RoutineHandle handle = it->second.routine;
  self.m_waiting.erase(it);
  if (engine::Component* host = self.m_host.Get()) host->StopRoutine(handle);
  return 0;
}

bool WaitScheduler::Forget(const void* coroutine, std::uint64_t ticket) {
  auto it = m_waiting.find(coroutine);
  if (it == m_waiting.end() || it->second.ticket != ticket) return false;
  m_waiting.erase(it);
  return true;
}

void ReportCoroutineError(lua_State* L, lua_State* co) {
  const char* message = lua_tostring(co, -1);
  luaL_traceback(L, co, message != nullptr ? message : "(error object is not a string)", 0);  // [.. text]
  std::string text = lua_tostring(L, -1);
  lua_pop(L, 1);
  lua_settop(co, 0);
  ReportError(text);
}

}  // namespace lua::detail
