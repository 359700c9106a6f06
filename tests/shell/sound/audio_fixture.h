#pragma once
// Audio clips for tests: a WAV header over silent data gives a clip its length.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"

namespace zvtest {

// A clip of `seconds` at 1000 bytes a second; no bytes at all when `seconds` is negative.
inline std::unique_ptr<engine::AudioClip> MakeClip(const std::string& name, double seconds) {
  std::vector<uint8_t> b;
  if (seconds >= 0) {
    auto le32 = [&b](uint32_t v) {
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&b](const char* t) { b.insert(b.end(), t, t + 4); };
    const uint32_t size = static_cast<uint32_t>(seconds * 1000);
    tag("RIFF");
    le32(36 + size);
    tag("WAVE");
    tag("fmt ");
    le32(16);
    b.insert(b.end(), {1, 0, 1, 0});  // PCM, mono
    le32(1000);                       // sample rate
    le32(1000);                       // byte rate
    b.insert(b.end(), {1, 0, 8, 0});  // block align, bits
    tag("data");
    le32(size);
    b.resize(b.size() + size);
  }
  return std::make_unique<engine::AudioClip>(name, std::move(b));
}

}  // namespace zvtest
