#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ZvFramework {

// Base64 with the standard alphabet and "=" padding.
class Base64 {
 public:
  static std::string Encode(std::span<const uint8_t> bytes);
  static std::string Encode(std::string_view bytes);

  // Blanks (space, tab, CR, LF) anywhere in the text are skipped, as the servers' own decoder
  // does; anything else outside the alphabet, a length that is not a multiple of 4 or misplaced
  // padding raises CryptoError.
  static std::vector<uint8_t> Decode(std::string_view text);
};

}  // namespace ZvFramework
