#include "lua/userdata_tag.h"

namespace lua::detail {

void* TestUserdata(lua_State* L, int idx, const void* tag) {
  // Light userdata share one metatable per state: only full userdata may be ours.
  if (lua_type(L, idx) != LUA_TUSERDATA || !lua_getmetatable(L, idx)) return nullptr;  // [.. mt]
  lua_rawgeti(L, -1, kUserdataTagSlot);                                                // [.. mt tag]
  const bool ours = lua_touserdata(L, -1) == tag;
  lua_pop(L, 2);  // [..]
  return ours ? lua_touserdata(L, idx) : nullptr;
}

void SetUserdataTag(lua_State* L, const void* tag) {
  lua_pushlightuserdata(L, const_cast<void*>(tag));  // [.. mt tag]
  lua_rawseti(L, -2, kUserdataTagSlot);              // [.. mt]
}

void PushTaggedMetatable(lua_State* L, const void* tag, void (*build)(lua_State*)) {
  lua_pushlightuserdata(L, const_cast<void*>(tag));
  lua_rawget(L, LUA_REGISTRYINDEX);  // [.. mt|nil]
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);  // [.. mt]
  build(L);
  SetUserdataTag(L, tag);
  lua_pushlightuserdata(L, const_cast<void*>(tag));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);  // [.. mt]
}

}  // namespace lua::detail
