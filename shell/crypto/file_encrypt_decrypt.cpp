/*
 * Keeps a text in a file as bare DES-CBC cipher text, with no header and no Base64, holding the
 * whole content in memory both ways. The file length is therefore a multiple of 8, and even an
 * empty text takes one block of padding.
 */
#include "crypto/file_encrypt_decrypt.h"

#include <fstream>
#include <iterator>

#include "crypto/crypto_error.h"
#include "crypto/des_cbc.h"

namespace ZvFramework {

void FileEncryptDecrypt::Encrypt(const std::string& filename, const std::string& soce, const std::string& key) {
  const std::vector<uint8_t> cipherText = Crypto::DesCbc(Crypto::Direction::Encrypt, key, key, Crypto::Utf8Bytes(soce));
  std::ofstream file(filename, std::ios::binary | std::ios::trunc);
  if (!file) {
    throw CryptoError("FileEncryptDecrypt.Encrypt: cannot open \"" + filename + "\" for writing");
  }
  file.write(reinterpret_cast<const char*>(cipherText.data()), static_cast<std::streamsize>(cipherText.size()));
  // Closing flushes what the stream still buffers, so a full disk may show up only now; the state
  // is tested after it for that reason.
  file.close();
  if (!file) {
    throw CryptoError("FileEncryptDecrypt.Encrypt: writing \"" + filename + "\" failed");
  }
}

std::string FileEncryptDecrypt::Decrypt(const std::string& filename, const std::string& key) {
  std::ifstream file(filename, std::ios::binary);
  if (!file) {
    throw CryptoError("FileEncryptDecrypt.Decrypt: cannot open \"" + filename + "\" for reading");
  }
  const std::vector<uint8_t> cipherText{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) {
    throw CryptoError("FileEncryptDecrypt.Decrypt: reading \"" + filename + "\" failed");
  }
  // An empty file fails here with CryptoError, because the cipher expects at least the padding
  // block.
  const std::vector<uint8_t> plain = Crypto::DesCbc(Crypto::Direction::Decrypt, key, key, cipherText);
  return {plain.begin(), plain.end()};
}

}  // namespace ZvFramework
