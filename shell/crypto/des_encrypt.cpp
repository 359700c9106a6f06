/*
 * Wraps DesCbc for texts: encryption goes from UTF-8 bytes through the cipher to Base64, and
 * decryption takes the same path backwards. The short forms pass the shared KEY and an empty IV to
 * the forms that take both, so KEY has to be set before they are called.
 */
#include "crypto/des_encrypt.h"

#include "crypto/base64.h"
#include "crypto/crypto_error.h"
#include "crypto/des_cbc.h"
#include "crypto/openssl_support.h"

namespace ZvFramework {

std::string DESEncrypt::KEY;

namespace {

const std::string& BuiltInKey() {
  // Caught here, an unset key is reported by name; DesCbc would only complain of 0 bytes.
  if (DESEncrypt::KEY.empty()) {
    throw CryptoError("DESEncrypt.KEY is not set: apply the keys file (CipherKeys::Apply) first");
  }
  return DESEncrypt::KEY;
}

}  // namespace

std::string DESEncrypt::encrypt(const std::string& input) { return encryptWithKeyIV(input, BuiltInKey(), ""); }

std::string DESEncrypt::decrypt(const std::string& input) { return decryptWithKeyIV(input, BuiltInKey(), ""); }

std::string DESEncrypt::encryptWithKeyIV(const std::string& input, const std::string& key, const std::string& iv) {
  const std::vector<uint8_t> cipherText =
      Crypto::DesCbc(Crypto::Direction::Encrypt, key, iv.empty() ? key : iv, Crypto::Utf8Bytes(input));
  return Base64::Encode(cipherText);
}

std::string DESEncrypt::decryptWithKeyIV(const std::string& input, const std::string& key, const std::string& iv) {
  const std::vector<uint8_t> plain =
      Crypto::DesCbc(Crypto::Direction::Decrypt, key, iv.empty() ? key : iv, Base64::Decode(input));
  return {plain.begin(), plain.end()};
}

}  // namespace ZvFramework
