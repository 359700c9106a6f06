// The manager's event queue: events reach Network.OnSocket on the main thread in arrival order,
// a handler error holds the rest back to the next frame, and shutting the manager down joins
// the socket thread.

#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "net/byte_buffer.h"
#include "net/i_socket_event_sink.h"
#include "shell/net/net_fixture.h"

namespace zvtest {
namespace {

using ZvFramework::ByteBuffer;
using ZvFramework::NetworkManager;

// Feeds the manager's queue directly, through the static AddEvent or the sink's AddEvents, and
// steps frames to see what Network.OnSocket receives. Queueing runs no Lua: an event waits for the
// next frame, so tests choose what shares a frame by where they call StepFrames. The recording
// handler turns each call into a word such as "104:01", and some tests replace or wrap it in Lua.
// The last tests use a real TestPeer to check that the socket and its thread end with the manager
// or its client.
std::shared_ptr<ByteBuffer> Message(std::vector<uint8_t> bytes) {
  return std::make_shared<ByteBuffer>(std::move(bytes));
}

class NetworkManagerTest : public NetTest {};

TEST_F(NetworkManagerTest, DeliversEveryQueuedEventInTheNextFrameInOrder) {
  NetworkManager::AddEvent(101, nullptr);
  NetworkManager::AddEvent(104, Message({1}));
  NetworkManager::AddEvent(104, Message({2}));
  NetworkManager::AddEvent(104, Message({3}));
  EXPECT_EQ(Count(), 0);  // nothing before the frame
  StepFrames(1);
  EXPECT_EQ(Events(), "101 104:01 104:02 104:03");
}

TEST_F(NetworkManagerTest, EventsAddedFromOtherThreadsAllArriveInEachThreadsOrder) {
  constexpr int kThreads = 4;
  constexpr int kEach = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i)
        NetworkManager::AddEvent(104, Message({static_cast<uint8_t>(t), static_cast<uint8_t>(i)}));
    });
  // With all threads joined before the frame, the 200 events are already queued and a single frame
  // must deliver them.
  for (auto& thread : threads) thread.join();
  StepFrames(1);
  std::istringstream words(Events());
  std::vector<int> next(kThreads, 0);
  int total = 0;
  for (std::string word; words >> word; ++total) {
    ASSERT_EQ(word.substr(0, 4), "104:") << word;
    // The payload is the thread number and then the event number, in hex: "104:0231" is event 49
    // of thread 2.
    const int t = std::stoi(word.substr(4, 2), nullptr, 16);
    const int i = std::stoi(word.substr(6, 2), nullptr, 16);
    ASSERT_LT(t, kThreads);
    // Order is promised within a thread, not between threads, so each thread has its own counter
    // and the words may interleave freely.
    EXPECT_EQ(i, next[t]++) << "thread " << t;
  }
  EXPECT_EQ(total, kThreads * kEach);
}

TEST_F(NetworkManagerTest, AHandlerErrorHoldsTheRestBackToTheNextFrame) {
  // The doubled backslash leaves '\2' for Lua, which is the single byte 2, the payload of the
  // second message.
  ASSERT_TRUE(Run("Network.failOn = '\\2'"));
  LogCapture log;
  NetworkManager::AddEvent(104, Message({1}));
  NetworkManager::AddEvent(104, Message({2}));
  NetworkManager::AddEvent(104, Message({3}));
  NetworkManager::AddEvent(103, nullptr);
  StepFrames(1);
  EXPECT_EQ(Events(), "104:01");
  EXPECT_TRUE(log.Contains("the handler fails on"));
  // No new event arrives, and the rest still follow, in order.
  StepFrames(1);
  // The event that failed is used up: 104:02 is not tried again, and the rest go on from 104:03.
  EXPECT_EQ(Events(), "104:01 104:03 103");
}

TEST_F(NetworkManagerTest, HeldBackEventsGoBeforeThoseThatArriveLater) {
  ASSERT_TRUE(Run("Network.failOn = '\\2'"));
  LogCapture log;
  NetworkManager::AddEvent(104, Message({1}));
  NetworkManager::AddEvent(104, Message({2}));
  NetworkManager::AddEvent(104, Message({3}));
  StepFrames(1);
  EXPECT_EQ(Events(), "104:01");
  NetworkManager::AddEvent(104, Message({4}));
  NetworkManager::AddEvent(103, nullptr);
  StepFrames(1);
  // Message 3, held back from the earlier frame, comes before 4 and 103, which were queued after
  // it.
  EXPECT_EQ(Events(), "104:01 104:03 104:04 103");
  // Everything was delivered: the next frame starts from the new arrivals alone.
  NetworkManager::AddEvent(101, nullptr);
  StepFrames(1);
  EXPECT_EQ(Events(), "104:01 104:03 104:04 103 101");
}

