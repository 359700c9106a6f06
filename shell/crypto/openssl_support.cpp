#include "crypto/openssl_support.h"

#include <array>
#include <atomic>
#include <climits>
#include <mutex>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>

#include "crypto/crypto_error.h"
#include "engine/core/openssl_handles.h"

namespace ZvFramework::Crypto {

namespace {

constexpr std::array<const char*, 6> kCipherNames = {"DES-ECB",     "DES-CBC",     "AES-128-ECB",
                                                     "AES-192-ECB", "AES-256-ECB", "AES-256-CBC"};

constexpr std::array<const char*, 2> kDigestNames = {"MD5", "SHA1"};

struct Providers {
  // Double-checked: the flag makes the common path lock-free; the mutex serialises the first
  // load (std::call_once is avoided because an exception out of it is not portable).
  std::atomic<bool> loaded{false};
  std::mutex mutex;
  engine::ProviderPtr legacy;
  engine::ProviderPtr defaults;
  std::array<engine::CipherPtr, kCipherNames.size()> ciphers{};
  std::array<engine::DigestPtr, kDigestNames.size()> digests{};
};

Providers& State() {
  // Never destroyed: worker threads may still run a cipher while static destructors run at exit.
  static Providers* state = new Providers();
  return *state;
}

// Runs under the mutex. What succeeded is kept, so a retry after a failure loads only the rest.
void LoadProviders(Providers& state) {
  if (state.legacy == nullptr) {
    state.legacy.reset(OSSL_PROVIDER_load(nullptr, "legacy"));
    if (state.legacy == nullptr) {
      throw CryptoError("OpenSSL's \"legacy\" provider could not be loaded (" + TakeOpenSslError("no detail") +
                        "); single DES needs it: install the OpenSSL modules or point OPENSSL_MODULES at them");
    }
  }
  if (state.defaults == nullptr) {
    state.defaults.reset(OSSL_PROVIDER_load(nullptr, "default"));
    if (state.defaults == nullptr) {
      throw CryptoError("OpenSSL's \"default\" provider could not be loaded (" + TakeOpenSslError("no detail") + ")");
    }
  }
  for (size_t i = 0; i < kCipherNames.size(); ++i) {
    if (state.ciphers[i] == nullptr) {
      state.ciphers[i].reset(EVP_CIPHER_fetch(nullptr, kCipherNames[i], nullptr));
    }
    if (state.ciphers[i] == nullptr) {
      throw CryptoError(std::string("cipher ") + kCipherNames[i] +
                        " is not available from the loaded OpenSSL providers (" + TakeOpenSslError("no detail") + ")");
    }
  }
  for (size_t i = 0; i < kDigestNames.size(); ++i) {
    if (state.digests[i] == nullptr) {
      state.digests[i].reset(EVP_MD_fetch(nullptr, kDigestNames[i], nullptr));
    }
    if (state.digests[i] == nullptr) {
      throw CryptoError(std::string("digest ") + kDigestNames[i] +
                        " is not available from the loaded OpenSSL providers (" + TakeOpenSslError("no detail") + ")");
    }
  }
}

// One message through a context that is initialised for it: PKCS #7 padding on, the whole input
// in one update, then the final block.
// `what` names the operation in errors; it is made only when one is raised (a keyed context
// runs once per socket message).
template <class What>
std::vector<uint8_t> CipherMessage(EVP_CIPHER_CTX* ctx, bool encrypt, const What& what,
                                   std::span<const uint8_t> input) {
  const int block = EVP_CIPHER_CTX_get_block_size(ctx);
  std::vector<uint8_t> output(input.size() + static_cast<size_t>(block));
  int written = 0;
  if (EVP_CipherUpdate(ctx, output.data(), &written, input.data(), static_cast<int>(input.size())) != 1) {
    Cleanse(output);
    throw CryptoError(what() + " failed: " + TakeOpenSslError("cipher update failed"));
  }
  int last = 0;
  if (EVP_CipherFinal_ex(ctx, output.data() + written, &last) != 1) {
    Cleanse(output);
    if (!encrypt && input.size() % static_cast<size_t>(block) != 0) {
      ERR_clear_error();
      throw CryptoError(what() + " failed: the input length " + std::to_string(input.size()) +
                        " is not a multiple of the block size " + std::to_string(block));
    }
    throw CryptoError(what() + " failed: " + TakeOpenSslError("bad padding"));
  }
  output.resize(static_cast<size_t>(written + last));
  return output;
}

}  // namespace

void EnsureProviders() {
  Providers& state = State();
  if (state.loaded.load(std::memory_order_acquire)) {
    return;
  }
  std::lock_guard lock(state.mutex);
  if (!state.loaded.load(std::memory_order_relaxed)) {
    LoadProviders(state);
    state.loaded.store(true, std::memory_order_release);
  }
}

const EVP_CIPHER* Cipher(Algorithm algorithm) {
  EnsureProviders();
  return State().ciphers[static_cast<size_t>(algorithm)].get();
}

const EVP_MD* Digest(DigestAlgorithm algorithm) {
  EnsureProviders();
  return State().digests[static_cast<size_t>(algorithm)].get();
}

std::vector<uint8_t> RunCipher(Algorithm algorithm, Direction direction, std::span<const uint8_t> key,
                               std::span<const uint8_t> iv, std::span<const uint8_t> input) {
  const EVP_CIPHER* cipher = Cipher(algorithm);
  const char* name = kCipherNames[static_cast<size_t>(algorithm)];
  const bool encrypt = direction == Direction::Encrypt;
  const std::string what = std::string(name) + (encrypt ? " encryption" : " decryption");

  if (key.size() != static_cast<size_t>(EVP_CIPHER_get_key_length(cipher))) {
    throw CryptoError(what + ": the key must be " + std::to_string(EVP_CIPHER_get_key_length(cipher)) + " bytes, got " +
                      std::to_string(key.size()));
  }
  const int ivLength = EVP_CIPHER_get_iv_length(cipher);
  if (ivLength > 0 && iv.size() != static_cast<size_t>(ivLength)) {
    throw CryptoError(what + ": the IV must be " + std::to_string(ivLength) + " bytes, got " +
                      std::to_string(iv.size()));
  }
  if (input.size() > static_cast<size_t>(INT_MAX) - 64) {
    throw CryptoError(what + ": input of " + std::to_string(input.size()) + " bytes is too large");
  }

  const engine::CipherContextPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) {
    throw CryptoError("EVP_CIPHER_CTX_new failed: out of memory");
  }
  if (EVP_CipherInit_ex2(ctx.get(), cipher, key.data(), ivLength > 0 ? iv.data() : nullptr, encrypt ? 1 : 0, nullptr) !=
      1) {
    throw CryptoError(what + " failed: " + TakeOpenSslError("cannot initialise the cipher"));
  }
  // Padding is on by default; set it anyway, as every caller relies on PKCS #7.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
  return CipherMessage(
      ctx.get(), encrypt, [&] { return what; }, input);
}

