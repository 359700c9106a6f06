#pragma once
// MD5 comparison of a byte range. Digests are produced as 32 upper-case hexadecimal digits;
// the CheckByMD5 comparisons ignore case, CheckMD5 compares exactly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VuRaRu {

class FileCheck {
 public:
  // Appends the digest of `count` bytes of `buffer` from `offset` on. A range that does not lie
  // inside the buffer appends nothing.
  static void CheckByMD5(const std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count,
                         std::string& sb);
  static void CheckByMD5(const std::vector<std::uint8_t>& buffer, std::string& sb);
  static bool CheckByMD5(const std::vector<std::uint8_t>& buffer, const std::string& md5);
  // False as well when the range does not lie inside the buffer.
  static bool CheckByMD5(const std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count,
                         const std::string& md5);
  // Exact comparison with `recordMD5`, which then holds the computed digest.
  static bool CheckMD5(const std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count,
                       std::string& recordMD5);

  // The upper-case digest of the range, empty when the range does not lie inside the buffer.
  static std::string Digest(const std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count);
  // Whether a computed digest is the recorded one: both present, letter case aside.
  static bool SameDigest(const std::string& digest, const std::string& md5);
};

}  // namespace VuRaRu
