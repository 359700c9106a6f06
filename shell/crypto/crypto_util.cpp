/*
 * Derives an AES-256 key from a pass phrase and runs whole buffers through CBC encryption or
 * decryption. SetIVAndSalt must come first: it publishes IV and salt as one constant Material, and
 * a call with non-empty input fetches that object once, derives the key from its salt and uses its
 * IV. DeriveKey itself takes the salt as a parameter and does not touch the shared state.
 */
#include "crypto/crypto_util.h"

#include <algorithm>

#include "crypto/crypto_error.h"
#include "crypto/digest.h"
#include "crypto/openssl_support.h"

namespace ZvFramework {

SharedSlot<CryptoUtil::Material> CryptoUtil::s_material;

namespace {

std::vector<uint8_t> Sha1(std::span<const uint8_t> first, std::span<const uint8_t> second = {}) {
  return Crypto::Hash(Crypto::DigestAlgorithm::Sha1, {first, second});
}

}  // namespace

std::vector<uint8_t> CryptoUtil::DeriveKey(const std::string& passPhrase, const std::vector<uint8_t>& salt) {
  const Crypto::SecretBytes password(Crypto::Utf8Bytes(passPhrase));
  // 99 rounds give the base value B; key bytes 0..19 are the 100th round, bytes 20..31 come
  // from the digest of the counter "1" followed by B.
  Crypto::SecretBytes base(Sha1(password.value, salt));
  // The digest above is round 1 and the 98 turns here are rounds 2 to 99.
  for (int round = 1; round < 99; ++round) {
    std::vector<uint8_t> next = Sha1(base.value);
    // Wiped only after `next` was computed from it, and before the move releases the old buffer.
    Crypto::Cleanse(base.value);
    base.value = std::move(next);
  }
  const Crypto::SecretBytes head(Sha1(base.value));
  // The character '1', byte 0x31, not the number 1.
  static constexpr uint8_t kCounter[] = {'1'};
  const Crypto::SecretBytes tail(Sha1(kCounter, base.value));

  std::vector<uint8_t> key(32);
  std::copy(head.value.begin(), head.value.end(), key.begin());
  // 20 bytes of head and 12 of tail fill the 32; the last 8 bytes of tail go unused.
  std::copy(tail.value.begin(), tail.value.begin() + 12, key.begin() + 20);
  return key;
}

void CryptoUtil::SetIVAndSalt(const std::vector<uint8_t>& iv, const std::vector<uint8_t>& salt) {
  if (iv.size() != 16 || salt.size() != 16) {
    throw CryptoError("CryptoUtil: the AES IV and the salt must be 16 bytes each, got " + std::to_string(iv.size()) +
                      " and " + std::to_string(salt.size()));
  }
  // One pointer carries both values, so no call can combine the IV of one set with the salt of
  // another.
  s_material.Store(std::make_shared<const Material>(Material{iv, salt}));
}

std::shared_ptr<const CryptoUtil::Material> CryptoUtil::CurrentMaterial() {
  std::shared_ptr<const Material> material = s_material.Load();
  if (!material) {
    throw CryptoError("CryptoUtil: the AES IV and salt are not set (apply the keys file first)");
  }
  return material;
}

std::vector<uint8_t> CryptoUtil::AESEncrypt(const std::vector<uint8_t>& EncryptByte, const std::string& EncryptKey) {
  // Empty input returns before the key and material are checked, so it succeeds even before
  // SetIVAndSalt and yields no padding block; AESDecrypt likewise turns empty into empty.
  if (EncryptByte.empty()) {
    return {};
  }
  if (EncryptKey.empty()) {
    throw CryptoError("Encrypt Key不得为空");
  }
  // Holding the pointer keeps this Material alive if SetIVAndSalt replaces it during the call.
  const std::shared_ptr<const Material> material = CurrentMaterial();
  const Crypto::SecretBytes key(DeriveKey(EncryptKey, material->m_salt));
  return Crypto::RunCipher(Crypto::Algorithm::Aes256Cbc, Crypto::Direction::Encrypt, key.value, material->m_btIV,
                           EncryptByte);
}

std::vector<uint8_t> CryptoUtil::AESDecrypt(const std::vector<uint8_t>& DecryptByte, const std::string& DecryptKey) {
  if (DecryptByte.empty()) {
    return {};
  }
  if (DecryptKey.empty()) {
    throw CryptoError("AESDecrypt DecryptKey not null.");
  }
  const std::shared_ptr<const Material> material = CurrentMaterial();
  // The key is not cached: each call repeats the 101 SHA-1 hashes of DeriveKey, 99 for the base
  // and one each for head and tail.
  const Crypto::SecretBytes key(DeriveKey(DecryptKey, material->m_salt));
  return Crypto::RunCipher(Crypto::Algorithm::Aes256Cbc, Crypto::Direction::Decrypt, key.value, material->m_btIV,
                           DecryptByte);
}

}  // namespace ZvFramework
