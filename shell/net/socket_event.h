#pragma once
// One event of a game-server client as the network manager delivers it to Lua: the code
// (Protocal) and, for a message, its buffer in read mode or the payload's place in a received
// block. The clients post the place: the buffer is then made on the main thread when the event
// is delivered, so it is also freed where it was made and the socket thread allocates nothing
// per message.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ZvFramework {

class ByteBuffer;

struct SocketEvent {
  int32_t code = 0;
  std::shared_ptr<ByteBuffer> data;
  std::shared_ptr<const std::vector<uint8_t>> block;
  size_t offset = 0;
  size_t length = 0;

  // A message of `length` bytes at `offset` of `block`.
  static SocketEvent Message(std::shared_ptr<const std::vector<uint8_t>> block, size_t offset, size_t length);
};

}  // namespace ZvFramework
