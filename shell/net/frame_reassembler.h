#pragma once
// Cuts a TCP byte stream into frames: a 2-byte big-endian payload length, then the payload.
// The receive writes straight into the free space behind the buffered bytes; frames are cut in
// place there, and only the bytes of an incomplete frame (or of a prefix) move, to the front,
// to wait for the rest.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace ZvFramework {

// The largest payload a 2-byte length prefix can announce.
inline constexpr size_t MAX_FRAME_PAYLOAD = 0xFFFF;

class FrameReassembler {
 public:
  // Room for `wanted` more bytes behind the buffered ones, for a receive to fill; valid until
  // the next call. The buffer grows when needed and is kept for the next receives.
  std::span<uint8_t> Space(size_t wanted) {
    if (m_buffer.size() - m_size < wanted) m_buffer.resize(m_size + wanted);
    return {m_buffer.data() + m_size, wanted};
  }

  // Takes the first `count` bytes of the last Space as received and calls
  // `onFrame(std::span<const uint8_t>)` for every complete frame, in order; the spans point
  // into the buffer and are valid during the call. If `onFrame` throws, the frames after it stay
  // buffered and the exception passes on.
  template <class OnFrame>
  void Commit(size_t count, OnFrame&& onFrame) {
    m_size += count;
    size_t position = 0;
    struct Compact {
      FrameReassembler& owner;
      size_t& position;
      ~Compact() {
        if (position == 0) return;
        std::memmove(owner.m_buffer.data(), owner.m_buffer.data() + position, owner.m_size - position);
        owner.m_size -= position;
      }
    } compact{*this, position};
    // A frame is complete once its prefix and payload are buffered; a length-0 frame is
    // delivered as soon as its prefix is.
    while (m_size - position >= 2) {
      const size_t length = (static_cast<size_t>(m_buffer[position]) << 8) | m_buffer[position + 1];
      if (m_size - position - 2 < length) break;
      const std::span<const uint8_t> payload(m_buffer.data() + position + 2, length);
      position += 2 + length;
      onFrame(payload);
    }
  }

  // Appends a copy of `bytes`, then cuts as Commit does.
  template <class OnFrame>
  void Append(std::span<const uint8_t> bytes, OnFrame&& onFrame) {
    if (!bytes.empty()) std::memcpy(Space(bytes.size()).data(), bytes.data(), bytes.size());
    Commit(bytes.size(), onFrame);
  }

  // Forgets a partial frame (a new connection starts clean); the buffer is kept.
  void Clear() { m_size = 0; }
  size_t Buffered() const { return m_size; }
  // Everything buffered; inside a Commit callback the payload spans point into it.
  std::span<const uint8_t> Contents() const { return {m_buffer.data(), m_size}; }

  // The frame of `payload`: its 2-byte big-endian length, then the bytes. The caller checks
  // the length against MAX_FRAME_PAYLOAD first.
  static std::vector<uint8_t> Frame(std::span<const uint8_t> payload);

 private:
  std::vector<uint8_t> m_buffer;
  size_t m_size = 0;  // the buffered bytes; the rest of m_buffer is free space
};

}  // namespace ZvFramework
