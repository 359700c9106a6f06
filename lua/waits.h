#pragma once
// Lua-side waits. Scripts call these from inside a Lua coroutine; each suspends the coroutine
// and a frame routine on the VM's wait host (Vm::SetWaitHost) resumes it:
//   coroutine.wait(seconds)          after `seconds` of scaled time (at least one frame)
//   coroutine.step([frames])         after `frames` frames (default 1), after the per-frame hooks
//   coroutine.waitforfixedupdate()   after the next fixed step
//   coroutine.waitforendofframe()    at the end of the frame
//   coroutine.start(f, ...)          creates a coroutine and runs it at once up to its first
//                                    wait; returns it (an error in it is logged)
//   coroutine.stop(co)               cancels the pending wait of `co`; it is not resumed
// Called outside a coroutine, or with no live, active host, a wait raises a Lua error.
// A destroyed host stops the waits: their coroutines are released and never resumed. A closed
// VM is never resumed either. An error inside a resumed coroutine is logged with its traceback.

#include <cstdint>
#include <map>

#include <lua.hpp>

#include "engine/core/ref.h"
#include "engine/runtime/routine.h"
#include "engine/scene/component.h"
#include "lua/error.h"

namespace lua::detail {

struct VmCore;

class WaitScheduler {
 public:
  enum class Kind { Seconds, Frames, FixedStep, EndOfFrame };

  // Adds the wait functions to the coroutine table of the state.
  static void Install(lua_State* L);

  void SetHost(engine::Component* host) { m_host = engine::Ref<engine::Component>(host); }
  // Stops every pending wait (their coroutines are released).
  void StopAll();
  // The coroutine (by lua_topointer) no longer waits, if `ticket` is still its pending wait;
  // false when it is not (the wait was stopped, or the coroutine has waited again since).
  bool Forget(const void* coroutine, std::uint64_t ticket);
  int PendingCount() const { return static_cast<int>(m_waiting.size()); }

 private:
  static int Wait(lua_State* L);
  static int Step(lua_State* L);
  static int WaitForFixedUpdate(lua_State* L);
  static int WaitForEndOfFrame(lua_State* L);
  static int Start(lua_State* L);
  static int Stop(lua_State* L);
  static int Suspend(lua_State* L, Kind kind, double amount);
  static int Schedule(lua_State* L, Kind kind, double amount, CallError& error);

  // The pending wait of a coroutine. A coroutine has at most one; the ticket tells it from the
  // coroutine's earlier waits, whose routines may still be alive.
  struct Pending {
    engine::RoutineHandle routine;
    std::uint64_t ticket = 0;
  };

  engine::Ref<engine::Component> m_host;
  std::map<const void*, Pending> m_waiting;
  std::uint64_t m_lastTicket = 0;
};

// Logs the error at the top of coroutine `co` with its traceback (pushed onto L and popped).
void ReportCoroutineError(lua_State* L, lua_State* co);

}  // namespace lua::detail
