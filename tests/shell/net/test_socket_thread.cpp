// Both clients made directly on one socket thread, each with its own recording sink: sends
// from the caller's thread against closes and disconnects on the socket thread, a blocking send
// that waits while frames keep arriving, the order of asynchronous and blocking frames on the
// wire, and events that reach the sink of their own client only.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/byte_buffer.h"
#include "net/i_socket_event_sink.h"
#include "net/network_client.h"
#include "net/socket_client.h"
#include "net/socket_thread.h"
#include "shell/net/test_peer.h"
#include "shell/shell_fixture.h"

namespace zvtest {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Records "101", "103" or "104:" + the payload in hex, in the order the client delivered them.
class RecordingSink final : public ZvFramework::ISocketEventSink {
 public:
  void AddEvent(int32_t code, std::shared_ptr<ZvFramework::ByteBuffer> data) override {
    Record(data ? std::to_string(code) + ":" + Hex(data->ToBytes()) : std::to_string(code));
  }
  void AddEvents(std::vector<ZvFramework::SocketEvent>& events) override {
    for (const auto& event : events) {
      const auto begin = event.block->begin() + static_cast<std::ptrdiff_t>(event.offset);
      Record(std::to_string(event.code) + ":" + Hex(Bytes(begin, begin + static_cast<std::ptrdiff_t>(event.length))));
    }
    events.clear();
  }

  std::string Events() const {
    std::lock_guard guard(m_lock);
    std::string joined;
    for (const auto& event : m_events) joined += (joined.empty() ? "" : " ") + event;
    return joined;
  }
  // Waits until `count` events have arrived; false after 5 s.
  bool WaitForCount(size_t count) {
    std::unique_lock guard(m_lock);
    return m_arrived.wait_for(guard, 5s, [&] { return m_events.size() >= count; });
  }

 private:
  static std::string Hex(const Bytes& bytes) {
    std::string text;
    char digits[3];
    for (uint8_t byte : bytes) {
      std::snprintf(digits, sizeof digits, "%02x", byte);
      text += digits;
    }
    return text;
  }
  void Record(std::string event) {
    std::lock_guard guard(m_lock);
    m_events.push_back(std::move(event));
    m_arrived.notify_all();
  }

  mutable std::mutex m_lock;
  std::condition_variable m_arrived;
  std::vector<std::string> m_events;
};

// A payload that names its batch and its place: 4 bytes, then `size` - 4 bytes of filler.
Bytes Numbered(uint8_t batch, uint32_t index, size_t size = 8) {
  Bytes payload(size, 0x5A);
  payload[0] = batch;
  payload[1] = static_cast<uint8_t>(index >> 16);
  payload[2] = static_cast<uint8_t>(index >> 8);
  payload[3] = static_cast<uint8_t>(index);
  return payload;
}

// Cuts `stream` into frames; a trailing partial frame is left out.
std::vector<Bytes> Frames(const Bytes& stream) {
  std::vector<Bytes> frames;
  size_t at = 0;
  while (stream.size() - at >= 2) {
    const size_t length = (static_cast<size_t>(stream[at]) << 8) | stream[at + 1];
    if (stream.size() - at - 2 < length) break;
    frames.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at + 2),
                        stream.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    at += 2 + length;
  }
  return frames;
}

// Everything the peer receives until the client closes or nothing comes for `quiet`.
Bytes ReadAll(TestPeer& peer, std::chrono::milliseconds quiet = 500ms) {
  Bytes all;
  for (;;) {
    const Bytes chunk = peer.Read(1 << 16, quiet);
    if (chunk.empty()) return all;
    all.insert(all.end(), chunk.begin(), chunk.end());
  }
}

// A thread of the test that is joined however the test ends (a failed assertion returns early).
class Joined {
 public:
  explicit Joined(std::function<void()> body, std::function<void()> stop = {})
      : m_stop(std::move(stop)), m_thread(std::move(body)) {}
  ~Joined() { Join(); }
  void Join() {
    if (m_stop) m_stop();
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::function<void()> m_stop;
  std::thread m_thread;
};

class SocketThreadTest : public ShellTest {
 protected:
  void TearDown() override {
    for (auto& client : clients) client->OnRemove();
    thread.Stop();
    clients.clear();
    ShellTest::TearDown();
  }

  template <class Client>
  std::shared_ptr<Client> Make(const std::shared_ptr<RecordingSink>& sink) {
    auto client = std::make_shared<Client>(thread, sink);
    client->OnInit();
    clients.push_back(client);
    return client;
  }