TEST_F(NetworkManagerTest, MessagesPostedAsPlacesInAReceivedBlockReachLuaAsTheirBytes) {
  // What the clients post: payloads that share one block, an empty one among them.
  auto block = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{0, 2, 0xAA, 0xBB, 0, 0, 0, 1, 0x07});
  std::vector<NetworkManager::SocketEvent> events;
  // Offsets point past the 2-byte prefixes: aa bb starts at 2, the empty payload sits at 6 behind
  // its prefix at 4 and 5, and 07 is at 8.
  events.push_back(NetworkManager::SocketEvent::Message(block, 2, 2));
  events.push_back(NetworkManager::SocketEvent::Message(block, 6, 0));
  events.push_back(NetworkManager::SocketEvent::Message(block, 8, 1));
  net->EventSink().AddEvents(events);
  // AddEvents takes the events out of the caller's vector and leaves it empty.
  EXPECT_TRUE(events.empty());
  block.reset();  // the events keep the bytes alive
  StepFrames(1);
  // An empty payload is an empty buffer, not nil ("104" alone).
  EXPECT_EQ(Events(), "104:aabb 104: 104:07");
}

TEST_F(NetworkManagerTest, AReceivedMessageKeptOrQueuedAgainByLuaKeepsItsBytesAndPosition) {
  // The handler keeps both buffers. From the second it reads one byte (4) and queues the same
  // object again; when that comes back, it reads two more (5 and 6) instead of keeping it twice.
  ASSERT_TRUE(Run(R"(
    kept = {}
    function Network.OnSocket(code, b)
      if Network.again == b then
        Network.rest = b:ReadByte() .. ',' .. b:ReadByte()
        return
      end
      kept[#kept + 1] = b
      if #kept == 2 then
        b:ReadByte()
        Network.again = b
        NetworkManager.AddEvent(Protocal.Message, b)
      end
    end)"));
  auto block = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7});
  std::vector<NetworkManager::SocketEvent> events;
  events.push_back(NetworkManager::SocketEvent::Message(block, 0, 3));
  events.push_back(NetworkManager::SocketEvent::Message(block, 3, 4));
  net->EventSink().AddEvents(events);
  // Drops the test's own reference, so from here the bytes depend on what the manager and Lua
  // hold.
  block.reset();
  StepFrames(1);
  ASSERT_TRUE(Run("collectgarbage('collect')"));
  // The block is gone; what Lua kept still reads the bytes of its own message.
  EXPECT_TRUE(Run("local b = kept[1]; assert(b.buffLen == 3 and b:ReadByte() == 1 and b:ReadShort() == 0x0302)"));
  // Queued again from Lua after one byte was read: the same buffer comes back, reading on.
  StepFrames(1);
  EXPECT_TRUE(Run("assert(Network.rest == '5,6', tostring(Network.rest))"));
  // The read position belongs to the shared buffer: 4, 5 and 6 are consumed, so the next byte is
  // 7.
  EXPECT_TRUE(Run("assert(kept[2]:ReadByte() == 7 and kept[2] == Network.again)"));
}

