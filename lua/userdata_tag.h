#pragma once
// Internal: how the glue tells its own userdata from any other. Every userdata the glue makes
// (class holders, Bytes, lists and maps, C++ functions given to Lua) has a metatable whose slot
// kUserdataTagSlot holds a light userdata, the tag of its kind: the TypeKey of the C++ type its
// memory holds.
//   Holder           class holders (userdata.h), with one metatable per class
//   SharedBytes, ListBox<T>, MapBox<K, V>, FunctionBox
//                    one metatable per kind (PushTaggedMetatable)
// One raw read of the metatable tells the kind, and a userdata of a C module, or a table
// someone gave the same metatable fields, is never taken for one of ours.

#include <type_traits>

#include <lua.hpp>

namespace lua::detail {

// A unique address per C++ type, used as the tag of its kind of userdata and as the key of its
// class in the Lua registry.
template <class T>
struct TypeTag {
  static constexpr char id = 0;
};
template <class T>
const void* TypeKey() {
  return &TypeTag<std::remove_cv_t<T>>::id;
}

// A negative integer slot: luaL_ref never hands it out, and lua_rawgeti reads it cheaply.
inline constexpr int kUserdataTagSlot = -0x5A5603;

// The memory of the userdata at `idx` when it is one of the glue's of kind `tag`; null for any
// other value (as luaL_testudata, without a name lookup).
void* TestUserdata(lua_State* L, int idx, const void* tag);

// Marks the table at the top as the metatable of userdata of kind `tag`: [.. mt] -> [.. mt].
void SetUserdataTag(lua_State* L, const void* tag);

// Pushes the one metatable of kind `tag`, kept in the registry under the tag: [..] -> [.. mt].
// The first time it is made: `build` fills the new table at the top, then it is tagged.
void PushTaggedMetatable(lua_State* L, const void* tag, void (*build)(lua_State*));

}  // namespace lua::detail
