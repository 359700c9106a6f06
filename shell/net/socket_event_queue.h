#pragma once
// The network manager's locked queue: the socket thread (and the main thread, for a connect
// that fails at once) append; the main thread takes everything once per frame. The lock is held
// for the append or the swap only.

#include <mutex>
#include <vector>

#include "net/i_socket_event_sink.h"

namespace ZvFramework {

class SocketEventQueue final : public ISocketEventSink {
 public:
  void AddEvent(int32_t code, std::shared_ptr<ByteBuffer> data) override;
  void AddEvents(std::vector<SocketEvent>& events) override;

  // Main thread: appends every queued event to `out`, in arrival order; false when none was
  // queued. An empty `out` is swapped with the queue, so the two vectors trade their capacity
  // and a steady stream allocates nothing.
  bool TakeAll(std::vector<SocketEvent>& out);
  void Clear();

 private:
  std::mutex m_lockObject;
  std::vector<SocketEvent> mEvents;
};

}  // namespace ZvFramework