  // A type-1 client connected to `peer`, its 101 recorded by `sink`.
  void ConnectSocketClient(TestPeer& peer, const std::shared_ptr<RecordingSink>& sink,
                           std::shared_ptr<ZvFramework::SocketClient>& client) {
    client = Make<ZvFramework::SocketClient>(sink);
    client->ConnectServer(peer.host(), peer.port());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(sink->WaitForCount(1));
  }

  ZvFramework::SocketThread thread;
  std::vector<std::shared_ptr<ZvFramework::ISocketClient>> clients;
};

TEST_F(SocketThreadTest, FramesKeepArrivingWhileABlockingSendWaitsForAPeerThatDoesNotRead) {
  auto sink = std::make_shared<RecordingSink>();
  TestPeer peer;
  std::shared_ptr<ZvFramework::SocketClient> client;
  ASSERT_NO_FATAL_FAILURE(ConnectSocketClient(peer, sink, client));

  // The peer reads nothing, so the blocking sends fill the socket buffers until one has to wait.
  std::atomic<bool> stop{false};
  std::atomic<int> finished{0};
  std::atomic<int64_t> sendStarted{0};  // steady clock ticks of the send under way; 0 between sends
  LogCapture log;
  Joined sender(
      [&] {
        const Bytes big(60000, 0x33);
        while (!stop && finished < 2000) {
          sendStarted = Clock::now().time_since_epoch().count();
          client->SendMessageSync(big);
          sendStarted = 0;
          ++finished;
        }
      },
      [&] { stop = true; });
  const auto deadline = Clock::now() + 20s;
  int waitingSend = -1;
  while (Clock::now() < deadline) {
    const int64_t started = sendStarted;
    if (started != 0 && Clock::now().time_since_epoch().count() - started > Clock::duration(200ms).count()) {
      waitingSend = finished;
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_NE(waitingSend, -1) << "no send ever had to wait";

  // A frame from the peer reaches the sink while that same send still waits (its time-out is 1 s).
  peer.Send(Framed({0x42}));
  ASSERT_TRUE(sink->WaitForCount(2));
  EXPECT_NE(sendStarted.load(), 0);
  EXPECT_EQ(finished.load(), waitingSend);
  EXPECT_EQ(sink->Events(), "101 104:42");

  // Once the connection has taken no byte for the time-out, the send fails and ends it.
  ASSERT_TRUE(sink->WaitForCount(3));
  sender.Join();
  EXPECT_EQ(sink->Events(), "101 104:42 102");
  EXPECT_TRUE(log.Contains("Socket SendMessageSync ex = "));
  EXPECT_TRUE(peer.SeesClose(10s));
  EXPECT_FALSE(client->IsConnected());
}

TEST_F(SocketThreadTest, AsynchronousAndBlockingFramesLeaveInTheOrderTheyWereSent) {
  auto sink = std::make_shared<RecordingSink>();
  TestPeer peer;
  std::shared_ptr<ZvFramework::SocketClient> client;
  ASSERT_NO_FATAL_FAILURE(ConnectSocketClient(peer, sink, client));

  // More than the socket buffers hold, so the last frames are still queued when the blocking
  // send comes; the peer takes them slowly, for longer than the send time-out in all.
  constexpr uint32_t BIG = 300;
  for (uint32_t i = 0; i < BIG; ++i) {
    ZvFramework::ByteBuffer buffer;
    buffer.WriteBytes(Numbered(1, i, 60000));
    client->SendMessage(buffer);
  }
  Bytes received;
  Joined reader([&] {
    for (;;) {
      const Bytes chunk = peer.Read(1 << 18, 2s);
      if (chunk.empty()) return;
      received.insert(received.end(), chunk.begin(), chunk.end());
      if (received.size() >= BIG * 60002 + 10) return;
      std::this_thread::sleep_for(20ms);
    }
  });
  LogCapture log;
  client->SendMessageSync(Numbered(2, 0));
  reader.Join();

  EXPECT_FALSE(log.Contains("Socket SendMessageSync ex = "));
  const std::vector<Bytes> frames = Frames(received);
  ASSERT_EQ(frames.size(), BIG + 1);
  for (uint32_t i = 0; i < BIG; ++i) ASSERT_EQ(frames[i], Numbered(1, i, 60000)) << "frame " << i;
  EXPECT_EQ(frames[BIG], Numbered(2, 0));
  EXPECT_EQ(sink->Events(), "101");
}

// Sends from the caller's thread while the connection ends on either side; every frame that
// reaches the peer is whole and in order, nothing of one connection goes out on the next, and
// the end is reported once (a close of our own: not at all).
TEST_F(SocketThreadTest, SendsRacingACloseGoToTheirOwnConnectionOrNowhere) {
  struct Case {
    int clientType;
    bool peerCloses;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{0, true}, Case{1, true}}) {
    SCOPED_TRACE("client type " + std::to_string(c.clientType) + (c.peerCloses ? ", the peer closes" : ", we close"));
    auto sink = std::make_shared<RecordingSink>();
    std::shared_ptr<ZvFramework::ISocketClient> client;
    std::function<void(const std::string&, int)> connect;
    if (c.clientType == 0) {
      auto typed = Make<ZvFramework::NetworkClient>(sink);
      connect = [typed](const std::string& host, int port) { typed->ConnectServer(host, port); };
      client = typed;
    } else {
      auto typed = Make<ZvFramework::SocketClient>(sink);
      connect = [typed](const std::string& host, int port) { typed->ConnectServer(host, port); };
      client = typed;
    }
    auto send = [&](const Bytes& payload) {
      if (c.clientType == 0) {
        client->SendMessageSync(payload);
      } else {
        ZvFramework::ByteBuffer buffer;
        buffer.WriteBytes(payload);
        client->SendMessage(buffer);
      }
    };

    TestPeer peer;
    connect(peer.host(), peer.port());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(sink->WaitForCount(1));

    constexpr uint32_t SENDS = 3000;
    if (c.peerCloses) {
      Joined closer([&] {
        peer.Read(5000);
        peer.CloseConnection();
      });
      for (uint32_t i = 0; i < SENDS; ++i) send(Numbered(1, i, 200));
      closer.Join();
      ASSERT_TRUE(sink->WaitForCount(2));
      std::this_thread::sleep_for(100ms);
      const std::string events = sink->Events();
      EXPECT_TRUE(events == "101 103" || events == "101 102") << events;
      EXPECT_FALSE(client->IsConnected());
      continue;
    }

    for (uint32_t i = 0; i < SENDS; ++i) {
      send(Numbered(1, i, 200));
      if (i == SENDS / 2) client->Close();
    }
    EXPECT_FALSE(client->IsConnected());
    const Bytes first = ReadAll(peer);
    const std::vector<Bytes> firstFrames = Frames(first);
    ASSERT_LE(firstFrames.size(), SENDS / 2 + 1);
    for (size_t i = 0; i < firstFrames.size(); ++i)
      ASSERT_EQ(firstFrames[i], Numbered(1, static_cast<uint32_t>(i), 200));

    // A new connection carries only what was sent after it began.
    connect(peer.host(), peer.port());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(sink->WaitForCount(2));
    for (uint32_t i = 0; i < 10; ++i) send(Numbered(2, i, 200));
    const std::vector<Bytes> secondFrames = Frames(peer.Read(10 * 202));
    ASSERT_EQ(secondFrames.size(), 10u);
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(secondFrames[i], Numbered(2, i, 200));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sink->Events(), "101 101");
  }
}

TEST_F(SocketThreadTest, EventsReachTheSinkOfTheirOwnClientOnly) {
  auto sinkA = std::make_shared<RecordingSink>();
  auto sinkB = std::make_shared<RecordingSink>();
  auto a = Make<ZvFramework::NetworkClient>(sinkA);
  auto b = Make<ZvFramework::SocketClient>(sinkB);
  TestPeer peerA;
  TestPeer peerB;
  a->ConnectServer(peerA.host(), peerA.port());
  b->ConnectServer(peerB.host(), peerB.port());
  ASSERT_TRUE(peerA.Accept());
  ASSERT_TRUE(peerB.Accept());
  ASSERT_TRUE(sinkA->WaitForCount(1));
  ASSERT_TRUE(sinkB->WaitForCount(1));

  peerA.Send(Framed({0x0A}));
  peerB.Send(Framed({0x0B}));
  peerA.CloseConnection();
  ASSERT_TRUE(sinkA->WaitForCount(3));
  ASSERT_TRUE(sinkB->WaitForCount(2));
  // A closed client's sink hears nothing of the other, which goes on.
  peerB.Send(Framed({0x0C}));
  ASSERT_TRUE(sinkB->WaitForCount(3));
  EXPECT_EQ(sinkA->Events(), "101 104:0a 103");
  EXPECT_EQ(sinkB->Events(), "101 104:0b 104:0c");
  EXPECT_FALSE(a->IsConnected());
  EXPECT_TRUE(b->IsConnected());
}

}  // namespace
}  // namespace zvtest
