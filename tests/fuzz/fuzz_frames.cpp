// Frame reassembly over arbitrary bytes cut at arbitrary places: every frame comes out whole and
// in order, and framing the frames again gives back exactly the bytes consumed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "net/frame_reassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the piece length of the stream that follows.
  const size_t piece = 1 + data[0] % 64;
  const std::span<const uint8_t> stream(data + 1, size - 1);
  ZvFramework::FrameReassembler reassembler;
  std::vector<uint8_t> reframed;
  for (size_t at = 0; at < stream.size(); at += piece) {
    const size_t n = std::min(piece, stream.size() - at);
    reassembler.Append(stream.subspan(at, n), [&](std::span<const uint8_t> payload) {
      const auto frame = ZvFramework::FrameReassembler::Frame(payload);
      reframed.insert(reframed.end(), frame.begin(), frame.end());
    });
  }
  if (reframed.size() + reassembler.Buffered() != stream.size()) std::abort();
  if (!std::equal(reframed.begin(), reframed.end(), stream.begin())) std::abort();
  return 0;
}
