#pragma once
// Collects a body in one growing array: BUFF_LENGTH at the first write, then longer by
// BUFF_EXPAND_STEP whenever a write does not fit, and trimmed to the bytes written at WriteEnd.
//
// A ranged request knows its length up front; ExpectLength lets it take an array of exactly that
// length at once, so a large archive is not copied once per 2 MiB step while it arrives, nor
// again by the trim. A body longer than expected grows from there in the usual steps.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "download/i_file_writer.h"

namespace VuRaRu::Download {

class FileWriterBuffer : public IFileWriter {
 public:
  static constexpr std::size_t BUFF_LENGTH = 1048576;
  static constexpr std::size_t BUFF_EXPAND_STEP = 2097152;

  void Write(const std::uint8_t* buff, int pos, std::size_t len) override;
  void Write(std::uint8_t val) override;
  void WriteEnd() override;
  void Clear() override;
  ByteArray Data() const override { return m_isEnd ? m_data : nullptr; }

  // Takes (or grows) the array now so that `length` bytes fit; no effect when they already do.
  void ExpectLength(std::size_t length);

  // The array's current length (not the bytes written), and the bytes written so far.
  std::size_t Capacity() const { return m_data ? m_data->size() : 0; }
  std::size_t Position() const { return m_position; }

 private:
  void Open(std::size_t length);
  void GrowTo(std::size_t length);
  void Reserve(std::size_t count);

  ByteArray m_data;
  std::size_t m_position = 0;  // the stream's position: bytes written so far
  bool m_open = false;         // a stream is open over m_data
  bool m_isEnd = false;
};

}  // namespace VuRaRu::Download
