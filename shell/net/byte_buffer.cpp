/*
 * Packs values into a growing byte vector, or unpacks them from a span by a moving position. A
 * buffer is in one mode at a time, and each Write and Read method checks it through RequireMode
 * before touching data. Writes append to m_data; reads go through Take, which does the bounds
 * check and alone advances m_position. No types or lengths are stored, so a reader must ask for
 * the same fields in the order they were written.
 */
#include "net/byte_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace ZvFramework {

ByteBuffer::ByteBuffer() = default;

// The size is read before the move empties data, and m_read is bound after m_data is filled. Both
// rely on the declaration order of the members in the class.
ByteBuffer::ByteBuffer(std::vector<uint8_t> data)
    : buffLen(static_cast<int32_t>(data.size())), m_data(std::move(data)), m_read(m_data), m_mode(Mode::Read) {}

ByteBuffer ByteBuffer::Viewing(std::span<const uint8_t> bytes) {
  ByteBuffer buffer;
  buffer.buffLen = static_cast<int32_t>(bytes.size());
  buffer.m_read = bytes;
  buffer.m_mode = Mode::Read;
  return buffer;
}

// A plain member copy would leave m_read pointing at the source's bytes, so the span is bound
// again to the copy's own vector. This also turns a Viewing buffer into one that owns its data. A
// closed buffer gives a closed, empty copy.
ByteBuffer ByteBuffer::OwningCopy() const {
  ByteBuffer copy;
  copy.buffLen = buffLen;
  copy.m_mode = m_mode;
  copy.m_position = m_position;
  if (m_mode == Mode::Read) {
    copy.m_data.assign(m_read.begin(), m_read.end());
    copy.m_read = copy.m_data;
  } else if (m_mode == Mode::Write) {
    copy.m_data = m_data;
  }
  return copy;
}

// Closed is reported first, whatever was asked for. After that only two modes remain, so the
// wanted mode tells which message fits.
void ByteBuffer::RequireMode(Mode mode, const char* operation) const {
  if (m_mode == mode) return;
  if (m_mode == Mode::Closed) throw std::logic_error(std::string("ByteBuffer.") + operation + ": the buffer is closed");
  throw std::logic_error(std::string("ByteBuffer.") + operation +
                         (mode == Mode::Write ? ": the buffer holds received data; make a new ByteBuffer() to write"
                                              : ": the buffer is for writing; read a ByteBuffer made from bytes"));
}

void ByteBuffer::Append(const void* bytes, size_t count) {
  const auto* first = static_cast<const uint8_t*>(bytes);
  m_data.insert(m_data.end(), first, first + count);
}

