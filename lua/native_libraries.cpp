/*
 * Opens the native modules on one VM and folds the outcomes into one flag, the protocol ones only
 * if their header exists at compile time.
 */
#include "lua/native_libraries.h"

#include "lua/vm.h"

#if __has_include("lua/modules/native_modules.h")
#include "lua/modules/native_modules.h"
#define ZV_HAS_PROTOCOL_MODULES 1
#else
#define ZV_HAS_PROTOCOL_MODULES 0
#endif

namespace lua {

bool OpenNativeModules(Vm& vm) {
  bool ok = true;
#if ZV_HAS_PROTOCOL_MODULES
  // The call stands left of `&&`, so it runs even after an earlier failure.
  ok = vm.OpenLibrary(&luaopen_pb) && ok;
  vm.Preload("pb", &luaopen_pb);
  ok = vm.OpenLibraryLoaded("sproto.core", &luaopen_sproto_core) && ok;
#endif
  ok = vm.OpenLibrary(&luaopen_lpeg) && ok;
  vm.Preload("lpeg", &luaopen_lpeg);
  ok = vm.OpenLibrary(&luaopen_bit) && ok;
  vm.Preload("bit", &luaopen_bit);
  ok = vm.OpenLibrary(&luaopen_socket_core) && ok;
  vm.Preload("socket.core", &luaopen_socket_core);
  ok = vm.OpenLibraryLoaded("cjson", &luaopen_cjson) && ok;
  ok = vm.OpenLibraryLoaded("cjson.safe", &luaopen_cjson_safe) && ok;
  // Empties the whole stack, values a caller left there included.
  vm.SetTop(0);
  return ok;
}

}  // namespace lua
