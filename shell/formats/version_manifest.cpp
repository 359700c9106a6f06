/*
 * Converts manifest entries to and from their binary form and stores that form on disk. It is a
 * 4-byte entry count followed by the entries, with integers little-endian and texts behind a 7-bit
 * encoded length. Nothing in the bytes names a field, so Read and Write must keep the same order
 * and widths. Reading throws ManifestFormatError when the bytes end inside a value.
 */
#include "formats/version_manifest.h"

#include <filesystem>
#include <fstream>

namespace ZvFramework {

namespace {

constexpr const char* kEndOfData = "Unable to read beyond the end of the stream.";

class Reader {
 public:
  // Keeps a reference and no copy: the bytes must outlive the reader.
  explicit Reader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

  uint64_t Uint(int width) {
    Need(static_cast<std::size_t>(width));
    uint64_t value = 0;
    // Lowest byte first: the hex bytes 10 27 00 00 give 0x2710, which is 10000.
    for (int i = 0; i < width; ++i) value |= static_cast<uint64_t>(m_bytes[m_at + i]) << (8 * i);
    m_at += static_cast<std::size_t>(width);
    return value;
  }

  std::string Text() {
    // Unsigned LEB128 length: 7 bits per byte, low group first, high bit = more.
    uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
      // Shifts 0, 7, 14, 21 and 28 allow five length bytes; a sixth is refused.
      if (shift > 28) throw ManifestFormatError("Too many bytes in what should have been a 7-bit encoded integer.");
      const uint8_t b = static_cast<uint8_t>(Uint(1));
      // 300 arrives as AC 02: 0x2C is 44, and 2 << 7 adds 256.
      length |= static_cast<uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) break;
    }
    Need(static_cast<std::size_t>(length));
    std::string text(reinterpret_cast<const char*>(m_bytes.data() + m_at), static_cast<std::size_t>(length));
    m_at += static_cast<std::size_t>(length);
    return text;
  }

 private:
  void Need(std::size_t n) const {
    // m_at never passes the end, so this subtraction cannot wrap, while m_at + n could for a huge
    // n.
    if (m_bytes.size() - m_at < n) throw ManifestFormatError(kEndOfData);
  }
  const std::vector<uint8_t>& m_bytes;
  std::size_t m_at = 0;
};

void PutUint(std::vector<uint8_t>& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
  uint64_t length = text.size();
  // The body runs at least once, so an empty text still gets its length byte, 0.
  do {
    uint8_t b = length & 0x7F;
    length >>= 7;
    if (length != 0) b |= 0x80;
    out.push_back(b);
  } while (length != 0);
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<ManifestEntry> VersionManifest::Read(const std::vector<uint8_t>& bytes) {
  Reader in(bytes);
  const auto count = static_cast<int32_t>(in.Uint(4));
  // Grows as entries are read: a count larger than the data ends in the reader's exception, not in
  // one huge allocation.
  std::vector<ManifestEntry> entries;
  for (int32_t i = 0; i < count; ++i) {
    ManifestEntry e;
    e.fileName = in.Text();
    e.md5 = in.Text();
    e.size = static_cast<int64_t>(in.Uint(8));
    e.check = in.Text();
    e.module = static_cast<int32_t>(in.Uint(4));
    e.startPos = static_cast<uint32_t>(in.Uint(4));
    e.endPos = static_cast<uint32_t>(in.Uint(4));
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<uint8_t> VersionManifest::Write(const std::vector<ManifestEntry>& entries) {
  std::vector<uint8_t> out;
  PutUint(out, entries.size(), 4);
  for (const auto& e : entries) {
    PutText(out, e.fileName);
    PutText(out, e.md5);
    PutUint(out, static_cast<uint64_t>(e.size), 8);
    PutText(out, e.check);
    PutUint(out, static_cast<uint32_t>(e.module), 4);
    PutUint(out, e.startPos, 4);
    PutUint(out, e.endPos, 4);
  }
  return out;
}

ManifestEntry VersionManifest::EntryOf(const FileEntity& entity) {
  return ManifestEntry{entity.fileName, entity.md5,      entity.size,  entity.check,
                       entity.module,   entity.startPos, entity.endPos};
}

void VersionManifest::WriteFile(const std::string& path, const std::vector<ManifestEntry>& entries) {
  const auto bytes = Write(entries);
  // Written beside the target and renamed over it at the end, so a failed write leaves the old
  // manifest as it was.
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    // One test after the flush covers a failed open, write and flush, since the stream itself does
    // not throw.
    if (!out) throw std::runtime_error("cannot write " + temp);
  }
  std::filesystem::rename(temp, path);
}

}  // namespace ZvFramework
