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
  std::string md5;       // 32 lower-case hexadecimal digits
  int32_t module = 0;    // module bits; 0 = base resources
  std::string check;     // change marker: equal markers, equal content
  uint32_t startPos = 0; // first byte in the concatenated data file
  uint32_t endPos = 0;   // last byte (inclusive)
};

using FileEntityPtr = std::shared_ptr<FileEntity>;

}  // namespace ZvFramework
