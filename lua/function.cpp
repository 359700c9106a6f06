#include "lua/function.h"

#include <new>

namespace lua {

lua_State* Function::PushFunction(std::size_t nargs) const {
  if (!IsValid()) return nullptr;
  lua_State* L = m_ref->Push();  // [.. f]
  if (L != nullptr && !lua_checkstack(L, static_cast<int>(nargs) + 4)) {
    lua_pop(L, 1);
    return nullptr;
  }
  return L;
}

namespace detail {
namespace {

const char kFunctionBoxMetatableKey = 0;

int CollectFunctionBox(lua_State* L) {
  static_cast<FunctionBox*>(lua_touserdata(L, 1))->~FunctionBox();
  return 0;
}

}  // namespace

void PushFunctionBox(lua_State* L, std::unique_ptr<OverloadSet> set) {
  OverloadSet* raw = set.get();
  void* memory = lua_newuserdata(L, sizeof(FunctionBox));  // [.. box]
  new (memory) FunctionBox{std::move(set)};
  lua_pushlightuserdata(L, const_cast<char*>(&kFunctionBoxMetatableKey));
  lua_rawget(L, LUA_REGISTRYINDEX);  // [.. box mt|nil]
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);  // [.. box mt]
    lua_pushcfunction(L, &CollectFunctionBox);
    lua_setfield(L, -2, "__gc");
    lua_pushlightuserdata(L, const_cast<char*>(&kFunctionBoxMetatableKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  lua_setmetatable(L, -2);  // [.. box]
  // The dispatcher reads the set from upvalue 1; upvalue 2 keeps the box (and so the set) alive.
  lua_pushlightuserdata(L, raw);  // [.. box set]
  lua_insert(L, -2);              // [.. set box]
  lua_pushcclosure(L, &OverloadSet::Dispatch, 2);  // [.. function]
}

}  // namespace detail
}  // namespace lua
