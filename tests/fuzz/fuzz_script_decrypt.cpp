// Script decryption on arbitrary bytes with the demo package's keys: a plain script passes as it
// stands, an encrypted one decrypts or raises the cipher's error.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "crypto/cipher_keys.h"
#include "luahost/lua_loader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ZvFramework::CipherKeys::Apply(ZvFramework::CipherKeys::LoadFile(ZV_SOURCE_DIR "/examples/game/package/keys.json"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    (void)ZvFramework::LuaLoader::DecryptLuaBytes(std::vector<uint8_t>(data, data + size), "Main.lua");
  } catch (const std::exception&) {
  }
  return 0;
}
