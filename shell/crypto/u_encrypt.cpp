/*
 * Supplies random text, RSA, DES and AES operations on top of OpenSSL. Two process-wide values sit
 * in SharedSlots, the parsed server key and the current DesCipher; a caller loads its own
 * reference and finishes with it even if another thread installs a successor. RSAEncrypt needs
 * SetServerPublicKey first, and the DES calls without a key argument need SetDesKey first;
 * otherwise they throw CryptoError. Calls that are given a key prepare it for that one call, while
 * the shared DES path reuses cipher contexts kept per thread.
 */
#include "crypto/u_encrypt.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include <openssl/rand.h>
#include <openssl/rsa.h>

#include "crypto/crypto_error.h"
#include "crypto/openssl_support.h"
#include "crypto/rsa_key_xml.h"
#include "engine/core/openssl_handles.h"

namespace ZvFramework {

namespace {

// The server key is parsed once when installed; encryption only reads it.
struct ServerKey {
  Crypto::PKeyPtr key;
};
SharedSlot<ServerKey> s_serverKey;

// Guards only the key text; the cipher built from it is published through desProvider, which has a
// mutex of its own.
std::mutex s_desKeyMutex;
std::string s_desKey;

// Starts at 1 because id 0 marks a thread without contexts. Atomic, so ciphers built on different
// threads still get different ids.
std::atomic<uint64_t> s_nextDesCipherId{1};

// This thread's contexts of the socket cipher, keyed for the DesCipher whose id they carry
// (0: none yet). Thread-local, so the socket thread decrypting and the main thread encrypting
// never share one; freeing a context wipes its key schedule.
struct DesContexts {
  uint64_t id = 0;
  engine::CipherContextPtr encrypt;
  engine::CipherContextPtr decrypt;
};
thread_local DesContexts t_desContexts;

std::vector<uint8_t> DesEcb(Crypto::Direction direction, const std::vector<uint8_t>& key,
                            const std::vector<uint8_t>& data) {
  if (key.size() != 8) {
    throw CryptoError("DES key must be exactly 8 bytes, got " + std::to_string(key.size()));
  }
  return Crypto::RunCipher(Crypto::Algorithm::DesEcb, direction, key, {}, data);
}

// Chooses the AES variant from the key length in bytes: 24 gives AES-192, for instance. Any other
// length throws while the arguments of RunCipher are still being evaluated, so the cipher is not
// started with it.
Crypto::Algorithm AesEcbFor(size_t keySize) {
  switch (keySize) {
    case 16:
      return Crypto::Algorithm::Aes128Ecb;
    case 24:
      return Crypto::Algorithm::Aes192Ecb;
    case 32:
      return Crypto::Algorithm::Aes256Ecb;
    default:
      throw CryptoError("AES key must be 16, 24 or 32 bytes, got " + std::to_string(keySize));
  }
}

// Copies byte for byte without any text conversion, so zero bytes and invalid UTF-8 survive; the
// string's size, not a terminator, carries the length.
std::string AsByteString(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Random texts and bytes end up as key material (an 8-letter GenerateRandom text is a DES key for
// SetDesKey), so they come from OpenSSL's cryptographic generator, not a plain pseudo-random one.
void FillRandom(uint8_t* bytes, size_t count) {
  Crypto::EnsureProviders();
  // A count of zero skips the loop, so ByteRandom may pass the data pointer of an empty vector.
  while (count > 0) {
    // RAND_bytes takes an int, so large requests are filled in pieces of at most 1 MiB: 2,500,000
    // bytes go as 1,048,576, 1,048,576 and 402,848.
    const int chunk = static_cast<int>(std::min<size_t>(count, 1 << 20));
    if (RAND_bytes(bytes, chunk) != 1) {
      throw CryptoError("random generator failed: " + Crypto::TakeOpenSslError("no entropy"));
    }
    bytes += chunk;
    count -= static_cast<size_t>(chunk);
  }
}

}  // namespace

const std::string UEncrypt::constant = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
std::string UEncrypt::DESprivateKey;
SharedSlot<DesCipher> UEncrypt::desProvider;

DesCipher::DesCipher(std::vector<uint8_t> key) : m_key(std::move(key)), m_id(s_nextDesCipherId++) {
  if (m_key.size() != 8) {
    const size_t size = m_key.size();
    // A constructor that throws never gets its destructor run, so the key is wiped here too. The
    // size is read beforehand, so the message does not depend on what the wipe leaves in the
    // vector.
    Crypto::Cleanse(m_key);
    throw CryptoError("DES key must be exactly 8 bytes, got " + std::to_string(size));
  }
}

// Runs when the last reference goes, which may be on a thread that loaded the cipher before
// SetDesKey replaced it. Contexts keyed from it are separate: a thread holds its pair until it
// runs another DesCipher or ends.
DesCipher::~DesCipher() { Crypto::Cleanse(m_key); }

std::vector<uint8_t> DesCipher::Encrypt(const std::vector<uint8_t>& data) const { return Run(true, data); }

std::vector<uint8_t> DesCipher::Decrypt(const std::vector<uint8_t>& data) const { return Run(false, data); }

// Reuses this thread's contexts when they carry this cipher's id and rekeys them otherwise. If the
// thread last ran cipher 1 and SetDesKey has installed cipher 2, the first call sees 1 != 2 and
// builds a new pair; later calls go straight to RunKeyedCipher.
std::vector<uint8_t> DesCipher::Run(bool encrypt, const std::vector<uint8_t>& data) const {
  DesContexts& contexts = t_desContexts;
  if (contexts.id != m_id) {
    const EVP_CIPHER* cipher = Crypto::Cipher(Crypto::Algorithm::DesEcb);
    engine::CipherContextPtr encryptContext(EVP_CIPHER_CTX_new());
    engine::CipherContextPtr decryptContext(EVP_CIPHER_CTX_new());
    // Both directions are keyed together (1 encrypts, 0 decrypts) because one id vouches for the
    // pair. On failure the locals free the new contexts, and the thread keeps its old pair and id.
    if (!encryptContext || !decryptContext ||
        EVP_CipherInit_ex2(encryptContext.get(), cipher, m_key.data(), nullptr, 1, nullptr) != 1 ||
        EVP_CipherInit_ex2(decryptContext.get(), cipher, m_key.data(), nullptr, 0, nullptr) != 1) {
      throw CryptoError("DES-ECB failed: " + Crypto::TakeOpenSslError("cannot initialise the cipher"));
    }
    // With padding on, a whole extra block is added when the input is already a multiple of 8: 8
    // bytes encrypt to 16, and 5 bytes to 8.
    EVP_CIPHER_CTX_set_padding(encryptContext.get(), 1);
    EVP_CIPHER_CTX_set_padding(decryptContext.get(), 1);
    // The old contexts (and their key schedule) go only once the new ones are ready.
    contexts.encrypt = std::move(encryptContext);
    contexts.decrypt = std::move(decryptContext);
    // Set last, so the id never names contexts that are not yet in place.
    contexts.id = m_id;
  }
  return Crypto::RunKeyedCipher(encrypt ? contexts.encrypt.get() : contexts.decrypt.get(),
                                encrypt ? Crypto::Direction::Encrypt : Crypto::Direction::Decrypt, "DES-ECB", data);
}

std::string UEncrypt::GenerateRandom(int Length) {
  std::string text;
  if (Length <= 0) {
    return text;
  }
  // Rejection sampling keeps the choice uniform: 52 * 4 = 208 values of a byte map evenly.
  constexpr unsigned kAccepted = 208;
  // The 52 is written out rather than taken from constant, so a change to the alphabet's length
  // must be carried over to both numbers.
  static_assert(kAccepted % 52 == 0);
  text.reserve(static_cast<size_t>(Length));
  uint8_t pool[64];
  // On average 52 of the 64 bytes in a round pass the filter (64 * 208 / 256), so an 8-letter text
  // rarely needs a second round.
  while (text.size() < static_cast<size_t>(Length)) {
    FillRandom(pool, sizeof pool);
    for (uint8_t byte : pool) {
      // Byte 60 gives index 60 % 52 = 8, the letter i. Byte 230 is dropped: keeping 208 to 255
      // would favour the first 48 letters. The size test stops the text at Length in the middle of
      // a pool.
      if (byte < kAccepted && text.size() < static_cast<size_t>(Length)) {
        text.push_back(constant[byte % constant.size()]);
      }
    }
  }
  return text;
}

std::vector<uint8_t> UEncrypt::ByteRandom(int length) {
  // A negative length becomes zero here, since casting it to size_t would ask for an enormous
  // vector.
  std::vector<uint8_t> bytes(length > 0 ? static_cast<size_t>(length) : 0);
  FillRandom(bytes.data(), bytes.size());
  return bytes;
}

void UEncrypt::RSAGenerateKey(std::string& privateKey, std::string& publicKey) {
  RSAGenerateKey(privateKey, publicKey, 1024);
}

void UEncrypt::RSAGenerateKey(std::string& privateKey, std::string& publicKey, int bits) {
  Crypto::EnsureProviders();
  // Tested while bits is still signed; a negative value would become a huge size_t in the cast
  // below.
  if (bits < 512) {
    throw CryptoError("RSAGenerateKey: a key of " + std::to_string(bits) + " bits is too small (512 at least)");
  }
  Crypto::PKeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits)));
  if (!key) {
    throw CryptoError("RSAGenerateKey failed: " + Crypto::TakeOpenSslError("key generation failed"));
  }
  // Both texts are written from the same key object, and only after generation succeeded, so a
  // failed generation leaves the caller's strings as they were.
  privateKey = Crypto::RsaKeyToXml(key.get(), Crypto::KeyPart::Private);
  publicKey = Crypto::RsaKeyToXml(key.get(), Crypto::KeyPart::Public);
}

