#include "net/socket_event_queue.h"

#include <iterator>

#include "net/byte_buffer.h"
#include "net/protocal.h"

namespace ZvFramework {

SocketEvent SocketEvent::Message(std::shared_ptr<const std::vector<uint8_t>> block, size_t offset, size_t length) {
  SocketEvent event;
  event.code = Protocal::Message;
  event.block = std::move(block);
  event.offset = offset;
  event.length = length;
  return event;
}

void SocketEventQueue::AddEvent(int32_t code, std::shared_ptr<ByteBuffer> data) {
  std::lock_guard guard(m_lockObject);
  SocketEvent& event = mEvents.emplace_back();
  event.code = code;
  event.data = std::move(data);
}

void SocketEventQueue::AddEvents(std::vector<SocketEvent>& events) {
  if (events.empty()) return;
  std::lock_guard guard(m_lockObject);
  if (mEvents.empty()) {
    // The usual case once the main thread has taken the last batch: the vectors trade places
    // (and capacity) instead of the events moving one by one under the lock.
    mEvents.swap(events);
  } else {
    for (auto& event : events) mEvents.push_back(std::move(event));
  }
  events.clear();
}

bool SocketEventQueue::TakeAll(std::vector<SocketEvent>& out) {
  std::lock_guard guard(m_lockObject);
  if (mEvents.empty()) return false;
  if (out.empty()) {
    out.swap(mEvents);
  } else {
    // Events still held in out stay first: two held and three queued give five, the old two in
    // front.
    std::move(mEvents.begin(), mEvents.end(), std::back_inserter(out));
    mEvents.clear();
  }
  return true;
}

void SocketEventQueue::Clear() {
  std::lock_guard guard(m_lockObject);
  mEvents.clear();
}

}  // namespace ZvFramework
