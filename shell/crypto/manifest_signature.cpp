/*
 * Signs and verifies a version number together with its manifest, using Ed25519 from OpenSSL. Sign
 * and Verify both build the signed text with Message, so the two sides agree byte for byte.
 * Signing takes the PEM private key and verification the Base64 public key, the two forms Generate
 * returns. Each public method calls EnsureProviders before it uses OpenSSL. Unusable keys and
 * OpenSSL set-up failures throw CryptoError, while a signature that does not match is an ordinary
 * false.
 */
#include "crypto/manifest_signature.h"

#include <array>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "crypto/base64.h"
#include "crypto/crypto_error.h"
#include "crypto/openssl_support.h"
#include "engine/core/openssl_handles.h"
#include "engine/text/hex.h"

namespace ZvFramework {

namespace {

// Raw sizes fixed by Ed25519. In Base64 they become 44 and 88 characters.
constexpr size_t kPublicKeySize = 32;
constexpr size_t kSignatureSize = 64;

// The result is a view into the caller's text and must not outlive it. Text of blanks alone gives
// an empty view; for " ab\n" first is 1 and last is 2, so two characters remain.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Shared by CheckPublicKey and Verify, so a key that passes the check is accepted by the same
// rules later. Callers run EnsureProviders first.
engine::PKeyPtr PublicKey(const std::string& publicKeyBase64) {
  std::vector<uint8_t> raw;
  try {
    raw = Base64::Decode(Trimmed(publicKeyBase64));
  } catch (const CryptoError&) {
    // Replaces the decoder's own message so that the error says which text was bad.
    throw CryptoError("the manifest public key is not valid Base64");
  }
  if (raw.size() != kPublicKeySize)
    throw CryptoError("the manifest public key must decode to 32 bytes, not " + std::to_string(raw.size()));
  engine::PKeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw.data(), raw.size()));
  if (!key) throw CryptoError("the manifest public key: " + Crypto::TakeOpenSslError("not an Ed25519 key"));
  return key;
}

}  // namespace

void ManifestSignature::CheckPublicKey(const std::string& publicKeyBase64) {
  Crypto::EnsureProviders();
  // The key is built only for the checks on the way and is freed at once.
  PublicKey(publicKeyBase64);
}

ManifestSignature::KeyPair ManifestSignature::Generate() {
  Crypto::EnsureProviders();
  engine::PKeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!key) throw CryptoError("Ed25519 key generation: " + Crypto::TakeOpenSslError("failed"));
  engine::BioPtr bio(BIO_new(BIO_s_mem()));
  // The null cipher and passphrase arguments write the PEM unencrypted.
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw CryptoError("Ed25519 key: " + Crypto::TakeOpenSslError("cannot write the private key"));
  char* data = nullptr;
  // The pointer leads into the BIO's own buffer, which has no terminating zero and goes away with
  // the BIO; hence the copy by length.
  const long length = BIO_get_mem_data(bio.get(), &data);
  KeyPair pair;
  pair.privateKeyPem.assign(data, static_cast<size_t>(length));
  std::array<uint8_t, kPublicKeySize> raw{};
  // Passed as the room available and returned as the bytes written, so it is compared again after
  // the call.
  size_t rawSize = raw.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &rawSize) != 1 || rawSize != raw.size())
    throw CryptoError("Ed25519 key: " + Crypto::TakeOpenSslError("cannot read the public key"));
  pair.publicKeyBase64 = Base64::Encode(std::span<const uint8_t>(raw.data(), raw.size()));
  return pair;
}

// For number "12" the text is three lines: the label, 12, and the 64 hexadecimal digits of the
// manifest's SHA-256. Changing a single byte of this layout makes existing signatures fail.
std::string ManifestSignature::Message(std::string_view versionNum, std::span<const uint8_t> manifest) {
  Crypto::EnsureProviders();
  std::array<uint8_t, EVP_MAX_MD_SIZE> digest{};
  size_t size = 0;
  if (EVP_Q_digest(nullptr, "SHA256", nullptr, manifest.data(), manifest.size(), digest.data(), &size) != 1)
    throw CryptoError("SHA-256: " + Crypto::TakeOpenSslError("failed"));
  return "zvshell resource version 1\n" + std::string(versionNum) + "\n" +
         engine::ToHex(std::span<const uint8_t>(digest.data(), size)) + "\n";
}

std::string ManifestSignature::Sign(const std::string& privateKeyPem, std::string_view versionNum,
                                    std::span<const uint8_t> manifest) {
  Crypto::EnsureProviders();
  engine::BioPtr bio(BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size())));
  engine::PKeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  // PEM can hold keys of other algorithms, which load just as well, so the type is checked too.
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
    throw CryptoError("the signing key is not an Ed25519 private key in PEM form");
  const std::string message = Message(versionNum, manifest);
  engine::DigestContextPtr ctx(EVP_MD_CTX_new());
  std::array<uint8_t, kSignatureSize> signature{};
  size_t size = signature.size();
  // No digest is named because Ed25519 does its own hashing; for the same reason OpenSSL takes the
  // message in one call rather than in updates.
  if (!ctx || EVP_DigestSignInit_ex(ctx.get(), nullptr, nullptr, nullptr, nullptr, key.get(), nullptr) != 1 ||
      EVP_DigestSign(ctx.get(), signature.data(), &size, reinterpret_cast<const uint8_t*>(message.data()),
                     message.size()) != 1)
    throw CryptoError("Ed25519 signing: " + Crypto::TakeOpenSslError("failed"));
  return Base64::Encode(std::span<const uint8_t>(signature.data(), size)) + "\n";
}

bool ManifestSignature::Verify(const std::string& publicKeyBase64, std::string_view versionNum,
                               std::span<const uint8_t> manifest, std::string_view signatureText) {
  Crypto::EnsureProviders();
  // Built before the signature is looked at, so a wrongly configured key throws instead of passing
  // for a bad signature.
  engine::PKeyPtr key = PublicKey(publicKeyBase64);
  std::vector<uint8_t> signature;
  try {
    signature = Base64::Decode(Trimmed(signatureText));
  } catch (const CryptoError&) {
    return false;
  }
  if (signature.size() != kSignatureSize) return false;
  const std::string message = Message(versionNum, manifest);
  engine::DigestContextPtr ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit_ex(ctx.get(), nullptr, nullptr, nullptr, nullptr, key.get(), nullptr) != 1)
    throw CryptoError("Ed25519 verification: " + Crypto::TakeOpenSslError("cannot start"));
  // The result is 1 for a match, 0 for a mismatch and may be negative for other errors, so only a
  // comparison with 1 is right; a plain truth test would accept a negative value.
  const int verdict = EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                                       reinterpret_cast<const uint8_t*>(message.data()), message.size());
  if (verdict != 1) Crypto::TakeOpenSslError("");  // a wrong signature leaves an error on the queue
  return verdict == 1;
}

}  // namespace ZvFramework
