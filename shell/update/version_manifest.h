#pragma once
// The manifest format shared by "version.txt" and "version_remote.txt": a signed 32-bit entry
// count, then the entries back to back, each fileName, md5 (strings: unsigned LEB128 byte count
// + UTF-8), size (int64), check (string), module (int32), startPos, endPos (uint32); all
// integers little-endian. No header, no checksum; bytes after the last entry are ignored.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "download/file_entity.h"

namespace ZvFramework {

// A manifest that ends before its entries do.
class ManifestFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ManifestEntry {
  std::string fileName;
  std::string md5;
  int64_t size = 0;
  std::string check;
  int32_t module = 0;
  uint32_t startPos = 0;
  uint32_t endPos = 0;
};

class VersionManifest {
 public:
  // Throws ManifestFormatError ("Unable to read beyond the end of the stream.") when the bytes
  // end early. Nothing is allocated ahead of the data that is actually there.
  static std::vector<ManifestEntry> Read(const std::vector<uint8_t>& bytes);
  static std::vector<uint8_t> Write(const std::vector<ManifestEntry>& entries);
  static ManifestEntry EntryOf(const FileEntity& entity);
  // Writes atomically (temporary file, then rename) so that a crash never leaves half a manifest.
  static void WriteFile(const std::string& path, const std::vector<ManifestEntry>& entries);
};

}  // namespace ZvFramework
