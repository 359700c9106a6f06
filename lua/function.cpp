#include "lua/function.h"

#include <new>

#include "lua/userdata_tag.h"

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
