#pragma once

#include <stdexcept>

namespace zvpack {

// Bad input or a failed write. The message is one line that names the file or folder at fault
// and, where there is one, what to do instead; it never holds key material.
class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zvpack
