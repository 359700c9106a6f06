#pragma once
// The 8-byte header in front of every bundle file; it tells how the body is encoded. The packer
// writes it and the player reads it.

#include <cstdint>
#include <vector>

namespace ZvFramework {

struct BundleFormat {
  static constexpr int HeaderLength = 8;
  // The body is the plain bundle container.
  static inline const std::vector<uint8_t> Plain{'J', 'p', 'A', 'c', 'y', 'z', '8', '7'};
  // The body is scrambled, then encrypted whole.
  static inline const std::vector<uint8_t> Encrypted{'Q', 'l', 'P', 'u', 's', 'v', '2', '0'};
  // The body is scrambled; its first byte is the length of an encrypted head.
  static inline const std::vector<uint8_t> EncryptedHead{'T', 'm', 'Q', 'z', 'x', 'q', '7', '5'};
};

}  // namespace ZvFramework
