#pragma once

#include <string>

namespace ZvFramework {

// A text stored DES-CBC-PKCS #7 encrypted in a file; key = IV = the ASCII bytes of `key`.
class FileEncryptDecrypt {
 public:
  // Creates or truncates `filename` and writes the encryption of the text `soce` into it. The
  // key is checked and the text encrypted before the file is opened, so a bad key leaves an
  // existing file untouched.
  void Encrypt(const std::string& filename, const std::string& soce, const std::string& key);
  // Decrypts the whole of `filename` and returns the text.
  std::string Decrypt(const std::string& filename, const std::string& key);
};

}  // namespace ZvFramework
