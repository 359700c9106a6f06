#pragma once

#include <string>

namespace zvshell {

// Writes `text` to `path` through a temporary file beside it, so that a reader never sees half of
// it. False, with the reason in `error`, when it cannot be written.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace zvshell
