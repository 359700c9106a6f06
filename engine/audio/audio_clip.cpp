/*
 * Works out a clip's length by walking the chunks of its WAV header, and keeps a load state that
 * depends only on whether the clip has bytes.
 */
#include <cstring>

#include "engine/assets/asset.h"

namespace engine {

namespace {

uint32_t ReadLe32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}

}  // namespace

float AudioClip::length() const {
  const std::vector<uint8_t>& b = bytes();
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return 0;
  uint32_t byteRate = 0;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const uint32_t size = ReadLe32(b, at + 4);
    // The byte rate lies 8 bytes into the chunk's content, after its 8-byte header. It must be
    // read before the data chunk: 176400 data bytes at 88200 per second give 2 seconds.
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && at + 20 <= b.size()) byteRate = ReadLe32(b, at + 16);
    if (std::memcmp(b.data() + at, "data", 4) == 0)
      return byteRate == 0 ? 0.0f : static_cast<float>(static_cast<double>(size) / byteRate);
    // Chunks start on even offsets, so an odd size is followed by a padding byte.
    at += 8 + size + (size & 1);
  }
  return 0;
}

bool AudioClip::LoadAudioData() {
  m_loadState = bytes().empty() ? LoadState::Failed : LoadState::Loaded;
  return m_loadState == LoadState::Loaded;
}

bool AudioClip::UnloadAudioData() {
  if (bytes().empty()) return false;
  m_loadState = LoadState::Unloaded;
  return true;
}

}  // namespace engine
