#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "crypto/openssl_support.h"

namespace ZvFramework::Crypto {

// DES-CBC-PKCS #7 with key and IV given as texts, each taken as its ASCII bytes and required to
// be exactly 8 bytes (CryptoError otherwise). Shared by DESEncrypt and FileEncryptDecrypt.
std::vector<uint8_t> DesCbc(Direction direction, std::string_view key, std::string_view iv,
                            const std::vector<uint8_t>& input);

}  // namespace ZvFramework::Crypto
