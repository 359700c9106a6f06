#include "net/received_message.h"

#include <cstring>

#include "lua/vm_core.h"

namespace ZvFramework::detail {

int MetatableWithoutCollector(lua_State* L, const lua::detail::ClassInfo& cls) {
  // One copy per machine; main thread only, as everything that touches Lua.
  static std::uint64_t s_generation = 0;
  static int s_ref = LUA_NOREF;
  const std::uint64_t generation = lua::detail::CurrentGeneration(L);
  if (generation == 0) return LUA_NOREF;
  if (generation == s_generation) return s_ref;
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);  // [.. mt]
  lua_newtable(L);                                   // [.. mt copy]
  lua_pushnil(L);                                    // [.. mt copy nil]
  while (lua_next(L, -3) != 0) {                     // [.. mt copy key value]
    const bool collector = lua_type(L, -2) == LUA_TSTRING && std::strcmp(lua_tostring(L, -2), "__gc") == 0;
    if (collector) {
      lua_pop(L, 1);  // [.. mt copy key]
      continue;
    }
    lua_pushvalue(L, -2);  // [.. mt copy key value key]
    lua_insert(L, -2);     // [.. mt copy key key value]
    lua_rawset(L, -4);     // [.. mt copy key]
  }
  s_ref = luaL_ref(L, LUA_REGISTRYINDEX);  // [.. mt]
  lua_pop(L, 1);                           // [..]
  s_generation = generation;
  return s_ref;
}

}  // namespace ZvFramework::detail
