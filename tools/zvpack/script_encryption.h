#pragma once
// Encrypted scripts: "---@zvgamelua---" followed by the AES of the script. Every script has its
// own key, the MD5 hex digest of the script secret followed by the script's file name in the
// form "name.lua.bytes" (no folders), so renaming an encrypted script breaks it.

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/cipher_keys.h"

namespace zvpack {

// `fileName` is the script's file name, with or without ".lua" or ".lua.bytes"; folders in front
// of it are ignored. Throws ZvFramework::CryptoError when the keys cannot be used.
std::vector<uint8_t> EncryptScript(const std::vector<uint8_t>& bytes, const std::string& fileName,
                                   const ZvFramework::CipherKeys& keys);

}  // namespace zvpack
