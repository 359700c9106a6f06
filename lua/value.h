#pragma once
// lua::Value: any Lua value on the C++ side, for calls whose results are not known in advance
// (Function::CallMulti) and for parameters that take anything.
//   nil, boolean, number, string, table (a Table handle), function (a Function handle),
//   userdata (its address and, for an engine object, a Ref to it)
// Threads and other values read as userdata with their address only.

#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <lua.hpp>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "lua/function.h"
#include "lua/table.h"

namespace lua {

class Value {
 public:
  enum class Type { Nil, Boolean, Number, String, Table, Function, Userdata };
  struct Userdata {
    const void* address = nullptr;
    engine::Ref<engine::Object> object;  // set for engine objects
    bool light = false;                  // a light userdata (a bare pointer)
  };

  Value() = default;
  Value(bool value) : m_value(value) {}
  template <class N>
  requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>) Value(N value) : m_value(static_cast<double>(value)) {}
  Value(std::string value) : m_value(std::move(value)) {}
  Value(const char* value) : m_value(std::string(value)) {}
  Value(lua::Table value) : m_value(std::move(value)) {}
  Value(lua::Function value) : m_value(std::move(value)) {}
  Value(Userdata value) : m_value(std::move(value)) {}

  Type type() const { return static_cast<Type>(m_value.index()); }
  bool IsNil() const { return type() == Type::Nil; }

  // The value when it is of that kind, else null.
  const bool* AsBoolean() const { return std::get_if<bool>(&m_value); }
  const double* AsNumber() const { return std::get_if<double>(&m_value); }
  const std::string* AsString() const { return std::get_if<std::string>(&m_value); }
  const lua::Table* AsTable() const { return std::get_if<lua::Table>(&m_value); }
  const lua::Function* AsFunction() const { return std::get_if<lua::Function>(&m_value); }
  const Userdata* AsUserdata() const { return std::get_if<Userdata>(&m_value); }

 private:
  // The order follows Type.
  std::variant<std::monostate, bool, double, std::string, lua::Table, lua::Function, Userdata> m_value;
};

template <>
struct Stack<Value> {
  static void push(lua_State* L, const Value& value);
  static std::optional<Value> get(lua_State* L, int idx);
  static bool check(lua_State*, int) { return true; }
  static std::string name(lua_State*) { return "value"; }
};

template <class... Args>
std::optional<std::vector<Value>> Function::CallMulti(const Args&... args) const {
  const int handler = PushHandlerAndFunction(sizeof...(Args));  // [.. handler f]
  if (handler == 0) return std::nullopt;
  lua_State* L = m_ref->core()->L;
  (Push(L, args), ...);
  if (!detail::ProtectedCallWithHandler(m_ref->core(), L, static_cast<int>(sizeof...(Args)), LUA_MULTRET, handler)) {
    lua_settop(L, handler - 1);  // [..]
    return std::nullopt;
  }
  std::vector<Value> results;  // [.. handler results]
  const int count = lua_gettop(L) - handler;
  results.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) results.push_back(*Stack<Value>::get(L, handler + i));
  lua_settop(L, handler - 1);  // [..]
  return results;
}

}  // namespace lua
