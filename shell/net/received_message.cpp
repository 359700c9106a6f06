#include "net/received_message.h"

#include <cstring>

#include "lua/vm_core.h"

namespace ZvFramework::detail {

namespace {

// The registry key of a machine's copy: its reference, as a number.
char s_copyKey;

}  // namespace

int MetatableWithoutCollector(lua_State* L, const lua::detail::ClassInfo& cls) {
  // The last machine's copy is remembered by its generation; each machine keeps its own in its
  // registry, so going back and forth between machines makes no new ones. Main thread only, as
  // everything that touches Lua.
  static std::uint64_t s_generation = 0;
  static int s_ref = LUA_NOREF;
  const std::uint64_t generation = lua::detail::CurrentGeneration(L);
  if (generation == 0) return LUA_NOREF;
  if (generation == s_generation) return s_ref;
  lua_pushlightuserdata(L, &s_copyKey);
  lua_rawget(L, LUA_REGISTRYINDEX);  // [.. ref|nil]
  if (lua_type(L, -1) == LUA_TNUMBER) {
    s_ref = static_cast<int>(lua_tointeger(L, -1));
    s_generation = generation;
    lua_pop(L, 1);
    return s_ref;
  }
  lua_pop(L, 1);                                     // [..]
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
  lua_pushlightuserdata(L, &s_copyKey);
  lua_pushinteger(L, s_ref);
  lua_rawset(L, LUA_REGISTRYINDEX);
  s_generation = generation;
  return s_ref;
}

}  // namespace ZvFramework::detail
