#include "download/file_writer_buffer.h"

#include <algorithm>
#include <cstring>

namespace VuRaRu::Download {

void FileWriterBuffer::Open(std::size_t length) {
  m_data = std::make_shared<std::vector<std::uint8_t>>(length);
  m_position = 0;
  m_open = true;
}

void FileWriterBuffer::GrowTo(std::size_t length) {
  // A new array holding what was written so far.
  auto grown = std::make_shared<std::vector<std::uint8_t>>(length);
  std::memcpy(grown->data(), m_data->data(), m_position);
  m_data = std::move(grown);
}

void FileWriterBuffer::Reserve(std::size_t count) {
  if (!m_open) Open(BUFF_LENGTH);
  const std::size_t needed = m_position + count;
  std::size_t length = m_data->size();
  if (needed <= length) return;
  while (length < needed) length += BUFF_EXPAND_STEP;
  GrowTo(length);
}

void FileWriterBuffer::ExpectLength(std::size_t length) {
  // Exactly the expected length: a body of that length then needs no trim at the end.
  if (!m_open) {
    Open(std::max(length, std::size_t{1}));
  } else if (length > m_data->size()) {
    GrowTo(length);
  }
}

void FileWriterBuffer::Write(const std::uint8_t* buff, int, std::size_t len) {
  m_isEnd = false;
  if (buff == nullptr || len == 0) return;
  Reserve(len);
  std::memcpy(m_data->data() + m_position, buff, len);
  m_position += len;
}

void FileWriterBuffer::Write(std::uint8_t val) {
  m_isEnd = false;
  Reserve(1);
  (*m_data)[m_position++] = val;
}

void FileWriterBuffer::WriteEnd() {
  m_isEnd = true;
  m_open = false;
  // Nothing written (an array taken early by ExpectLength included): Data stays null.
  if (!m_data || m_position == 0) {
    m_data.reset();
    return;
  }
  if (m_data->size() > m_position) {
    m_data->resize(m_position);
    m_data->shrink_to_fit();
  }
}

void FileWriterBuffer::Clear() {
  m_open = false;
  m_data.reset();
  m_position = 0;
  m_isEnd = false;
}

}  // namespace VuRaRu::Download