void ByteBuffer::AppendBigEndian(uint64_t bits, size_t count) {
  // Counts down from the highest byte; testing i before the decrement lets the unsigned index stop
  // at 0. With count 4, 0x3F800000 (1.0f) is appended as 3F 80 00 00.
  for (size_t i = count; i-- > 0;) m_data.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// The pointer refers into m_read and lasts only as long as those bytes do. A failed call throws
// before the position moves, so a shorter read can still follow.
const uint8_t* ByteBuffer::Take(size_t count) {
  // Subtracting cannot wrap, since m_position never passes the size, whereas m_position + count
  // could overflow for a huge count.
  if (m_read.size() - m_position < count) {
    throw std::out_of_range("ByteBuffer: reading " + std::to_string(count) + " bytes at " + std::to_string(m_position) +
                            " goes past the end of the " + std::to_string(m_read.size()) + " bytes");
  }
  const uint8_t* bytes = m_read.data() + m_position;
  m_position += count;
  return bytes;
}

uint64_t ByteBuffer::TakeLittleEndian(size_t count) {
  const uint8_t* bytes = Take(count);
  uint64_t value = 0;
  // Each byte is widened before the shift, because shifting a promoted int by 32 or more would be
  // undefined. Bytes 34 12 give 0x1234.
  for (size_t i = 0; i < count; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return value;
}

uint64_t ByteBuffer::TakeBigEndian(size_t count) {
  const uint8_t* bytes = Take(count);
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

void ByteBuffer::WriteByte(uint8_t v) {
  RequireMode(Mode::Write, "WriteByte");
  m_data.push_back(v);
}

void ByteBuffer::WriteShort(uint16_t v) {
  RequireMode(Mode::Write, "WriteShort");
  // The low byte goes first: 0x1234 is stored as 34 12.
  const uint8_t bytes[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  Append(bytes, 2);
}

void ByteBuffer::WriteInt(int32_t v) {
  RequireMode(Mode::Write, "WriteInt");
  // Shifting the unsigned bits keeps negative values well defined: -2 is FE FF FF FF.
  const auto bits = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) m_data.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void ByteBuffer::WriteLong(int64_t v) {
  RequireMode(Mode::Write, "WriteLong");
  const auto bits = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) m_data.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void ByteBuffer::WriteFloat(float v) {
  RequireMode(Mode::Write, "WriteFloat");
  // bit_cast keeps the exact bit pattern, so NaN payloads and negative zero are carried over too.
  AppendBigEndian(std::bit_cast<uint32_t>(v), 4);
}

void ByteBuffer::WriteDouble(double v) {
  RequireMode(Mode::Write, "WriteDouble");
  AppendBigEndian(std::bit_cast<uint64_t>(v), 8);
}

// Writes neither a length nor a terminator; the reader must learn the length some other way and
// pass it to ReadString.
void ByteBuffer::WriteString(std::string_view v) {
  RequireMode(Mode::Write, "WriteString");
  Append(v.data(), v.size());
}

void ByteBuffer::WriteBytes(const std::vector<uint8_t>& v) {
  RequireMode(Mode::Write, "WriteBytes");
  Append(v.data(), v.size());
}

void ByteBuffer::WriteBuffer(std::string_view luaBytes) {
  RequireMode(Mode::Write, "WriteBuffer");
  Append(luaBytes.data(), luaBytes.size());
}

uint8_t ByteBuffer::ReadByte() {
  RequireMode(Mode::Read, "ReadByte");
  return *Take(1);
}

uint16_t ByteBuffer::ReadShort() {
  RequireMode(Mode::Read, "ReadShort");
  return static_cast<uint16_t>(TakeLittleEndian(2));
}

int32_t ByteBuffer::ReadInt() {
  RequireMode(Mode::Read, "ReadInt");
  // Narrowed to 32 unsigned bits first, so FF FF FF FF comes back as -1.
  return static_cast<int32_t>(static_cast<uint32_t>(TakeLittleEndian(4)));
}

int64_t ByteBuffer::ReadLong() {
  RequireMode(Mode::Read, "ReadLong");
  return static_cast<int64_t>(TakeLittleEndian(8));
}

float ByteBuffer::ReadFloat() {
  RequireMode(Mode::Read, "ReadFloat");
  return std::bit_cast<float>(static_cast<uint32_t>(TakeBigEndian(4)));
}

double ByteBuffer::ReadDouble() {
  RequireMode(Mode::Read, "ReadDouble");
  return std::bit_cast<double>(TakeBigEndian(8));
}

std::string ByteBuffer::ReadString(uint16_t len) {
  RequireMode(Mode::Read, "ReadString");
  const uint8_t* bytes = Take(len);
  return std::string(reinterpret_cast<const char*>(bytes), len);
}

std::vector<uint8_t> ByteBuffer::ReadBytes(int32_t len) {
  RequireMode(Mode::Read, "ReadBytes");
  // Clamping keeps Take from throwing: asking for 10 with 4 left gives 4, and a zero or negative
  // len gives an empty vector.
  const size_t count = len <= 0 ? 0 : std::min(static_cast<size_t>(len), m_read.size() - m_position);
  const uint8_t* bytes = Take(count);
  return std::vector<uint8_t>(bytes, bytes + count);
}

std::string ByteBuffer::ReadBuffer(int32_t len) {
  RequireMode(Mode::Read, "ReadBuffer");
  // Must come before the cast to size_t, which would turn -1 into a huge count. Unlike ReadBytes,
  // a len past the end throws.
  if (len < 0) throw std::out_of_range("ByteBuffer.ReadBuffer: the length " + std::to_string(len) + " is negative");
  const uint8_t* bytes = Take(static_cast<size_t>(len));
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(len));
}

// Works in write mode only; View also serves a buffer that is being read.
std::vector<uint8_t> ByteBuffer::ToBytes() const {
  RequireMode(Mode::Write, "ToBytes");
  return m_data;
}

void ByteBuffer::Close() {
  m_mode = Mode::Closed;
  m_data.clear();
  m_data.shrink_to_fit();
  // Dropped along with m_data, since the span may point into the storage just released. Bytes
  // given to Viewing belong to the caller and stay as they are.
  m_read = {};
  m_position = 0;
}

}  // namespace ZvFramework
