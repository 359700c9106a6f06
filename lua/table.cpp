/*
 * Reads a table through its registry reference: each method pushes the table, reads it without
 * metamethods and pops whatever it pushed.
 */
#include "lua/table.h"

namespace lua {

Function Table::GetFunction(const std::string& name) const {
  lua_State* L = m_ref ? m_ref->Push() : nullptr;  // [.. t]
  if (L == nullptr) return Function();
  lua_pushlstring(L, name.data(), name.size());
  lua_rawget(L, -2);  // [.. t f]
  Function function;
  // A callable table with __call is not LUA_TFUNCTION, so it gives a null handle.
  if (lua_type(L, -1) == LUA_TFUNCTION) function = Function(detail::Reference::Create(L, -1));
  lua_pop(L, 2);
  return function;
}

int Table::Length() const {
  lua_State* L = m_ref ? m_ref->Push() : nullptr;  // [.. t]
  if (L == nullptr) return 0;
  const int length = static_cast<int>(lua_objlen(L, -1));
  lua_pop(L, 1);
  return length;
}

}  // namespace lua
