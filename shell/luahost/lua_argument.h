#pragma once
// Any Lua value handed through C++ unchanged: the scripts' Util.CallMethod(module, func, arg)
// passes `arg` on as it came (a table, a userdata, a function, a number) and gives back the
// called function's first result the same way. The value is held by a registry reference of
// its machine, inert once that machine is closed. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include <lua.hpp>

#include "lua/reference.h"
#include "lua/stack_base.h"

namespace ZvFramework {

struct LuaArgument {
  std::shared_ptr<const lua::detail::Reference> value;  // null for nil
};

}  // namespace ZvFramework

template <>
struct lua::Stack<ZvFramework::LuaArgument> {
  static void push(lua_State* L, const ZvFramework::LuaArgument& argument) {
    if (argument.value) {
      argument.value->PushOnto(L);
    } else {
      lua_pushnil(L);
    }
  }
  static std::optional<ZvFramework::LuaArgument> get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return ZvFramework::LuaArgument{};
    return ZvFramework::LuaArgument{lua::detail::Reference::Create(L, idx)};
  }
  static bool check(lua_State*, int) { return true; }
  static std::string name(lua_State*) { return "value"; }
};
