// The "sproto.core" module: the zero-packing pair. The schema side of the full module
// (newproto, encode, decode, ...) is not part of this build; those members exist so a script
// that touches them gets a clear error rather than a call of nil.

#include <string>

#include "lua/modules/native_modules.h"
#include "lua/modules/sproto_packing.h"

namespace {

// Both return the number of results, or -1 with the error message pushed, so that the Lua error
// is raised by the caller after every C++ object of the call is gone.
int PackResults(lua_State* L) {
  size_t size = 0;
  const char* data = luaL_checklstring(L, 1, &size);
  const std::string packed = lua::modules::SprotoPack({data, size});
  lua_pushlstring(L, packed.data(), packed.size());  // [packed]
  return 1;
}

int UnpackResults(lua_State* L) {
  size_t size = 0;
  const char* data = luaL_checklstring(L, 1, &size);
  std::string unpacked;
  std::string error;
  if (!lua::modules::SprotoUnpack({data, size}, unpacked, error)) {
    error = "sproto.core.unpack: malformed input: " + error;
    lua_pushlstring(L, error.data(), error.size());  // [message]
    return -1;
  }
  lua_pushlstring(L, unpacked.data(), unpacked.size());  // [unpacked]
  return 1;
}

int Pack(lua_State* L) {
  const int results = PackResults(L);
  return results < 0 ? lua_error(L) : results;
}

int Unpack(lua_State* L) {
  const int results = UnpackResults(L);
  return results < 0 ? lua_error(L) : results;
}

// Upvalue 1: the member's name.
int Unsupported(lua_State* L) {
  return luaL_error(L, "sproto.core.%s is not supported by this build", lua_tostring(L, lua_upvalueindex(1)));
}

constexpr const char* UNSUPPORTED_MEMBERS[] = {"newproto", "deleteproto", "querytype", "encode",    "decode",
                                               "protocol", "dumpproto",   "saveproto", "loadproto", "default"};

}  // namespace

extern "C" int luaopen_sproto_core(lua_State* L) {
  lua_newtable(L);  // [module]
  lua_pushcfunction(L, Pack);
  lua_setfield(L, -2, "pack");
  lua_pushcfunction(L, Unpack);
  lua_setfield(L, -2, "unpack");
  for (const char* name : UNSUPPORTED_MEMBERS) {
    lua_pushstring(L, name);              // [module, name]
    lua_pushcclosure(L, Unsupported, 1);  // [module, closure]
    lua_setfield(L, -2, name);            // [module]
  }
  return 1;
}
