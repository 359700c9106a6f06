#pragma once

#include <cstdint>
#include <vector>

// The byte scrambling of encoded bundle bodies, shared by the packer and the bundle loader:
// byte i is XORed with the low byte of ((i + offset) % modulus). XOR is its own inverse, so the
// two functions do the same thing; both exist so that call sites read as what they mean.
namespace ZvFramework {

// Throws CryptoError when `modulus` is 0 or less.
void Unscramble(std::vector<uint8_t>& body, int offset, int modulus);
void Scramble(std::vector<uint8_t>& body, int offset, int modulus);

}  // namespace ZvFramework
