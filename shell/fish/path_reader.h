#pragma once
// Little-endian reader over the bytes of a path file. Every read checks what is left and throws
// PathReader::Malformed past the end, so a cut-off file can never be read beyond its bytes.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ZvFramework {

class PathReader {
 public:
  class Malformed : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  PathReader(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  explicit PathReader(const std::vector<uint8_t>& bytes) : PathReader(bytes.data(), bytes.size()) {}

  uint32_t ReadUInt32();
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  float ReadSingle();
  uint8_t ReadByte();
  // A length prefix of 7-bit groups (low group first, at most 5 bytes), then that many bytes.
  std::string ReadString();

  std::size_t position() const { return m_position; }
  std::size_t remaining() const { return m_size - m_position; }

 private:
  void Need(std::size_t count, const char* what) const;

  const uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_position = 0;
};

}  // namespace ZvFramework
