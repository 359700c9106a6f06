#pragma once
// Cuts a TCP byte stream into frames: a 2-byte big-endian payload length, then the payload.
// Bytes of an incomplete frame (or of a prefix) are kept until the rest arrives.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ZvFramework {

// The largest payload a 2-byte length prefix can announce.
inline constexpr size_t MAX_FRAME_PAYLOAD = 0xFFFF;

class FrameReassembler {
 public:
  // Appends `bytes` and calls `onFrame(std::span<const uint8_t>)` for every complete frame, in
  // order. If `onFrame` throws, the frames after it stay buffered and the exception passes on.
  template <class OnFrame>
  void Append(std::span<const uint8_t> bytes, OnFrame&& onFrame) {
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    size_t position = 0;
    struct Compact {
      std::vector<uint8_t>& buffer;
      size_t& position;
      ~Compact() { buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(position)); }
    } compact{m_buffer, position};
    // A frame is complete once its prefix and payload are buffered; a length-0 frame is
    // delivered as soon as its prefix is.
    while (m_buffer.size() - position >= 2) {
      const size_t length = (static_cast<size_t>(m_buffer[position]) << 8) | m_buffer[position + 1];
      if (m_buffer.size() - position - 2 < length) break;
      const std::span<const uint8_t> payload(m_buffer.data() + position + 2, length);
      position += 2 + length;
      onFrame(payload);
    }
  }

  // Forgets a partial frame (a new connection starts clean).
  void Clear() { m_buffer.clear(); }
  size_t Buffered() const { return m_buffer.size(); }
  // Everything buffered; inside an Append callback the payload spans point into it.
  std::span<const uint8_t> Contents() const { return m_buffer; }

  // The frame of `payload`: its 2-byte big-endian length, then the bytes. The caller checks
  // the length against MAX_FRAME_PAYLOAD first.
  static std::vector<uint8_t> Frame(std::span<const uint8_t> payload);

 private:
  std::vector<uint8_t> m_buffer;
};

}  // namespace ZvFramework