void UEncrypt::SetServerPublicKey(const std::string& xml) {
  auto parsed = std::make_shared<ServerKey>();
  // Parsed into a fresh object before the Store, so the installed key is never modified while an
  // RSAEncrypt call is reading it.
  parsed->key = Crypto::RsaKeyFromXml(xml, Crypto::KeyPart::Public);
  s_serverKey.Store(std::move(parsed));
}

std::vector<uint8_t> UEncrypt::RSAEncrypt(const std::string& key) {
  const std::shared_ptr<const ServerKey> server = s_serverKey.Load();
  if (!server) {
    throw CryptoError("RSAEncrypt: the game server's public key is not set (apply the keys file first)");
  }
  const size_t modulusBytes = static_cast<size_t>(EVP_PKEY_get_size(server->key.get()));
  // PKCS #1 v1.5 needs 11 bytes of the block for its padding: 245 bytes with a 2048-bit key.
  const size_t limit = modulusBytes > 11 ? modulusBytes - 11 : 0;
  if (key.size() > limit) {
    throw CryptoError("RSAEncrypt: input of " + std::to_string(key.size()) + " bytes is too long; at most " +
                      std::to_string(limit) + " bytes fit");
  }
  const engine::PKeyContextPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, server->key.get(), nullptr));
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
    throw CryptoError("RSAEncrypt failed: " + Crypto::TakeOpenSslError("cannot initialise RSA"));
  }
  std::vector<uint8_t> output(modulusBytes);
  // Carries the buffer size in and the real length out. An RSA block is as long as the modulus, so
  // the buffer is large enough from the start.
  size_t written = output.size();
  if (EVP_PKEY_encrypt(ctx.get(), output.data(), &written, reinterpret_cast<const unsigned char*>(key.data()),
                       key.size()) != 1) {
    throw CryptoError("RSAEncrypt failed: " + Crypto::TakeOpenSslError("encryption failed"));
  }
  output.resize(written);
  return output;
}

