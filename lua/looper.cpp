/*
 * Forwards engine ticks to three global Lua functions through one shared helper, which does
 * nothing unless the VM generation recorded by SetVm is still current.
 */
#include "lua/looper.h"

#include "engine/runtime/time.h"
#include "lua/error.h"
#include "lua/vm.h"

namespace lua {

void Looper::SetVm(Vm& vm) {
  m_core = vm.core();
  m_generation = vm.Generation();
}

void Looper::Stop() {
  m_core.reset();
  m_generation = 0;
}

void Looper::OnFrame() { CallEntry(kUpdate, 2, engine::Time::deltaTime(), engine::Time::unscaledDeltaTime()); }

void Looper::OnAfterFrame() { CallEntry(kLateUpdate, 0, 0.0, 0.0); }

void Looper::OnFixedStep() { CallEntry(kFixedUpdate, 1, engine::Time::fixedDeltaTime(), 0.0); }

// nargs selects how many of first and second reach Lua: 0 pushes neither, 1 only first. A global
// that is no function is popped again.
void Looper::CallEntry(const char* name, int nargs, double first, double second) {
  if (!IsRunning()) return;
  lua_State* L = m_core->L;
  // Raw: a script's strict-globals metatable must not raise outside a protected call.
  lua_pushstring(L, name);
  lua_rawget(L, LUA_GLOBALSINDEX);  // [.. f]
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    lua_pop(L, 1);
    return;
  }
  if (nargs >= 1) lua_pushnumber(L, first);
  if (nargs >= 2) lua_pushnumber(L, second);
  detail::ProtectedCall(m_core.get(), L, nargs, 0);  // [..]
}

}  // namespace lua
