#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/openssl_support.h"
#include "engine/core/openssl_handles.h"
#include "engine/text/hex.h"

// Message digests over the fetched OpenSSL implementations: an incremental form, one-shot helpers
// for bytes, texts and files, and their hexadecimal text (engine::ToHex). Every failure throws
// CryptoError; texts are digested as their UTF-8 bytes.
namespace ZvFramework::Crypto {

// Feeds a message in any number of pieces. Final() returns the digest of everything given since
// construction or the previous Final() and starts the next message.
class Hasher {
 public:
  explicit Hasher(DigestAlgorithm algorithm);

  Hasher& Update(std::span<const uint8_t> bytes);
  Hasher& Update(std::string_view text);
  std::vector<uint8_t> Final();

 private:
  void Start();
  [[noreturn]] void Fail() const;

  DigestAlgorithm m_algorithm;
  engine::DigestContextPtr m_ctx;
};

// The digest of the concatenation of `parts`.
std::vector<uint8_t> Hash(DigestAlgorithm algorithm, std::initializer_list<std::span<const uint8_t>> parts);

class Md5 {
 public:
  static constexpr size_t kSize = 16;
  using Value = std::array<uint8_t, kSize>;

  Md5() : m_hasher(DigestAlgorithm::Md5) {}

  Md5& Update(std::span<const uint8_t> bytes) {
    m_hasher.Update(bytes);
    return *this;
  }
  Md5& Update(std::string_view text) {
    m_hasher.Update(text);
    return *this;
  }
  Value Final();

 private:
  Hasher m_hasher;
};

Md5::Value Md5Of(std::span<const uint8_t> bytes);
Md5::Value Md5Of(std::string_view text);
// Reads the file in pieces. Throws CryptoError "cannot open <file>" or "cannot read <file>".
Md5::Value Md5OfFile(const std::filesystem::path& file);

std::string Md5Hex(std::span<const uint8_t> bytes, engine::HexCase letters = engine::HexCase::Lower);
std::string Md5Hex(std::string_view text, engine::HexCase letters = engine::HexCase::Lower);
std::string Md5FileHex(const std::filesystem::path& file, engine::HexCase letters = engine::HexCase::Lower);

}  // namespace ZvFramework::Crypto
