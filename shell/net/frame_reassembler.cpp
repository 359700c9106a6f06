/*
 * Builds an outgoing frame in one allocation: a 300-byte payload gets the prefix bytes 1 and 44,
 * then its data.
 */
#include "net/frame_reassembler.h"

namespace ZvFramework {

std::vector<uint8_t> FrameReassembler::Frame(std::span<const uint8_t> payload) {
  std::vector<uint8_t> frame;
  frame.reserve(payload.size() + 2);
  frame.push_back(static_cast<uint8_t>(payload.size() >> 8));
  frame.push_back(static_cast<uint8_t>(payload.size()));
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

}  // namespace ZvFramework
