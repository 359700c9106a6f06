#pragma once

#include <stdexcept>

namespace zvserve {

// A server that cannot start as asked: a config that does not parse or names an unknown key or
// mode, a missing content folder, an unusable keys file, a port that cannot be bound. The
// message is one line that says which value is at fault; it never holds key material.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zvserve
