#include "crypto/bundle_scramble.h"

#include <string>

#include "crypto/crypto_error.h"

namespace ZvFramework {

namespace {

void XorWithPositions(std::vector<uint8_t>& body, int offset, int modulus) {
  if (modulus <= 0) {
    throw CryptoError("bundle scrambling: the modulus must be greater than 0, got " + std::to_string(modulus));
  }
  // The sum is kept in 64 bits so that a large offset cannot overflow. A negative offset gives a
  // negative remainder, whose low byte (two's complement) is what the packer XORs with too.
  for (size_t i = 0; i < body.size(); ++i) {
    const int64_t position = (static_cast<int64_t>(i) + offset) % modulus;
    body[i] ^= static_cast<uint8_t>(position & 0xFF);
  }
}

}  // namespace

void Unscramble(std::vector<uint8_t>& body, int offset, int modulus) { XorWithPositions(body, offset, modulus); }

void Scramble(std::vector<uint8_t>& body, int offset, int modulus) { XorWithPositions(body, offset, modulus); }

}  // namespace ZvFramework
