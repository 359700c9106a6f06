#pragma once
// lua::Table: a handle to a Lua table, with the same lifetime rules as lua::Function (inert once
// its Vm is closed or rebuilt; copies share one reference). Reads and writes are raw: they do
// not run metamethods. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include <lua.hpp>

#include "lua/function.h"
#include "lua/reference.h"
#include "lua/stack.h"

namespace lua {

class Table {
 public:
  Table() = default;
  explicit Table(std::shared_ptr<const detail::Reference> reference) : m_ref(std::move(reference)) {}

  bool IsValid() const { return m_ref && m_ref->IsValid(); }
  explicit operator bool() const { return IsValid(); }
  void Reset() { m_ref.reset(); }

  // t[key] converted to V; empty when missing, not convertible or inert.
  template <class V, class K>
  std::optional<V> Get(const K& key) const {
    lua_State* L = m_ref ? m_ref->Push() : nullptr;  // [.. t]
    if (L == nullptr) return std::nullopt;
    Push(L, key);
    lua_rawget(L, -2);  // [.. t value]
    std::optional<V> value = Stack<V>::get(L, -1);
    lua_pop(L, 2);
    return value;
  }

  // t[key] = value; false when inert.
  template <class K, class V>
  bool Set(const K& key, const V& value) const {
    lua_State* L = m_ref ? m_ref->Push() : nullptr;  // [.. t]
    if (L == nullptr) return false;
    Push(L, key);
    Push(L, value);
    lua_rawset(L, -3);  // [.. t]
    lua_pop(L, 1);
    return true;
  }

  // The function at t[name]; a null handle when it is none.
  Function GetFunction(const std::string& name) const;
  // The length of the array part (#t); 0 when inert.
  int Length() const;

  const std::shared_ptr<const detail::Reference>& reference() const { return m_ref; }

 private:
  std::shared_ptr<const detail::Reference> m_ref;
};

template <>
struct Stack<Table> {
  static void push(lua_State* L, const Table& value) {
    if (value.reference()) {
      value.reference()->PushOnto(L);
    } else {
      lua_pushnil(L);
    }
  }
  static std::optional<Table> get(lua_State* L, int idx) {
    const int type = lua_type(L, idx);
    if (type == LUA_TNIL || type == LUA_TNONE) return Table();
    if (type != LUA_TTABLE) return std::nullopt;
    return Table(detail::Reference::Create(L, idx));
  }
  static bool check(lua_State* L, int idx) {
    const int type = lua_type(L, idx);
    return type == LUA_TTABLE || type == LUA_TNIL;
  }
  static std::string name(lua_State*) { return "table"; }
};

}  // namespace lua
