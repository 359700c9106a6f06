#pragma once
// Where a game-server client delivers its events (101/102/103/104). The network manager hands
// each client it makes its own sink; a client knows nothing else of the manager.

#include <cstdint>
#include <memory>
#include <vector>

#include "net/socket_event.h"

namespace ZvFramework {

class ByteBuffer;

class ISocketEventSink {
 public:
  virtual ~ISocketEventSink() = default;

  // Any thread.
  virtual void AddEvent(int32_t code, std::shared_ptr<ByteBuffer> data) = 0;
  // Appends every event of `events`, in order, and empties it (the frames of one read go
  // together).
  virtual void AddEvents(std::vector<SocketEvent>& events) = 0;
};

}  // namespace ZvFramework
