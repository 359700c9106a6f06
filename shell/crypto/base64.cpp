/*
 * Converts between bytes and Base64 text with OpenSSL's one-shot block functions, which take int
 * lengths and write into buffers the caller must size. Encode therefore checks the length and
 * allocates up front, and Decode strips and validates the text before handing it over.
 */
#include "crypto/base64.h"

#include <climits>

#include <openssl/evp.h>

#include "crypto/crypto_error.h"

namespace ZvFramework {

namespace {

bool IsAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string Base64::Encode(std::span<const uint8_t> bytes) {
  if (bytes.empty()) {
    return {};
  }
  // INT_MAX / 4 * 3 is 1610612733 bytes, which encode to 2147483644 characters, the largest
  // multiple of 4 that an int can hold.
  if (bytes.size() > static_cast<size_t>(INT_MAX / 4 * 3)) {
    throw CryptoError("Base64 encoding: input of " + std::to_string(bytes.size()) + " bytes is too large");
  }
  // Each started group of 3 bytes gives 4 characters, plus one for the NUL that EVP_EncodeBlock
  // appends: 5 bytes need 4 * 2 + 1 = 9, and the resize to the returned 8 drops the NUL.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
  text.resize(static_cast<size_t>(written));
  return text;
}

std::string Base64::Encode(std::string_view bytes) {
  return Encode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> Base64::Decode(std::string_view text) {
  // OpenSSL's block decoder tolerates stray blanks only at the ends and reports padding as
  // zero bytes, so the text is checked and compacted here and the padding length taken off.
  std::string compact;
  compact.reserve(text.size());
  for (char c : text) {
    if (!IsBlank(c)) {
      compact.push_back(c);
    }
  }
  if (compact.size() % 4 != 0) {
    throw CryptoError("invalid Base64 text: its length without blanks (" + std::to_string(compact.size()) +
                      ") is not a multiple of 4");
  }
  size_t padding = 0;
  while (padding < 2 && padding < compact.size() && compact[compact.size() - 1 - padding] == '=') {
    ++padding;
  }
  // A third "=" falls into the range checked here: "A===" counts 2 as padding and fails at
  // position 1. Positions refer to the text without blanks.
  for (size_t i = 0; i + padding < compact.size(); ++i) {
    if (!IsAlphabet(compact[i])) {
      throw CryptoError("invalid Base64 text: unexpected character at position " + std::to_string(i) +
                        " (padding \"=\" may only end the text, at most twice)");
    }
  }
  // Empty or all-blank text passes the checks above, 0 being a multiple of 4, and gives no bytes.
  if (compact.empty()) {
    return {};
  }
  if (compact.size() > static_cast<size_t>(INT_MAX)) {
    throw CryptoError("invalid Base64 text: too long");
  }
  std::vector<uint8_t> bytes(compact.size() / 4 * 3);
  const int written = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(compact.data()),
                                      static_cast<int>(compact.size()));
  if (written < 0) {
    throw CryptoError("invalid Base64 text: it does not decode");
  }
  // "TWE=" decodes to 3 bytes with a padding of 1, which leaves the 2 bytes of "Ma".
  bytes.resize(static_cast<size_t>(written) - padding);
  return bytes;
}

}  // namespace ZvFramework
