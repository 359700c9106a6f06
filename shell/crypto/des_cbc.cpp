/*
 * Turns the key and IV texts into bytes that are wiped on every exit, then runs the input as one
 * message through RunCipher.
 */
#include "crypto/des_cbc.h"

#include "crypto/crypto_error.h"

namespace ZvFramework::Crypto {

std::vector<uint8_t> DesCbc(Direction direction, std::string_view key, std::string_view iv,
                            const std::vector<uint8_t>& input) {
  const SecretBytes keyBytes(AsciiBytes(key));
  const SecretBytes ivBytes(AsciiBytes(iv));
  // Characters are counted, not UTF-8 bytes: seven ASCII letters and one "é" pass, since
  // AsciiBytes makes "é" one '?'.
  if (keyBytes.value.size() != 8 || ivBytes.value.size() != 8) {
    throw CryptoError("DES-CBC needs an 8-byte key and an 8-byte IV, got " + std::to_string(keyBytes.value.size()) +
                      " and " + std::to_string(ivBytes.value.size()) + " bytes");
  }
  return RunCipher(Algorithm::DesCbc, direction, keyBytes.value, ivBytes.value, input);
}

}  // namespace ZvFramework::Crypto
