/*
 * Computes MD5 digests over a whole buffer or a part of it and compares them with expected ones.
 * Everything goes through Digest, which gives an empty string when it can't produce a digest, and
 * the comparisons treat an empty digest as a mismatch.
 */
#include "download/file_check.h"

#include <algorithm>
#include <cctype>

#include "crypto/crypto_error.h"
#include "crypto/digest.h"

namespace VuRaRu {

namespace {

// Both values are known to be non-negative before the casts, so the unsigned sum can't wrap. In a
// buffer of 10, offset 8 with count 2 fits, count 3 does not, and offset 10 with count 0 does.
bool InRange(const std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count) {
  return offset >= 0 && count >= 0 &&
         static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) <=
             static_cast<std::uint64_t>(buffer.size());
}

}  // namespace

std::string FileCheck::Digest(const std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count) {
  if (!InRange(buffer, offset, count)) return {};
  const std::span<const std::uint8_t> range(buffer.data() + offset, static_cast<std::size_t>(count));
  try {
    return ZvFramework::Crypto::Md5Hex(range, engine::HexCase::Upper);
  } catch (const ZvFramework::CryptoError&) {
    return {};  // no digest: every comparison fails
  }
}

bool FileCheck::SameDigest(const std::string& digest, const std::string& md5) {
  return !digest.empty() && digest.size() == md5.size() &&
         std::equal(digest.begin(), digest.end(), md5.begin(), [](char x, char y) {
           // toupper is undefined for negative values, which a plain char may hold, hence the
           // casts.
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// Appends to sb without clearing it; a range outside the buffer adds nothing.
void FileCheck::CheckByMD5(const std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count,
                           std::string& sb) {
  sb += Digest(buffer, offset, count);
}

void FileCheck::CheckByMD5(const std::vector<std::uint8_t>& buffer, std::string& sb) {
  CheckByMD5(buffer, 0, static_cast<std::int64_t>(buffer.size()), sb);
}

bool FileCheck::CheckByMD5(const std::vector<std::uint8_t>& buffer, const std::string& md5) {
  return CheckByMD5(buffer, 0, static_cast<std::int64_t>(buffer.size()), md5);
}

bool FileCheck::CheckByMD5(const std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count,
                           const std::string& md5) {
  return SameDigest(Digest(buffer, offset, count), md5);
}

// Unlike SameDigest this compares case too, so recordMD5 has to be in upper case to match. It is
// overwritten with the new digest either way, and becomes empty when there is none.
bool FileCheck::CheckMD5(const std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count,
                         std::string& recordMD5) {
  const std::string digest = Digest(buffer, offset, count);
  const bool same = !digest.empty() && digest == recordMD5;
  recordMD5 = digest;
  return same;
}

}  // namespace VuRaRu
