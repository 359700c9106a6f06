#pragma once

#include <stdexcept>
#include <string>

namespace ZvFramework {

// Raised by every cipher utility: bad key sizes, bad padding, invalid Base64, a missing keys file,
// a cipher used before its key is installed. Messages never contain key material.
class CryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ZvFramework