TEST_F(NetworkManagerTest, AHandlerMayQueueEventsAndLuaMayAddThem) {
  // The wrapper records first and then queues a message from inside the handler when it sees a
  // connect.
  ASSERT_TRUE(Run(R"(
    local record = Network.OnSocket
    function Network.OnSocket(code, buffer)
      record(code, buffer)
      if code == 101 then
        local b = ByteBuffer(); b:WriteInt(258)
        NetworkManager.AddEvent(Protocal.Message, ByteBuffer(b:ToBytes()))
      end
    end)"));
  ASSERT_TRUE(Run("NetworkManager.AddEvent(Protocal.Connect, nil)"));
  StepFrames(1);
  // The message queued during delivery is not handled in the same pass, so a handler that keeps
  // queueing cannot hold up the frame.
  EXPECT_EQ(Events(), "101");
  StepFrames(1);
  // 258 is 0x0102, written low byte first as 02 01 00 00.
  EXPECT_EQ(Events(), "101 104:02010000");
}

TEST_F(NetworkManagerTest, WithoutAHandlerEventsAreDropped) {
  // The handler is parked in Network.record because a local ends with its chunk, and a later Run
  // needs it again.
  ASSERT_TRUE(Run("local record = Network.OnSocket; Network.OnSocket = nil; Network.record = record"));
  NetworkManager::AddEvent(101, nullptr);
  // The frame takes the 101 off the queue although no handler exists.
  StepFrames(1);
  // Found once it exists: the dropped 101 does not come back.
  ASSERT_TRUE(Run("Network.OnSocket = Network.record"));
  NetworkManager::AddEvent(103, nullptr);
  StepFrames(1);
  EXPECT_EQ(Events(), "103");
}

TEST_F(NetworkManagerTest, TheScriptsReadMessagesWithTheBufferCalls) {
  ByteBuffer out;
  out.WriteInt(7);
  out.WriteShort(2);
  out.WriteString("ok");
  out.WriteFloat(1.0f);
  out.WriteDouble(-0.5);
  out.WriteLong(-3);
  // The reads must follow the order of the writes. WriteString stores no length, so the script has
  // to ask for 2 characters. The sizes 4 + 2 + 2 + 4 + 8 + 8 give 28, and buffLen still says 28
  // after everything is read. One more ReadByte must raise a Lua error, which pcall catches.
  ASSERT_TRUE(Run(R"(
    function Network.OnSocket(code, b)
      Network.read = string.format("%d %d %s %.1f %.1f %d %d", b:ReadInt(), b:ReadShort(), b:ReadString(2),
                                   b:ReadFloat(), b:ReadDouble(), b:ReadLong(), b.buffLen)
      local ok, err = pcall(function() return b:ReadByte() end)
      Network.pastEnd = not ok and tostring(err):find("past the end") ~= nil
    end)"));
  NetworkManager::AddEvent(104, Message(out.ToBytes()));
  StepFrames(1);
  EXPECT_TRUE(Run("assert(Network.read == '7 2 ok 1.0 -0.5 -3 28', Network.read)"));
  EXPECT_TRUE(Run("assert(Network.pastEnd)"));
}

TEST_F(NetworkManagerTest, UnloadRunsTheLuaSide) {
  ASSERT_TRUE(Run("net = LuaHelper.GetNetManager(); net:Unload()"));
  EXPECT_TRUE(Run("assert(Network.unloaded)"));
}

TEST_F(NetworkManagerTest, DestroyingTheManagerClosesTheSocketAndJoinsItsThread) {
  // Counted before connecting, so the later comparison can show that the socket thread is gone.
  const int before = ThreadCount();
  TestPeer peer;
  ConnectTo(peer);
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntilCount(1));
  EXPECT_GT(ThreadCount(), before);

  LogCapture log;
  engine::Object::DestroyImmediate(host);
  EXPECT_TRUE(peer.SeesClose());
  // The count is compared right after the destroy, with no waiting, so the thread must have been
  // joined by the time the call returns.
  EXPECT_EQ(ThreadCount(), before);
  EXPECT_TRUE(log.Contains("~NetworkManager was destroy"));
}

TEST_F(NetworkManagerTest, AnEngineResetLeavesNoSocketThread) {
  const int before = ThreadCount();
  {
    TestPeer peer;
    ConnectTo(peer);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(PumpUntilCount(1));
    peer.Send(Framed({1}));  // left in flight
  }
  // The peer is gone by now and its last frame was never pumped; the reset must end the thread
  // even with that work outstanding.
  engine::Player::ResetForTests();
  EXPECT_EQ(ThreadCount(), before);
}

TEST_F(NetworkManagerTest, InitNetAgainClosesTheEarlierClient) {
  TestPeer peer;
  ConnectTo(peer);
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntilCount(1));
  ASSERT_TRUE(Run("net:InitNet(0)"));
  EXPECT_TRUE(peer.SeesClose());
  // The new client has not connected, so the manager reports no connection although the earlier
  // one had been up.
  EXPECT_FALSE(net->IsConnected());
}

}  // namespace
}  // namespace zvtest
