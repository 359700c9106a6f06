#pragma once
// Stack conversions of every type the glue knows (see stack_base.h for the contract).
//
//   bool                     boolean (nil reads as false; only a boolean checks)
//   integers, enums          number, truncated toward zero (numeric strings read too)
//   float, double            number
//   std::string              string; a number reads as its text; nil reads as ""
//   std::string_view,
//   const char*              string, pointing into the Lua string (valid while it is on the stack)
//   std::optional<T>         nil or T
//   std::vector<uint8_t>     Bytes userdata (bytes.h); a Lua string reads as bytes too
//   lua::ByteString          a plain Lua string ("Lua byte string")
//   std::vector<T>,
//   std::map<K, V>           List / Map userdata (containers.h); Lua tables read too
//   lua::Function, lua::Table, lua::Value, std::function<R(A...)>   function.h, table.h, value.h
//   T* (engine object)       borrowed userdata, liveness checked on every access (userdata.h)
//   std::shared_ptr<T>       userdata owning a shared pointer
//   other classes            userdata owning a copy
// "No value" (an index above the top: an argument left out) is not nil. A boolean, string or
// const char* reads nil as false, "" or null, but no value not at all, so a required parameter
// left out is a bad argument ("got no value"), as in lauxlib; std::optional<T> reads both.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <lua.hpp>

#include "lua/stack_base.h"
#include "lua/userdata.h"

namespace lua {

namespace detail {
// A Lua number as an integer: truncated toward zero, NaN as 0, clamped to the int64 range, then
// narrowed the way C++ narrows (two's complement).
template <class I>
I NumberToInteger(lua_Number n) {
  if (std::isnan(n)) return I{0};
  constexpr auto lo = static_cast<lua_Number>(std::numeric_limits<std::int64_t>::min());
  constexpr auto hi = static_cast<lua_Number>(std::numeric_limits<std::int64_t>::max());
  if (n <= lo) return static_cast<I>(std::numeric_limits<std::int64_t>::min());
  if (n >= hi) return static_cast<I>(std::numeric_limits<std::int64_t>::max());
  return static_cast<I>(static_cast<std::int64_t>(n));
}
}  // namespace detail

template <>
struct Stack<bool> {
  static void push(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
  static std::optional<bool> get(lua_State* L, int idx) {
    const int type = lua_type(L, idx);
    if (type == LUA_TBOOLEAN) return lua_toboolean(L, idx) != 0;
    if (type == LUA_TNIL) return false;
    return std::nullopt;
  }
  static bool check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
  static std::string name(lua_State*) { return "boolean"; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
  static std::optional<T> get(lua_State* L, int idx) {
    if (!lua_isnumber(L, idx)) return std::nullopt;
    return detail::NumberToInteger<T>(lua_tonumber(L, idx));
  }
  static bool check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
  static std::string name(lua_State*) { return "number"; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
  static std::optional<T> get(lua_State* L, int idx) {
    if (!lua_isnumber(L, idx)) return std::nullopt;
    return static_cast<T>(lua_tonumber(L, idx));
  }
  static bool check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
  static std::string name(lua_State*) { return "number"; }
};

// Enumerations cross as their integer values.
template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
  using Underlying = std::underlying_type_t<T>;
  static void push(lua_State* L, T value) {
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<Underlying>(value)));
  }
  static std::optional<T> get(lua_State* L, int idx) {
    if (!lua_isnumber(L, idx)) return std::nullopt;
    return static_cast<T>(detail::NumberToInteger<Underlying>(lua_tonumber(L, idx)));
  }
  static bool check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
  static std::string name(lua_State*) { return "number"; }
};

template <>
struct Stack<std::string> {
  static void push(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
  static std::optional<std::string> get(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
      case LUA_TSTRING: {
        size_t size = 0;
        const char* data = lua_tolstring(L, idx, &size);
        return std::string(data, size);
      }
      case LUA_TNUMBER: {
        lua_pushvalue(L, idx);  // convert a copy, so the slot itself stays a number
        size_t size = 0;
        const char* data = lua_tolstring(L, -1, &size);
        std::string text(data, size);
        lua_pop(L, 1);
        return text;
      }
      case LUA_TNIL:
        return std::string();
      default:
        return std::nullopt;
    }
  }
  static bool check(lua_State* L, int idx) {
    const int type = lua_type(L, idx);
    return type == LUA_TSTRING || type == LUA_TNIL;
  }
  static std::string name(lua_State*) { return "string"; }
};

template <>
struct Stack<std::string_view> {
  static void push(lua_State* L, std::string_view value) { lua_pushlstring(L, value.data(), value.size()); }
  static std::optional<std::string_view> get(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TSTRING) return std::nullopt;
    size_t size = 0;
    const char* data = lua_tolstring(L, idx, &size);
    return std::string_view(data, size);
  }
  static bool check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
  static std::string name(lua_State*) { return "string"; }
};

template <>
struct Stack<const char*> {
  static void push(lua_State* L, const char* value) {
    if (value == nullptr) {
      lua_pushnil(L);
    } else {
      lua_pushstring(L, value);
    }
  }
  static std::optional<const char*> get(lua_State* L, int idx) {
    const int type = lua_type(L, idx);
    if (type == LUA_TNIL) return static_cast<const char*>(nullptr);
    if (type != LUA_TSTRING) return std::nullopt;
    return lua_tostring(L, idx);
  }
  static bool check(lua_State* L, int idx) {
    const int type = lua_type(L, idx);
    return type == LUA_TSTRING || type == LUA_TNIL;
  }
  static std::string name(lua_State*) { return "string"; }
};

template <class T>
struct Stack<std::optional<T>> {
  static void push(lua_State* L, const std::optional<T>& value) {
    if (value) {
      Stack<T>::push(L, *value);
    } else {
      lua_pushnil(L);
    }
  }
  static std::optional<std::optional<T>> get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::optional<std::optional<T>>(std::in_place);  // nil: an empty value
    auto value = Stack<T>::get(L, idx);
    if (!value) return std::nullopt;
    return std::optional<T>(std::move(*value));
  }
  static bool check(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Stack<T>::check(L, idx); }
  static std::string name(lua_State* L) { return Stack<T>::name(L) + "?"; }
};

// Pushes any value with its Stack (the call glue's and the handles' way to push arguments).
template <class T>
void Push(lua_State* L, const T& value) {
  Stack<std::remove_cv_t<T>>::push(L, value);
}
inline void Push(lua_State* L, const char* value) { Stack<const char*>::push(L, value); }

}  // namespace lua

#include "lua/bytes.h"
#include "lua/containers.h"
