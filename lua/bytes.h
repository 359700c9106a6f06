#pragma once
// Byte arrays in Lua.
//
// `Bytes` is a userdata over a shared std::vector<uint8_t> (a C++ function that takes or returns
// std::shared_ptr<std::vector<uint8_t>> shares it with Lua; a plain std::vector is copied):
//   #b, b.Length     the length
//   b[i]             the byte at i, indexed from 0 like the arrays the scripts were written
//                    against; nil outside 0..#b-1
//   b[i] = v         sets a byte; i must be in 0..#b-1 and v a number from 0 to 255
//   tostring(b)      the bytes as a Lua string (a "Lua byte string")
//   Bytes.New(n)     n zero bytes; Bytes.FromString(s) the bytes of s; Bytes.ToString(b)
// A C++ parameter of byte-array type also accepts a Lua string.
//
// A "Lua byte string" is a plain Lua string: return lua::ByteString from C++ to give Lua one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "lua/stack_base.h"

namespace lua {

struct ByteString {
  ByteString() = default;
  ByteString(std::vector<std::uint8_t> data) : bytes(std::move(data)) {}
  explicit ByteString(std::string_view data) : bytes(data.begin(), data.end()) {}
  std::string_view view() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
  std::vector<std::uint8_t> bytes;
};

using SharedBytes = std::shared_ptr<std::vector<std::uint8_t>>;

namespace detail {
// Sets up the Bytes metatable and the global table Bytes (called by Vm::Open).
void OpenBytes(lua_State* L);
void PushBytes(lua_State* L, SharedBytes bytes);
// The shared vector of the Bytes userdata at `idx`, or null when the value is none.
const SharedBytes* ToBytes(lua_State* L, int idx);
}  // namespace detail

template <>
struct Stack<std::vector<std::uint8_t>> {
  static void push(lua_State* L, const std::vector<std::uint8_t>& value) {
    detail::PushBytes(L, std::make_shared<std::vector<std::uint8_t>>(value));
  }
  static std::optional<std::vector<std::uint8_t>> get(lua_State* L, int idx);
  static bool check(lua_State* L, int idx);
  static std::string name(lua_State*) { return "Bytes"; }
};

template <>
struct Stack<SharedBytes> {
  static void push(lua_State* L, const SharedBytes& value);
  static std::optional<SharedBytes> get(lua_State* L, int idx);
  static bool check(lua_State* L, int idx);
  static std::string name(lua_State*) { return "Bytes"; }
};

template <>
struct Stack<ByteString> {
  static void push(lua_State* L, const ByteString& value) {
    lua_pushlstring(L, reinterpret_cast<const char*>(value.bytes.data()), value.bytes.size());
  }
  static std::optional<ByteString> get(lua_State* L, int idx);
  static bool check(lua_State* L, int idx);
  static std::string name(lua_State*) { return "string"; }
};

}  // namespace lua
