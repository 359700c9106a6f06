#pragma once
// The message buffer of the game-server protocol: Lua builds outgoing payloads with it and reads
// incoming ones. Integers are little-endian, floating-point values big-endian (the server reads
// and writes the same mix); strings and byte blocks carry no length of their own.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ZvFramework {

class ByteBuffer {
 public:
  // Write mode: an empty buffer.
  ByteBuffer();
  // Read mode over `data`; buffLen is its length.
  explicit ByteBuffer(std::vector<uint8_t> data);

  // Read mode over `bytes`, which the caller keeps alive and unchanged for as long as the buffer
  // is read (a received message's buffer holds its bytes beside it). Nothing is owned.
  static ByteBuffer Viewing(std::span<const uint8_t> bytes);
  // A buffer that owns a copy of what this one reads (or wrote), at the same position and in
  // the same mode.
  ByteBuffer OwningCopy() const;

  // The length of the data given at construction; 0 in write mode.
  int32_t buffLen = 0;

  void WriteByte(uint8_t v);
  void WriteShort(uint16_t v);
  void WriteInt(int32_t v);
  void WriteLong(int64_t v);
  void WriteFloat(float v);
  void WriteDouble(double v);
  void WriteString(std::string_view v);
  void WriteBytes(const std::vector<uint8_t>& v);
  void WriteBuffer(std::string_view luaBytes);

  // Reading past the end throws std::out_of_range (a Lua error for the scripts).
  uint8_t ReadByte();
  uint16_t ReadShort();
  int32_t ReadInt();
  int64_t ReadLong();
  float ReadFloat();
  double ReadDouble();
  std::string ReadString(uint16_t len);
  // The next `len` bytes, fewer when the data ends first.
  std::vector<uint8_t> ReadBytes(int32_t len);
  std::string ReadBuffer(int32_t len);

  // A copy of everything written so far.
  std::vector<uint8_t> ToBytes() const;
  // The data without a copy (what was written, or what is being read).
  std::span<const uint8_t> View() const { return m_mode == Mode::Read ? m_read : std::span<const uint8_t>(m_data); }
  void Flush() {}
  // Afterwards every write and read throws std::logic_error.
  void Close();

  bool IsReading() const { return m_mode == Mode::Read; }
  size_t Position() const { return m_position; }

 private:
  enum class Mode { Write, Read, Closed };

  void Append(const void* bytes, size_t count);
  void AppendBigEndian(uint64_t bits, size_t count);
  // The next `count` bytes; throws when fewer remain.
  const uint8_t* Take(size_t count);
  uint64_t TakeLittleEndian(size_t count);
  uint64_t TakeBigEndian(size_t count);
  void RequireMode(Mode mode, const char* operation) const;

  std::vector<uint8_t> m_data;      // written bytes, or bytes given to read
  std::span<const uint8_t> m_read;  // read mode: the bytes being read
  size_t m_position = 0;
  Mode m_mode = Mode::Write;
};

}  // namespace ZvFramework
