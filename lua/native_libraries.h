#pragma once
// The native C modules every game VM opens, in this order:
//   1 "pb"           open function run on the VM, its result dropped
//   2 "sproto.core"  stored in the registry's "_LOADED" under "sproto.core"
//   3 "lpeg"         run, result dropped
//   4 "bit"          run, result dropped (LuaJIT's own)
//   5 "socket.core"  run, result dropped
//   6 "cjson"        stored in "_LOADED" under "cjson"
//   7 "cjson.safe"   stored in "_LOADED" under "cjson.safe"
// The modules that are only run are also put in package.preload, so require() finds each of
// them by its name without looking for a file. The C entry points are declared here for
// callers that open them one by one (Vm::OpenLibrary, Vm::OpenLibraryLoaded).

#include <lua.hpp>

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
}

namespace lua {

class Vm;

// False when a module failed to open (the failure is logged and the others still open).
bool OpenNativeModules(Vm& vm);

}  // namespace lua
