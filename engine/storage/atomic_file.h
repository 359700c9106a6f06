#pragma once
// Whole-file replacement that never leaves a half-written file behind: the bytes go to a
// temporary file in the same directory, are flushed to disk, and the temporary is renamed over
// the target. A crash leaves either the old file or the new one.

#include <string>
#include <string_view>

namespace engine {

// Creates the parent directory when missing. False (and `error` set) on any failure, in which
// case the target is untouched.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode, std::string* error);

}  // namespace engine
