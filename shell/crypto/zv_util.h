#pragma once

#include <string>

namespace ZvFramework {

class ZVUtil {
 public:
  // MD5 of the UTF-8 bytes of `source` as 32 lower-case hexadecimal characters.
  static std::string md5(const std::string& source);
};

}  // namespace ZvFramework
