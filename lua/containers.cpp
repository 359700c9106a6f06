/*
 * Turns a Lua number into a list index, giving -1 for strings, NaN, negatives, fractions and
 * values from size up.
 */
#include "lua/containers.h"

#include <cmath>

namespace lua::detail {

long long ListIndexOf(lua_State* L, int idx, std::size_t size) {
  if (lua_type(L, idx) != LUA_TNUMBER) return -1;
  const lua_Number n = lua_tonumber(L, idx);
  if (!(n >= 0) || n != std::floor(n) || n >= static_cast<lua_Number>(size)) return -1;
  return static_cast<long long>(n);
}

}  // namespace lua::detail
