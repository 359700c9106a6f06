#pragma once
// Writes zip archives with libzip: deflated entries with a fixed time stamp, so that the same
// content always gives the same archive bytes (and so the same MD5 in the manifest).

#include <cstdint>
#include <string>
#include <vector>

namespace zvpack {

struct ZipEntry {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The archive's bytes. Throws PackError when libzip fails.
std::vector<uint8_t> WriteZip(const std::vector<ZipEntry>& entries);

}  // namespace zvpack
