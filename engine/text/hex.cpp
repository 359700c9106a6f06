/*
 * Fills a text sized up front from a table of sixteen digits, so 0x2F gives "2f" and no bytes give
 * an empty text.
 */
#include "engine/text/hex.h"

namespace engine {

std::string ToHex(std::span<const std::uint8_t> bytes, HexCase letters) {
  const char* digits = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[2 * i] = digits[bytes[i] >> 4];
    text[2 * i + 1] = digits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace engine
