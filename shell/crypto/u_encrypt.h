#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypto/shared_slot.h"

namespace ZvFramework {

// The process-wide DES cipher set by UEncrypt::SetDesKey: an immutable key (ECB, PKCS #7).
// One instance serves all threads at once: each thread keeps its own pair of cipher contexts,
// keyed on its first call with this instance, so the key schedule is set up once per key
// change and thread rather than for every message.
class DesCipher {
 public:
  // `key` must be exactly 8 bytes; throws CryptoError otherwise.
  explicit DesCipher(std::vector<uint8_t> key);
  ~DesCipher();
  DesCipher(const DesCipher&) = delete;
  DesCipher& operator=(const DesCipher&) = delete;

  std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& data) const;
  std::vector<uint8_t> Decrypt(const std::vector<uint8_t>& data) const;

 private:
  std::vector<uint8_t> Run(bool encrypt, const std::vector<uint8_t>& data) const;

  std::vector<uint8_t> m_key;
  // Unique per instance (never reused, unlike an address), so a thread's contexts know when
  // the key they hold is no longer the current one.
  const uint64_t m_id;
};

// Random texts and bytes, RSA with the game server's public key, the socket DES cipher and
// one-shot DES and AES with a caller's key. All members are safe to call from several threads.
class UEncrypt {
 public:
  // The alphabet of GenerateRandom: a to z, then A to Z.
  static const std::string constant;

  // Plain slots for the scripts; nothing in the shell reads them.
  static std::string DESprivateKey;
  std::string DESpublicKey;

  static std::string GenerateRandom(int Length);
  static std::vector<uint8_t> ByteRandom(int length);

  // A fresh key pair in the XML key-value form; `privateKey` holds the private elements too.
  static void RSAGenerateKey(std::string& privateKey, std::string& publicKey);
  static void RSAGenerateKey(std::string& privateKey, std::string& publicKey, int bits);
  // PKCS #1 v1.5 encryption of the UTF-8 bytes of `key` with the game server's public key.
  static std::vector<uint8_t> RSAEncrypt(const std::string& key);
  static std::vector<uint8_t> RSADecrypt(const std::vector<uint8_t>& data, const std::string& privateKey);

  // Installs the game server's public key (XML form); done by CipherKeys::Apply from the keys
  // file. Throws CryptoError for a key that does not parse and keeps the earlier one.
  static void SetServerPublicKey(const std::string& xml);

  // Stores `key` as desKey, then replaces desProvider with a cipher keyed by its UTF-8 bytes.
  // A key that is not 8 bytes raises CryptoError and leaves desProvider as it was.
  static void SetDesKey(const std::string& key);
  // The last text given to SetDesKey (empty before the first call).
  static std::string desKey();

  static std::vector<uint8_t> DESEncryptByBytes(const std::vector<uint8_t>& data);
  static std::vector<uint8_t> DESDecryptByBytes(const std::vector<uint8_t>& data);
  // As above, with the result as a Lua byte string (raw bytes in a std::string).
  static std::string DirectDESEncrypt(const std::vector<uint8_t>& data);
  static std::string DirectDESDecrypt(const std::vector<uint8_t>& data);

  // One-shot DES-ECB-PKCS #7 with the UTF-8 bytes of `desrgbKey`; desProvider is not touched.
  static std::vector<uint8_t> DESEncrypt(const std::vector<uint8_t>& data, const std::string& desrgbKey);
  static std::string DESDecrypt(const std::vector<uint8_t>& data, const std::string& desrgbKey);

  // AES-ECB-PKCS #7 with a raw 16, 24 or 32-byte key (AES-128, -192, -256).
  static std::vector<uint8_t> AESEncrypt(const std::vector<uint8_t>& encryptStr, const std::vector<uint8_t>& key);
  static std::vector<uint8_t> AESDecrypt(const std::vector<uint8_t>& decryptStr, const std::vector<uint8_t>& key);

 private:
  static std::shared_ptr<const DesCipher> Provider();

  static SharedSlot<DesCipher> desProvider;
};

}  // namespace ZvFramework
