#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/evp.h>

// Plumbing shared by the cipher classes: provider loading, fetched algorithms and a one-shot
// cipher run. Owning handles of OpenSSL objects are in engine/core/openssl_handles.h, digests in
// crypto/digest.h. Not exposed to Lua.
namespace ZvFramework::Crypto {

// Loads OpenSSL's "legacy" provider (single DES lives there) and the "default" provider once per
// process, thread-safely, and fetches the algorithms below. Loading a provider explicitly turns off
// the implicit default one, hence both. Throws CryptoError when the legacy provider cannot be
// loaded; a later call tries again.
void EnsureProviders();

enum class Algorithm { DesEcb, DesCbc, Aes128Ecb, Aes192Ecb, Aes256Ecb, Aes256Cbc };

// The fetched cipher implementation, fetched once and kept for the life of the process.
const EVP_CIPHER* Cipher(Algorithm algorithm);

enum class DigestAlgorithm { Md5, Sha1 };

// The fetched digest implementation, fetched once like the ciphers.
const EVP_MD* Digest(DigestAlgorithm algorithm);

enum class Direction { Encrypt, Decrypt };

// Runs the whole of `input` through the cipher as one message with PKCS #7 padding. `iv` is
// ignored by ECB modes. Key and IV sizes must match the algorithm (checked by the callers, whose
// messages name the operation). Throws CryptoError on a wrong length or bad padding.
std::vector<uint8_t> RunCipher(Algorithm algorithm, Direction direction, std::span<const uint8_t> key,
                               std::span<const uint8_t> iv, std::span<const uint8_t> input);

// As RunCipher, on a context the caller keeps keyed for its algorithm (EVP_CipherInit_ex2 with
// the cipher and key, and PKCS #7 padding on, once): each call restarts it for one message without setting the key up
// again. `name` is the algorithm's name for the error messages. A context serves one thread at
// a time.
std::vector<uint8_t> RunKeyedCipher(EVP_CIPHER_CTX* context, Direction direction, const char* name,
                                    std::span<const uint8_t> input);

// The bytes of a text as a single-byte ASCII encoder gives them: every character outside ASCII
// (one UTF-8 sequence, or one stray byte of a broken one) becomes '?'. Key and IV texts of the DES
// helpers are encoded this way, so a key with a non-ASCII letter still has one byte per character.
std::vector<uint8_t> AsciiBytes(std::string_view text);

std::vector<uint8_t> Utf8Bytes(std::string_view text);

// Overwrites secret bytes before their buffer is released.
void Cleanse(std::vector<uint8_t>& bytes);

// Key material that is wiped when it goes out of scope, on success and on error alike.
struct SecretBytes {
  std::vector<uint8_t> value;

  explicit SecretBytes(std::vector<uint8_t> bytes) : value(std::move(bytes)) {}
  ~SecretBytes() { Cleanse(value); }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
};

// The oldest error on OpenSSL's error queue as text, or `fallback` if the queue is empty; the
// queue is cleared either way so that stale errors never leak into a later message.
std::string TakeOpenSslError(const char* fallback);

}  // namespace ZvFramework::Crypto
