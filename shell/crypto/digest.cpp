/*
 * Computes MD5 and SHA-1 digests with OpenSSL. A Hasher owns one context, initialised by the
 * constructor and again at the end of Final, so it can take a new message unless a call has
 * thrown. Md5 wraps a Hasher to give a fixed-size result, and the one-shot and file helpers each
 * run a temporary one.
 */
#include "crypto/digest.h"

#include <algorithm>
#include <fstream>

#include "crypto/crypto_error.h"

namespace ZvFramework::Crypto {

namespace {

std::span<const uint8_t> TextBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

Hasher::Hasher(DigestAlgorithm algorithm) : m_algorithm(algorithm), m_ctx(EVP_MD_CTX_new()) {
  if (!m_ctx) {
    throw CryptoError("EVP_MD_CTX_new failed: out of memory");
  }
  Start();
}

// Digest loads the providers on first use, so constructing a Hasher can also throw because a
// provider is missing.
void Hasher::Start() {
  if (EVP_DigestInit_ex2(m_ctx.get(), Digest(m_algorithm), nullptr) != 1) {
    Fail();
  }
}

void Hasher::Fail() const {
  const char* name = m_algorithm == DigestAlgorithm::Md5 ? "MD5" : "SHA1";
  throw CryptoError(std::string(name) + " failed: " + TakeOpenSslError("digest error"));
}

Hasher& Hasher::Update(std::span<const uint8_t> bytes) {
  if (EVP_DigestUpdate(m_ctx.get(), bytes.data(), bytes.size()) != 1) {
    Fail();
  }
  return *this;
}

Hasher& Hasher::Update(std::string_view text) { return Update(TextBytes(text)); }

std::vector<uint8_t> Hasher::Final() {
  // OpenSSL is not told how large the buffer is, so it must hold the full digest beforehand: 16
  // bytes for MD5, 20 for SHA-1.
  std::vector<uint8_t> digest(static_cast<size_t>(EVP_MD_get_size(Digest(m_algorithm))));
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(m_ctx.get(), digest.data(), &length) != 1) {
    Fail();
  }
  digest.resize(length);
  // A finalised context accepts no further updates until it is initialised again.
  Start();
  return digest;
}

// The parts are joined without separators, so "ab", "c" and "a", "bc" give the same digest.
std::vector<uint8_t> Hash(DigestAlgorithm algorithm, std::initializer_list<std::span<const uint8_t>> parts) {
  Hasher hasher(algorithm);
  for (const std::span<const uint8_t>& part : parts) {
    hasher.Update(part);
  }
  return hasher.Final();
}

Md5::Value Md5::Final() {
  const std::vector<uint8_t> digest = m_hasher.Final();
  Value value{};
  std::copy_n(digest.begin(), std::min(digest.size(), value.size()), value.begin());
  return value;
}

Md5::Value Md5Of(std::span<const uint8_t> bytes) { return Md5().Update(bytes).Final(); }

Md5::Value Md5Of(std::string_view text) { return Md5Of(TextBytes(text)); }

Md5::Value Md5OfFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw CryptoError("cannot open " + file.string());
  }
  Md5 md5;
  std::vector<char> buffer(1 << 16);
  // The last read usually comes up short and fails, yet gcount still holds its bytes: a
  // 70,000-byte file gives 65,536 and then 4,464. A count of 0 ends the loop, at once for an empty
  // file.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    md5.Update(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<size_t>(in.gcount())));
  }
  // End of file sets failbit with eofbit; badbit alone means the read itself failed (a folder,
  // an I/O error), and a digest of what came before it would be wrong.
  if (in.bad()) {
    throw CryptoError("cannot read " + file.string());
  }
  return md5.Final();
}

std::string Md5Hex(std::span<const uint8_t> bytes, engine::HexCase letters) {
  return engine::ToHex(Md5Of(bytes), letters);
}

std::string Md5Hex(std::string_view text, engine::HexCase letters) { return engine::ToHex(Md5Of(text), letters); }

std::string Md5FileHex(const std::filesystem::path& file, engine::HexCase letters) {
  return engine::ToHex(Md5OfFile(file), letters);
}

}  // namespace ZvFramework::Crypto