// Parses the private key on each call and keeps nothing of it afterwards; the server key slot
// plays no part here.
std::vector<uint8_t> UEncrypt::RSADecrypt(const std::vector<uint8_t>& data, const std::string& privateKey) {
  const Crypto::PKeyPtr key = Crypto::RsaKeyFromXml(privateKey, Crypto::KeyPart::Private);
  const engine::PKeyContextPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
    throw CryptoError("RSADecrypt failed: " + Crypto::TakeOpenSslError("cannot initialise RSA"));
  }
  size_t written = 0;
  // With a null output OpenSSL reports only an upper bound for the plaintext, 256 bytes for a
  // 2048-bit key. The second call decrypts and sets written to the true length, to which the
  // buffer is then cut.
  if (EVP_PKEY_decrypt(ctx.get(), nullptr, &written, data.data(), data.size()) != 1) {
    throw CryptoError("RSADecrypt failed: " + Crypto::TakeOpenSslError("bad input"));
  }
  std::vector<uint8_t> output(written);
  if (EVP_PKEY_decrypt(ctx.get(), output.data(), &written, data.data(), data.size()) != 1) {
    throw CryptoError("RSADecrypt failed: " + Crypto::TakeOpenSslError("decryption failed"));
  }
  output.resize(written);
  return output;
}

