/*
 * Gives Lua scripts a byte array that shares its storage with C++. PushBytes places a SharedBytes
 * inside a userdata and gives it the metatable that BuildMetatable fills, and ToBytes recognises
 * such a box again. The metamethods work straight on the shared vector, so a write from a script
 * is seen by every holder of that vector. The Stack specialisations at the end build on these two
 * functions to convert arguments and results, and they accept Lua strings as well.
 */
#include "lua/bytes.h"

#include <cmath>
#include <new>

#include "lua/userdata_tag.h"

namespace lua {
namespace detail {
namespace {

// A 0-based index into `size` bytes, or -1.
long long IndexOf(lua_State* L, int idx, std::size_t size) {
  // The type test keeps out numeric strings, which lua_tonumber would convert.
  if (lua_type(L, idx) != LUA_TNUMBER) return -1;
  const lua_Number n = lua_tonumber(L, idx);
  // Written as !(n >= 0) so that NaN fails too. With size 4, 3 gives 3, while 4, 1.5 and -1 all
  // give -1.
  if (!(n >= 0) || n != std::floor(n) || n >= static_cast<lua_Number>(size)) return -1;
  return static_cast<long long>(n);
}

// Metamethods. Argument 1 is always a Bytes userdata (they are only reached through its
// metatable); they hold no C++ object that needs destroying, so luaL_error may leave them.
std::vector<std::uint8_t>& Self(lua_State* L) { return **static_cast<SharedBytes*>(lua_touserdata(L, 1)); }

int Index(lua_State* L) {
  std::vector<std::uint8_t>& bytes = Self(L);
  const long long at = IndexOf(L, 2, bytes.size());
  if (at >= 0) {
    lua_pushnumber(L, bytes[static_cast<std::size_t>(at)]);
  } else if (lua_type(L, 2) == LUA_TSTRING && std::string_view(lua_tostring(L, 2)) == "Length") {
    lua_pushnumber(L, static_cast<lua_Number>(bytes.size()));
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int NewIndex(lua_State* L) {
  std::vector<std::uint8_t>& bytes = Self(L);
  const long long at = IndexOf(L, 2, bytes.size());
  if (at < 0) {
    // IndexOf answers -1 for a wrong type and for a bad number alike, so the type is tested again
    // to choose the message.
    if (lua_type(L, 2) != LUA_TNUMBER)
      return luaL_error(L, "Bytes index must be a number, got %s", luaL_typename(L, 2));
    return luaL_error(L, "Bytes index %f out of range (length %d, indices from 0)", lua_tonumber(L, 2),
                      static_cast<int>(bytes.size()));
  }
  // A value that is no number becomes -1 and so fails the range test below.
  const lua_Number value = lua_type(L, 3) == LUA_TNUMBER ? lua_tonumber(L, 3) : -1;
  // The test comes before the cast because converting an out-of-range number to uint8_t is
  // undefined. 255 passes; 255.5, 256 and NaN raise an error.
  if (!(value >= 0 && value <= 255) || value != std::floor(value)) {
    return luaL_error(L, "Bytes value must be an integer from 0 to 255, got %s", luaL_typename(L, 3));
  }
  bytes[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value);
  return 0;
}

int Length(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(Self(L).size()));
  return 1;
}

int ToLuaString(lua_State* L) {
  const std::vector<std::uint8_t>& bytes = Self(L);
  // The length is passed explicitly, so zero bytes inside the data survive.
  lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return 1;
}

// Compares identity, not content: two boxes over one vector are equal, two vectors with the same
// bytes are not.
int Equal(lua_State* L) {
  const SharedBytes* a = ToBytes(L, 1);
  const SharedBytes* b = ToBytes(L, 2);
  lua_pushboolean(L, a != nullptr && b != nullptr && a->get() == b->get());
  return 1;
}

int Collect(lua_State* L) {
  // Lua frees the userdata memory but runs no C++ destructor. This call drops the box's reference;
  // the vector lives on while another owner holds it.
  static_cast<SharedBytes*>(lua_touserdata(L, 1))->~SharedBytes();
  lua_pushnil(L);
  lua_setmetatable(L, 1);  // a finalised box is no Bytes any more
  return 0;
}

// Bytes.New(n): n zero bytes.
int New(lua_State* L) {
  const lua_Number n = luaL_checknumber(L, 1);
  // Checked before the cast to size_t, and before a vector exists that the error could jump over.
  if (!(n >= 0) || n > 1e9) return luaL_argerror(L, 1, "length out of range");
  PushBytes(L, std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(n)));
  return 1;
}

// Bytes.FromString(s): the bytes of a Lua string.
int FromString(lua_State* L) {
  size_t size = 0;
  // Numbers are accepted and converted to text, so FromString(12) gives the two bytes 49 and 50.
  const char* data = luaL_checklstring(L, 1, &size);
  PushBytes(L, std::make_shared<std::vector<std::uint8_t>>(data, data + size));
  return 1;
}

// Bytes.ToString(b): the same as tostring(b).
int ToStringFunction(lua_State* L) {
  // Scripts call this with any argument, so it needs the checked lookup instead of Self.
  const SharedBytes* bytes = ToBytes(L, 1);
  if (bytes == nullptr) return luaL_typerror(L, 1, "Bytes");
  lua_pushlstring(L, reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size());
  return 1;
}

// Fills the Bytes metatable: [.. mt] -> [.. mt].
void BuildMetatable(lua_State* L) {
  const luaL_Reg metamethods[] = {
      {"__index", &Index}, {"__newindex", &NewIndex}, {"__len", &Length}, {"__tostring", &ToLuaString},
      {"__eq", &Equal},    {"__gc", &Collect},        {nullptr, nullptr}};
  for (const luaL_Reg* m = metamethods; m->name != nullptr; ++m) {
    lua_pushcfunction(L, m->func);
    lua_setfield(L, -2, m->name);
  }
  lua_pushliteral(L, "Bytes");
  lua_setfield(L, -2, "__name");
}

}  // namespace

void OpenBytes(lua_State* L) {
  lua_newtable(L);  // [Bytes]
  const luaL_Reg functions[] = {
      {"New", &New}, {"FromString", &FromString}, {"ToString", &ToStringFunction}, {nullptr, nullptr}};
  for (const luaL_Reg* f = functions; f->name != nullptr; ++f) {
    lua_pushcfunction(L, f->func);
    lua_setfield(L, -2, f->name);
  }
  lua_setfield(L, LUA_GLOBALSINDEX, "Bytes");  // []
}

void PushBytes(lua_State* L, SharedBytes bytes) {
  void* memory = lua_newuserdata(L, sizeof(SharedBytes));  // [.. ud]
  // The object is constructed before the metatable is attached, so __gc can't meet raw memory.
  new (memory) SharedBytes(std::move(bytes));
  PushTaggedMetatable(L, TypeKey<SharedBytes>(), &BuildMetatable);  // [.. ud mt]
  lua_setmetatable(L, -2);                                          // [.. ud]
}

const SharedBytes* ToBytes(lua_State* L, int idx) {
  return static_cast<const SharedBytes*>(TestUserdata(L, idx, TypeKey<SharedBytes>()));
}

}  // namespace detail

std::optional<std::vector<std::uint8_t>> Stack<std::vector<std::uint8_t>>::get(lua_State* L, int idx) {
  // Copies the vector, so later changes to the result don't reach Lua.
  if (const SharedBytes* bytes = detail::ToBytes(L, idx)) return **bytes;
  if (lua_type(L, idx) == LUA_TSTRING) {
    size_t size = 0;
    const char* data = lua_tolstring(L, idx, &size);
    return std::vector<std::uint8_t>(data, data + size);
  }
  return std::nullopt;
}

bool Stack<std::vector<std::uint8_t>>::check(lua_State* L, int idx) {
  return lua_type(L, idx) == LUA_TSTRING || detail::ToBytes(L, idx) != nullptr;
}

void Stack<SharedBytes>::push(lua_State* L, const SharedBytes& value) {
  if (value) {
    detail::PushBytes(L, value);
  } else {
    lua_pushnil(L);
  }
}

std::optional<SharedBytes> Stack<SharedBytes>::get(lua_State* L, int idx) {
  // Nil is a valid null pointer here, matching push; nullopt means the value doesn't convert.
  if (lua_isnoneornil(L, idx)) return SharedBytes();
  // Copies the pointer, not the bytes: C++ and Lua now share one vector.
  if (const SharedBytes* bytes = detail::ToBytes(L, idx)) return *bytes;
  // A string has no vector to share, so the caller gets a fresh one.
  auto copy = Stack<std::vector<std::uint8_t>>::get(L, idx);
  if (!copy) return std::nullopt;
  return std::make_shared<std::vector<std::uint8_t>>(std::move(*copy));
}

bool Stack<SharedBytes>::check(lua_State* L, int idx) {
  return lua_isnoneornil(L, idx) || Stack<std::vector<std::uint8_t>>::check(L, idx);
}

std::optional<ByteString> Stack<ByteString>::get(lua_State* L, int idx) {
  auto bytes = Stack<std::vector<std::uint8_t>>::get(L, idx);
  if (!bytes) return std::nullopt;
  return ByteString(std::move(*bytes));
}

bool Stack<ByteString>::check(lua_State* L, int idx) { return Stack<std::vector<std::uint8_t>>::check(L, idx); }

}  // namespace lua
