#pragma once
// One entry of the version manifest: an archive, where it goes, and where it lies in the CDN's
// concatenated data file.

#include <cstdint>
#include <memory>
#include <string>

namespace ZvFramework {

class FileEntity {
 public:
  std::string fileName;  // archive name relative to the hot-update base and the zip directory
  std::string filePath;  // zip directory + fileName
  std::string savePath;  // the data directory the archive unpacks into
  std::string fileUrl;   // hot-update base URL + "/" + fileName
  std::string error;
  int64_t size = 0;
  std::string md5;        // 32 lower-case hexadecimal digits
  int32_t module = 0;     // module bits; 0 = base resources
  std::string check;      // change marker: equal markers, equal content
  uint32_t startPos = 0;  // first byte in the concatenated data file
  uint32_t endPos = 0;    // last byte (inclusive)

  // Whether a manifest name stays inside the folder it is joined to: not empty, not absolute
  // (no leading slash or backslash, no drive letter) and without a ".." part. The names come
  // from the server; nothing is read or written for a name that fails this.
  static bool IsSafeFileName(const std::string& fileName) {
    if (fileName.empty() || fileName[0] == '/' || fileName[0] == '\\') return false;
    if (fileName.size() >= 2 && fileName[1] == ':') return false;
    std::size_t start = 0;
    while (start <= fileName.size()) {
      const std::size_t end = fileName.find_first_of("/\\", start);
      const std::size_t stop = end == std::string::npos ? fileName.size() : end;
      if (stop - start == 2 && fileName.compare(start, 2, "..") == 0) return false;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return true;
  }
};

using FileEntityPtr = std::shared_ptr<FileEntity>;

}  // namespace ZvFramework
