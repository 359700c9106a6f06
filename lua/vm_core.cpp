/*
 * Recovers a state's VmCore from its registry slot and hands out generations counting from 1, so
 * the initial 0 stays unused.
 */
#include "lua/vm_core.h"

#include <atomic>

namespace lua::detail {

VmCore* VmCore::From(lua_State* L) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, kCoreSlot);  // [.. core|nil]
  auto* core = static_cast<VmCore*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return core;
}

std::uint64_t NextGeneration() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

}  // namespace lua::detail
