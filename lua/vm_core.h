#pragma once
// Internal: the part of a Vm that handles, wait routines and the looper share. It outlives the
// lua_State (every handle holds it), so a handle can always tell whether its state is still
// there: `L` is null once the state is closed, and `generation` changes on every open and close.

#include <cstdint>
#include <memory>

#include <lua.hpp>

namespace lua {
class Vm;
}

namespace lua::detail {

class ClassRegistry;
class WaitScheduler;

struct VmCore : std::enable_shared_from_this<VmCore> {
  lua_State* L = nullptr;  // main thread of the open state; null while closed
  std::uint64_t generation = 0;
  Vm* vm = nullptr;
  ClassRegistry* classes = nullptr;  // valid while L is
  WaitScheduler* waits = nullptr;    // valid while L is
  int callDepth = 0;                 // protected calls and resumes in progress
  int tracebackRef = LUA_NOREF;      // the message handler every protected call uses
  int resolvePathRef = LUA_NOREF;    // resolves "A.B.c" from the globals
  // What a FunctionPath walker that called no function left here (why it did not), else null.
  const void* pathSignal = nullptr;

  // The core of the Vm that owns `L` (any thread of it); null for a state no Vm made.
  static VmCore* From(lua_State* L);
  bool IsCurrent(std::uint64_t gen) const { return L != nullptr && generation == gen; }
};

// Each generation is unique in the process, so a handle of one Vm never matches another.
std::uint64_t NextGeneration();

// Fixed integer slots: negative, so luaL_ref (positive slots) never hands them out, and read
// with lua_rawgeti, which is cheaper than a light-userdata key.
inline constexpr int kCoreSlot = -0x5A5601;         // registry: the VmCore (light userdata)
inline constexpr int kObjectCacheSlot = -0x5A5602;  // registry: engine objects' userdata by id
// -0x5A5603 is kUserdataTagSlot (userdata_tag.h), a slot of the glue's metatables.
inline constexpr int kPathBuiltinsSlot = -0x5A5604;  // registry: {rawget, type, getmetatable, getfenv} as opened

}  // namespace lua::detail
