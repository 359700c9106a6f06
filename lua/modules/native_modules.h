#pragma once
// Entry points of the native Lua modules that the game scripts require and that no system
// package provides. Each follows the usual `luaopen_*` contract of a C module.
//
// "pb": protobuf messages to and from Lua tables over a descriptor pool of the lua_State.
//   pb.load(bytes)            bytes of a serialized FileDescriptorSet (protoc --descriptor_set_out
//                             with --include_imports); true, or false plus a message. A failed load
//                             adds nothing: the types loaded before stay as they were.
//   pb.encode(type, table)    wire bytes as a Lua string; raises a Lua error naming the field for an
//                             unknown field or a value of the wrong type or range.
//   pb.decode(type, bytes)    a table, or nil plus a message when the bytes do not parse.
//   Type names are full names, with or without the leading ".". An unknown type raises an error.
//   Values: integers and floats are Lua numbers; 64-bit integer fields also take decimal strings,
//   and decode gives them as numbers while |value| <= 2^53 (every such integer is exact in a
//   double) and as decimal strings beyond. Enums take a value name or number and decode to the
//   name (a number the enum does not name, possible for proto3 enums, stays a number). Repeated
//   fields are arrays; maps are tables keyed by the map key. Decode gives every repeated and map
//   field (empty tables included) and every field without presence (proto3 scalars) with its
//   value or default; fields with presence (messages, oneof members, proto2 and proto3
//   `optional` fields) appear only when set.
//   luaopen_pb leaves the module table on the stack and also sets the global `pb` and
//   package.loaded["pb"].
//
// "sproto.core": the zero-packing pair pack(string) and unpack(string); every other member of
//   the full module is present and raises "sproto.core.<name> is not supported by this build".
//   luaopen_sproto_core leaves the module table on the stack.

#include <lua.hpp>

extern "C" {
int luaopen_pb(lua_State* L);
int luaopen_sproto_core(lua_State* L);
}
