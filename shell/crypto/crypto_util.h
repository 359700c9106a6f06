#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypto/shared_slot.h"

namespace ZvFramework {

// AES-256-CBC-PKCS #7 of the configuration and script files. The key is derived from a pass
// phrase with a salt; salt and IV must equal those of the tool that encrypts the files and are
// installed from the keys file by CipherKeys::Apply.
class CryptoUtil {
 public:
  static std::vector<uint8_t> AESEncrypt(const std::vector<uint8_t>& EncryptByte, const std::string& EncryptKey);
  static std::vector<uint8_t> AESDecrypt(const std::vector<uint8_t>& DecryptByte, const std::string& DecryptKey);

  // Sets m_btIV and m_salt; each must be 16 bytes (CryptoError otherwise, nothing changed).
  static void SetIVAndSalt(const std::vector<uint8_t>& iv, const std::vector<uint8_t>& salt);

  // The 32-byte AES key for a pass phrase: SHA-1 based, 100 iterations, extended past the 20
  // bytes of one digest by hashing a counter character before the 99th-round digest.
  static std::vector<uint8_t> DeriveKey(const std::string& passPhrase, const std::vector<uint8_t>& salt);

 private:
  struct Material {
    std::vector<uint8_t> m_btIV;
    std::vector<uint8_t> m_salt;
  };
  static std::shared_ptr<const Material> CurrentMaterial();

  static SharedSlot<Material> s_material;
};

}  // namespace ZvFramework
