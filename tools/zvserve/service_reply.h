#pragma once

#include <string>

namespace zvserve {

// What one of the JSON services answers: built from the live config alone, so the shapes can be
// checked without a socket.
struct ServiceReply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
};

// The answer of a service configured to fail with `status`.
inline ServiceReply StatusReply(int status) {
  return {status, "zvserve: configured status " + std::to_string(status) + "\n", "text/plain"};
}

}  // namespace zvserve