void UEncrypt::SetDesKey(const std::string& key) {
  {
    // The inner scope releases the mutex before the cipher is built, so callers of desKey do not
    // wait for that.
    std::lock_guard lock(s_desKeyMutex);
    s_desKey = key;
  }
  // Built before the store, so a bad key throws and the old provider stays in place.
  auto provider = std::make_shared<const DesCipher>(Crypto::Utf8Bytes(key));
  desProvider.Store(std::move(provider));
}

std::string UEncrypt::desKey() {
  // The return value is copied while the lock is held; a reference would let a caller read the
  // text while SetDesKey assigns it.
  std::lock_guard lock(s_desKeyMutex);
  return s_desKey;
}

// Returns an owning pointer on purpose: in Provider()->Encrypt(data) the temporary lives to the
// end of the expression, so the cipher outlasts a SetDesKey made meanwhile.
std::shared_ptr<const DesCipher> UEncrypt::Provider() {
  std::shared_ptr<const DesCipher> provider = desProvider.Load();
  if (!provider) {
    throw CryptoError("the DES key is not set: call UEncrypt.SetDesKey first");
  }
  return provider;
}

std::vector<uint8_t> UEncrypt::DESEncryptByBytes(const std::vector<uint8_t>& data) { return Provider()->Encrypt(data); }

std::vector<uint8_t> UEncrypt::DESDecryptByBytes(const std::vector<uint8_t>& data) { return Provider()->Decrypt(data); }

std::string UEncrypt::DirectDESEncrypt(const std::vector<uint8_t>& data) {
  return AsByteString(DESEncryptByBytes(data));
}

std::string UEncrypt::DirectDESDecrypt(const std::vector<uint8_t>& data) {
  return AsByteString(DESDecryptByBytes(data));
}

// The key is measured in bytes, not letters: eight letters of which one takes two bytes in UTF-8
// make 9 bytes, and DesEcb throws.
std::vector<uint8_t> UEncrypt::DESEncrypt(const std::vector<uint8_t>& data, const std::string& desrgbKey) {
  return DesEcb(Crypto::Direction::Encrypt, Crypto::Utf8Bytes(desrgbKey), data);
}

std::string UEncrypt::DESDecrypt(const std::vector<uint8_t>& data, const std::string& desrgbKey) {
  return AsByteString(DesEcb(Crypto::Direction::Decrypt, Crypto::Utf8Bytes(desrgbKey), data));
}

std::vector<uint8_t> UEncrypt::AESEncrypt(const std::vector<uint8_t>& encryptStr, const std::vector<uint8_t>& key) {
  return Crypto::RunCipher(AesEcbFor(key.size()), Crypto::Direction::Encrypt, key, {}, encryptStr);
}

std::vector<uint8_t> UEncrypt::AESDecrypt(const std::vector<uint8_t>& decryptStr, const std::vector<uint8_t>& key) {
  return Crypto::RunCipher(AesEcbFor(key.size()), Crypto::Direction::Decrypt, key, {}, decryptStr);
}

}  // namespace ZvFramework
