/*
 * Decodes numbers and strings from a byte buffer, moving one position forward past each value.
 * Each read goes through Need before touching the data. The reader keeps only a pointer, so the
 * buffer must outlive it.
 */
#include "fish/path_reader.h"

#include <cstring>

namespace ZvFramework {

void PathReader::Need(std::size_t count, const char* what) const {
  // Compared with what is left, not by adding to the position, so a huge count cannot wrap around.
  if (count > remaining()) {
    throw Malformed(std::string("the path file ends inside ") + what + " at byte " + std::to_string(m_position));
  }
}

uint32_t PathReader::ReadUInt32() {
  Need(4, "a 4-byte number");
  const uint8_t* p = m_data + m_position;
  m_position += 4;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

float PathReader::ReadSingle() {
  const uint32_t bits = ReadUInt32();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint8_t PathReader::ReadByte() {
  Need(1, "a byte");
  return m_data[m_position++];
}

std::string PathReader::ReadString() {
  uint32_t length = 0;
  for (int shift = 0;; shift += 7) {
    if (shift > 28) throw Malformed("a string length of more than 5 bytes at byte " + std::to_string(m_position));
    const uint8_t b = ReadByte();
    // Bytes AC 02 give 44 + (2 << 7) = 300; a clear top bit ends the prefix.
    length |= static_cast<uint32_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) break;
  }
  Need(length, "a string");
  std::string text(reinterpret_cast<const char*>(m_data + m_position), length);
  m_position += length;
  return text;
}

}  // namespace ZvFramework