std::vector<uint8_t> RunKeyedCipher(EVP_CIPHER_CTX* context, Direction direction, const char* name,
                                    std::span<const uint8_t> input) {
  const bool encrypt = direction == Direction::Encrypt;
  const auto what = [&] { return std::string(name) + (encrypt ? " encryption" : " decryption"); };
  if (input.size() > static_cast<size_t>(INT_MAX) - 64) {
    throw CryptoError(what() + ": input of " + std::to_string(input.size()) + " bytes is too large");
  }
  // Null cipher and key keep both, and the padding set with the key: this only restarts the
  // message (and forgets what an earlier failed one left behind); the key schedule is not set
  // up again.
  if (EVP_CipherInit_ex2(context, nullptr, nullptr, nullptr, encrypt ? 1 : 0, nullptr) != 1) {
    throw CryptoError(what() + " failed: " + TakeOpenSslError("cannot initialise the cipher"));
  }
  return CipherMessage(context, encrypt, what, input);
}

std::vector<uint8_t> AsciiBytes(std::string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      bytes.push_back(lead);
      ++i;
      continue;
    }
    // One '?' per UTF-8 sequence: skip the continuation bytes that belong to this lead byte.
    size_t length = 1;
    if ((lead & 0xE0) == 0xC0) {
      length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
    }
    size_t consumed = 1;
    while (consumed < length && i + consumed < text.size() &&
           (static_cast<uint8_t>(text[i + consumed]) & 0xC0) == 0x80) {
      ++consumed;
    }
    bytes.push_back('?');
    i += consumed;
  }
  return bytes;
}

std::vector<uint8_t> Utf8Bytes(std::string_view text) { return {text.begin(), text.end()}; }

void Cleanse(std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) {
    OPENSSL_cleanse(bytes.data(), bytes.size());
  }
}

std::string TakeOpenSslError(const char* fallback) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) {
    return fallback;
  }
  const char* reason = ERR_reason_error_string(code);
  return reason != nullptr ? std::string(reason) : std::string(fallback);
}

}  // namespace ZvFramework::Crypto
