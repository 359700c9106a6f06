/*
 * Keeps a settings table encrypted on disk by giving SettingsFile a codec built on AES-256-GCM.
 * The static calls at the end go to one shared file object; the inherited table code locks, asks
 * Usable whether a key is set, loads through Decode and saves what Encode returns. Both codec
 * methods read m_key without locking because they run only inside those locked calls. SetKey has
 * to come before other use of the table.
 */
#include "engine/storage/secure_store.h"

#include <array>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "engine/core/openssl_handles.h"
#include "engine/storage/settings_file.h"

namespace engine {
namespace {

constexpr char kMagic[4] = {'Z', 'V', 'S', 'S'};
constexpr unsigned char kVersion = 1;
// Magic (4) plus version (1). With nonce and tag a file is 33 bytes longer than its JSON text, so
// 100 bytes of text make 133.
constexpr size_t kHeaderSize = 5;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

class EncryptedSettingsFile final : public detail::SettingsFile {
 public:
  EncryptedSettingsFile() : SettingsFile("SecureStore", SecureStore::kFileName, 0600) {}
  // A plain memset on memory about to go away may be optimized out; OPENSSL_cleanse is not.
  ~EncryptedSettingsFile() override { OPENSSL_cleanse(m_key.data(), m_key.size()); }

  // An empty text is refused and the current key stays. The same text hashes to the same key, so
  // the loaded table and its pending changes are then left alone.
  void SetKey(const std::string& keyText) {
    LogLines logs;
    {
      std::lock_guard lock(mutex());
      if (keyText.empty()) {
        logs.emplace_back(LogType::Error, "SecureStore::SetKey: the key text is empty; pass the host's key setting");
      } else {
        std::array<unsigned char, 32> key{};
        unsigned int length = 0;
        EVP_Digest(keyText.data(), keyText.size(), key.data(), &length, EVP_sha256(), nullptr);
        if (!m_hasKey || key != m_key) {
          InvalidateLocked(logs);  // pending changes are written with the key they were made under
          m_key = key;
          m_hasKey = true;
        }
        OPENSSL_cleanse(key.data(), key.size());
      }
    }
    Flush(logs);
  }

  bool HasKeySet() {
    std::lock_guard lock(mutex());
    return m_hasKey;
  }

  void ForgetKey() {
    std::lock_guard lock(mutex());
    OPENSSL_cleanse(m_key.data(), m_key.size());
    m_hasKey = false;
  }

 protected:
  bool Usable(std::string* reason) const override {
    if (m_hasKey) return true;
    *reason = "SecureStore: no key is set; call SecureStore::SetKey with the host's key setting before using the store";
    return false;
  }

  // Builds the file image in one buffer: header at 0, nonce at 5, ciphertext at 17, tag at 17 +
  // text.size(). On nullopt, SaveLocked leaves the table marked as changed.
  std::optional<std::string> Encode(const std::string& text, std::string* error) override {
    std::string out(kHeaderSize + kNonceSize + text.size() + kTagSize, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    std::memcpy(bytes, kMagic, 4);
    bytes[4] = kVersion;
    unsigned char* nonce = bytes + kHeaderSize;
    unsigned char* cipher = nonce + kNonceSize;
    // GCM must not see one nonce twice under the same key, so each call draws a fresh one and a
    // failed draw ends the save.
    if (RAND_bytes(nonce, kNonceSize) != 1) {
      *error = "the system's random source failed; nothing was written";
      return std::nullopt;
    }
    const CipherContextPtr ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    int finalLength = 0;
    // The order matters: cipher, nonce length, then key and nonce. The update with a null output
    // feeds in the header as associated data; the next encrypts the text and overwrites length.
    // GCM ciphertext is as long as its text, so the tag lands right behind it, and it exists only
    // after EncryptFinal.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
                    EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, m_key.data(), nonce) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytes, kHeaderSize) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), cipher, &length, reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx.get(), cipher + length, &finalLength) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + text.size()) == 1;
    if (!ok) {
      *error = "encryption failed";
      return std::nullopt;
    }
    return out;
  }

  std::optional<std::string> Decode(const std::string& data, std::string* error) override {
    // The size test comes first so that the reads below stay inside the data. Exactly 33 bytes
    // pass, with an empty ciphertext.
    if (data.size() < kHeaderSize + kNonceSize + kTagSize || std::memcmp(data.data(), kMagic, 4) != 0 ||
        static_cast<unsigned char>(data[4]) != kVersion) {
      *error = "not a secure store file";
      return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const unsigned char* nonce = bytes + kHeaderSize;
    const unsigned char* cipher = nonce + kNonceSize;
    const size_t cipherSize = data.size() - kHeaderSize - kNonceSize - kTagSize;
    std::array<unsigned char, kTagSize> tag{};
    std::memcpy(tag.data(), cipher + cipherSize, kTagSize);
    std::string plain(cipherSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    const CipherContextPtr ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    int finalLength = 0;
    // The header goes in as associated data just as in Encode, or the tag would not match. The
    // expected tag must be set before DecryptFinal compares it.
    const bool setUp = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                       EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
                       EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, m_key.data(), nonce) == 1 &&
                       EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes, kHeaderSize) == 1 &&
                       EVP_DecryptUpdate(ctx.get(), out, &length, cipher, static_cast<int>(cipherSize)) == 1 &&
                       EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1;
    // Until DecryptFinal succeeds the output is unverified, so it is wiped instead of returned.
    if (!setUp || EVP_DecryptFinal_ex(ctx.get(), out + length, &finalLength) != 1) {
      OPENSSL_cleanse(plain.data(), plain.size());
      *error = "authentication failed: the file was altered or written with another key";
      return std::nullopt;
    }
    return plain;
  }

 private:
  std::array<unsigned char, 32> m_key{};
  bool m_hasKey = false;
};

EncryptedSettingsFile& File() {
  static EncryptedSettingsFile file;
  return file;
}

}  // namespace

void SecureStore::SetKey(const std::string& keyText) { File().SetKey(keyText); }
bool SecureStore::HasKeySet() { return File().HasKeySet(); }
int SecureStore::GetInt(const std::string& key, int defaultValue) { return File().GetInt(key, defaultValue); }
void SecureStore::SetInt(const std::string& key, int value) { File().SetInt(key, value); }
float SecureStore::GetFloat(const std::string& key, float defaultValue) { return File().GetFloat(key, defaultValue); }
void SecureStore::SetFloat(const std::string& key, float value) { File().SetFloat(key, value); }
std::string SecureStore::GetString(const std::string& key, const std::string& defaultValue) {
  return File().GetString(key, defaultValue);
}
void SecureStore::SetString(const std::string& key, const std::string& value) { File().SetString(key, value); }
bool SecureStore::HasKey(const std::string& key) { return File().HasKey(key); }
void SecureStore::DeleteKey(const std::string& key) { File().DeleteKey(key); }
void SecureStore::DeleteAll() { File().DeleteAll(); }
bool SecureStore::Save() { return File().Save(); }

// Dropping the table matters as much as dropping the key: a later SetKey would otherwise encode
// pending values after their own key had been wiped.
void SecureStore::Reset() {
  File().Reset();
  File().ForgetKey();
}

}  // namespace engine
