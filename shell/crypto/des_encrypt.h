#pragma once

#include <string>

namespace ZvFramework {

// DES-CBC-PKCS #7 text encryption with Base64 text in and out. Key and IV are the ASCII bytes of
// their texts and must be 8 bytes each.
class DESEncrypt {
 public:
  // The built-in key, used as both key and IV by encrypt and decrypt. It must equal the key the
  // update server encrypts download addresses with; CipherKeys::Apply installs it from the keys
  // file at start-up, before other threads use it.
  static std::string KEY;

  static std::string encrypt(const std::string& input);
  static std::string decrypt(const std::string& input);
  // An empty `iv` means the key doubles as the IV.
  static std::string encryptWithKeyIV(const std::string& input, const std::string& key, const std::string& iv);
  static std::string decryptWithKeyIV(const std::string& input, const std::string& key, const std::string& iv);
};

}  // namespace ZvFramework
