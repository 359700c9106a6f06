/*
 * Keeps a Lua value reachable from C++ through a registry slot, which is released with the last
 * shared owner while the state is still current.
 */
#include "lua/reference.h"

namespace lua::detail {

std::shared_ptr<const Reference> Reference::Create(lua_State* L, int idx) {
  if (lua_isnoneornil(L, idx)) return nullptr;
  VmCore* core = VmCore::From(L);
  if (core == nullptr || core->L == nullptr) return nullptr;
  lua_pushvalue(L, idx);                           // [.. value]
  // luaL_ref pops the copy, so the caller's stack ends as it began.
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);  // [..]
  return std::make_shared<const Reference>(core->shared_from_this(), core->generation, ref);
}

Reference::~Reference() {
  if (IsValid()) luaL_unref(m_core->L, LUA_REGISTRYINDEX, m_ref);
}

lua_State* Reference::Push() const {
  if (!IsValid()) return nullptr;
  lua_State* L = m_core->L;
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);  // [.. value]
  return L;
}

bool Reference::PushOnto(lua_State* L) const {
  // A slot number means something only in the registry of its own state.
  if (!IsValid() || VmCore::From(L) != m_core.get()) {
    lua_pushnil(L);
    return false;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);  // [.. value]
  return true;
}

}  // namespace lua::detail
