#include "lua/function.h"

#include <new>

#include "lua/userdata_tag.h"

namespace lua {

int Function::PushHandlerAndFunction(std::size_t nargs) const {
  if (!IsValid()) return 0;
  detail::VmCore* core = m_ref->core();
  lua_State* L = core->L;
  if (!lua_checkstack(L, static_cast<int>(nargs) + 5)) return 0;
  detail::PushMessageHandler(core, L);  // [.. handler]
  const int handler = lua_gettop(L);
  m_ref->Push();  // [.. handler f]
  return handler;
}

namespace detail {
namespace {

int CollectFunctionBox(lua_State* L) {
  static_cast<FunctionBox*>(lua_touserdata(L, 1))->~FunctionBox();
  return 0;
}

void BuildFunctionBoxMetatable(lua_State* L) {
  lua_pushcfunction(L, &CollectFunctionBox);  // [.. mt gc]
  lua_setfield(L, -2, "__gc");                // [.. mt]
}

}  // namespace

void PushFunctionBox(lua_State* L, std::unique_ptr<OverloadSet> set) {
  OverloadSet* raw = set.get();
  void* memory = lua_newuserdata(L, sizeof(FunctionBox));  // [.. box]
  new (memory) FunctionBox{std::move(set)};
  PushTaggedMetatable(L, TypeKey<FunctionBox>(), &BuildFunctionBoxMetatable);  // [.. box mt]
  lua_setmetatable(L, -2);                                                     // [.. box]
  // The dispatcher reads the set from upvalue 1; upvalue 2 keeps the box (and so the set) alive.
  lua_pushlightuserdata(L, raw);                   // [.. box set]
  lua_insert(L, -2);                               // [.. set box]
  lua_pushcclosure(L, &OverloadSet::Dispatch, 2);  // [.. function]
}

}  // namespace detail
}  // namespace lua
