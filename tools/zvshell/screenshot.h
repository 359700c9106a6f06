#pragma once
// The player's picture of the screen: the main camera's view (or, with no camera, every canvas)
// rendered by the software renderer at the screen's size and written as a PNG, so that a game
// developer can see what their game shows without a screen.

#include <string>

namespace zvshell {

class Screenshot {
 public:
  // The reason `path` cannot take a screenshot (a missing or read-only folder, a directory in
  // its place); empty when it can.
  static std::string CheckWritable(const std::string& path);
  // Renders the screen now and writes it to `path` (through a temporary file). False, with the
  // reason in `error`, when it cannot be written.
  static bool Write(const std::string& path, std::string& error);
};

}  // namespace zvshell
