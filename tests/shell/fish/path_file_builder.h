#pragma once
// Path files written byte by byte for the registry's tests, independent of the packer's writer.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zvtest {

struct PathFileBuilder {
  std::vector<uint8_t> bytes;

  PathFileBuilder& U32(uint32_t v) {
    for (int s = 0; s < 32; s += 8) bytes.push_back(static_cast<uint8_t>(v >> s));
    return *this;
  }
  PathFileBuilder& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  PathFileBuilder& F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
  }
  PathFileBuilder& Str(const std::string& s) {
    std::size_t n = s.size();
    do {
      bytes.push_back(static_cast<uint8_t>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0)));
      n >>= 7;
    } while (n > 0);
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  PathFileBuilder& Header(int32_t count, uint32_t signature = 0x7461705F) { return U32(signature).I32(count); }
  // A record with the given waypoints (x, y, z triples), events (none, or one per waypoint) and
  // speeds.
  PathFileBuilder& Record(int32_t id, float time, const std::vector<float>& xyz, const std::vector<std::string>& events,
                          const std::vector<float>& speeds, bool is3D = false) {
    I32(id).F32(time).I32(static_cast<int32_t>(xyz.size() / 3));
    for (float v : xyz) F32(v);
    I32(static_cast<int32_t>(events.size()));
    for (const auto& e : events) Str(e);
    I32(static_cast<int32_t>(speeds.size()));
    for (float s : speeds) F32(s);
    bytes.push_back(is3D ? 1 : 0);
    return *this;
  }
};

}  // namespace zvtest
