// The type-0 client against a real peer on loopback: connect events, framing and reassembly,
// the DES payload cipher, every way a connection ends, and the errors of the caller.

#include <chrono>
#include <cstdio>

#include <gtest/gtest.h>

#include "crypto/u_encrypt.h"
#include "net/network_client.h"
#include "shell/net/net_fixture.h"

namespace zvtest {
namespace {

using namespace std::chrono_literals;
using ZvFramework::UEncrypt;
using Bytes = std::vector<uint8_t>;

// Drives the type-0 client from Lua against a TestPeer on loopback and compares the events the
// scripts saw with an expected string, such as "101 104:01". Events come from the socket thread
// and reach Lua when a frame is stepped, so a test pumps until the expected count is there before
// it compares. Where an event must not come, it steps a few more frames first. In these strings
// 101 is a connect, 104 a message with its payload in hex, 102 an error and 103 a close by the
// peer.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class NetworkClientTest : public NetTest {
 protected:
  // Connected to `peer` with the per-frame DES cipher on, the 101 delivered.
  void ConnectEncrypted(TestPeer& peer) {
    // The key and the cipher are in place before the peer sends anything, so no frame can be read
    // as clear bytes.
    UEncrypt::SetDesKey("k8bytes!");
    ConnectTo(peer);
    ASSERT_TRUE(Run("net:SetDesEncryptFun()"));
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(PumpUntilCount(1));
  }
};

TEST_F(NetworkClientTest, FramesArriveWholeAndInOrderHoweverTheyAreCut) {
  TestPeer peer;
  ConnectTo(peer);
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntilCount(1));
  EXPECT_EQ(Events(), "101");
  EXPECT_TRUE(net->IsConnected());

  // Two frames in one write, then a frame sent byte by byte, then a length-0 frame alone.
  peer.Send(Concat({Framed({0x01}), Framed({0x02, 0x03})}));
  // Five separate writes, 00 03 aa bb cc, so the client may have to join both the prefix and the
  // payload from several reads.
  for (uint8_t byte : Framed({0xAA, 0xBB, 0xCC})) peer.Send({byte});
  ASSERT_TRUE(PumpUntilCount(4));
  // The prefix 00 00 is a complete frame: it must give an event with an empty payload, not be
  // skipped.
  peer.Send(Framed({}));
  ASSERT_TRUE(PumpUntilCount(5));
  EXPECT_EQ(Events(), "101 104:01 104:0203 104:aabbcc 104:");
}

TEST_F(NetworkClientTest, APrefixAloneWaitsForItsPayload) {
  TestPeer peer;
  ConnectTo(peer);
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntilCount(1));
  peer.Send({0x00, 0x02});
  // Stepping here gives the client time to read the prefix on its own, so the two payload bytes
  // come in a later read.
  StepFrames(5);
  peer.Send({0x10, 0x20});
  ASSERT_TRUE(PumpUntilCount(2));
  EXPECT_EQ(Events(), "101 104:1020");
}

TEST_F(NetworkClientTest, SendsFramesByteExactInClearAndWithDes) {
  TestPeer peer;
  ConnectTo(peer);
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntilCount(1));

  ASSERT_TRUE(Run("local b = ByteBuffer(); b:WriteInt(1); net:SendBufferMessageSync(b)"));
  // The two byte orders differ: the length prefix is big-endian (00 04), while WriteInt puts the
  // low byte first (01 00 00 00).
  EXPECT_EQ(peer.Read(6), (Bytes{0x00, 0x04, 0x01, 0x00, 0x00, 0x00}));

  ASSERT_TRUE(Run(R"(ZvFramework.UEncrypt.SetDesKey("k8bytes!"); net:SetDesEncryptFun()
                     local b = ByteBuffer(); b:WriteString("0123456789"); net:SendBufferMessageSync(b))"));
  // DES works in blocks of 8, so ten clear bytes are padded to 16; with the prefix, which stays in
  // clear and counts the encrypted bytes (00 10), that makes 18.
  const Bytes frame = peer.Read(18);
  ASSERT_EQ(frame.size(), 18u);
  EXPECT_EQ(frame[0], 0x00);
  EXPECT_EQ(frame[1], 0x10);
  EXPECT_EQ(UEncrypt::DESDecryptByBytes(Bytes(frame.begin() + 2, frame.end())),
            Bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));

  // Back to clear payloads.
  ASSERT_TRUE(Run("net:ClearEncryptFun(); net:SendMessageSync(Bytes.FromString('xy'))"));
  EXPECT_EQ(peer.Read(4), (Bytes{0x00, 0x02, 'x', 'y'}));
}

TEST_F(NetworkClientTest, DecryptsEachFrameAndEndsTheConnectionOnOneThatDoesNotDecrypt) {
  TestPeer peer;
  ASSERT_NO_FATAL_FAILURE(ConnectEncrypted(peer));

  // The second payload decrypts to nothing and must still arrive as an empty message.
  peer.Send(Concat({Framed(UEncrypt::DESEncryptByBytes({0x01, 0x02})), Framed(UEncrypt::DESEncryptByBytes({}))}));
  ASSERT_TRUE(PumpUntilCount(3));
  EXPECT_EQ(Events(), "101 104:0102 104:");

  LogCapture log;
  peer.Send(Framed({1, 2, 3, 4, 5, 6, 7}));  // not a whole DES block
  ASSERT_TRUE(PumpUntilCount(4));
  // A frame that fails to decrypt is reported as 102, not 103, and the client closes the socket
  // from its own side.
  EXPECT_EQ(Events(), "101 104:0102 104: 102");
  EXPECT_TRUE(log.Contains("OnRead ex = "));
  EXPECT_TRUE(peer.SeesClose());
  EXPECT_FALSE(net->IsConnected());
}

TEST_F(NetworkClientTest, FramesOfOneReadBeforeOneThatDoesNotDecryptAreDeliveredFirst) {
  TestPeer peer;
  ASSERT_NO_FATAL_FAILURE(ConnectEncrypted(peer));
  // One write: two good frames, a bad one, then a good one that must not arrive.
  peer.Send(Concat({Framed(UEncrypt::DESEncryptByBytes(Bytes(9, 0x0A))), Framed(UEncrypt::DESEncryptByBytes({0x0B})),
                    Framed({1, 2, 3}), Framed(UEncrypt::DESEncryptByBytes({0x0C}))}));
  ASSERT_TRUE(PumpUntilCount(4));
  // The count of four is reached with the 102. The extra frames give the message 0c, sent after
  // the bad frame, time to show up if it were delivered.
  StepFrames(3);
  EXPECT_EQ(Events(), "101 104:0a0a0a0a0a0a0a0a0a 104:0b 102");
}

TEST_F(NetworkClientTest, APeerThatClosesMidFrameGivesDisconnect) {
  TestPeer peer;
  ConnectTo(peer);
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntilCount(1));
  LogCapture log;
  // The prefix promises five bytes and one follows. The partial payload is discarded, so the close
  // gives 103 with no 104 before it.
  peer.Send({0x00, 0x05, 0x01});
  peer.CloseConnection();
  ASSERT_TRUE(PumpUntilCount(2));
  EXPECT_EQ(Events(), "101 103");
  EXPECT_TRUE(log.Contains("SocketClient OnRead bytesRead < 1"));
  // The warning follows the event on the socket thread.
  EXPECT_TRUE(PumpUntil(
      [&] { return log.Contains(",Connection was closed by the server:>bytesRead < 1 Distype:>Disconnect"); }));
  EXPECT_FALSE(net->IsConnected());
}

TEST_F(NetworkClientTest, APeerThatNeverAcceptsGivesExceptionAfterTheConnectWait) {
  TestPeer peer(false, 0);
  // With a backlog of 0, these unaccepted connections fill the listener's queue, and the client's
  // connect gets neither an acceptance nor a refusal.
  peer.FillBacklog(3);
  const auto start = std::chrono::steady_clock::now();
  // The wait for the connection happens inside this call, so the time around it measures the wait.
  ConnectTo(peer);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 790ms);
  EXPECT_LT(waited, 3s);
  EXPECT_FALSE(net->IsConnected());
  // The wait's own 102, then the late one of the connect that the close ended.
  ASSERT_TRUE(PumpUntilCount(2));
  EXPECT_EQ(Events(), "102 102");
}

TEST_F(NetworkClientTest, RefusedAndUnresolvableConnectsGiveOneException) {
  int closedPort = 0;
  {
    TestPeer gone;
    // The port is noted while the listener holds it; the listener closes at the end of the block,
    // so a connect to that port is refused.
    closedPort = gone.port();
  }
  ZvFramework::AppConst::SocketAddress = "127.0.0.1";
  ZvFramework::AppConst::SocketPort = closedPort;
  ASSERT_TRUE(Run("net = LuaHelper.GetNetManager(); net:InitNet(0); net:SendConnect()"));
  ASSERT_TRUE(PumpUntilCount(1));

  LogCapture log;
  // The top-level name "invalid" is reserved and never resolves, so the connect fails at the name
  // lookup.
  ZvFramework::AppConst::SocketAddress = "no-such-host.invalid";
  ASSERT_TRUE(Run("net:SendConnect()"));
  EXPECT_TRUE(log.Contains("NetworkClient.ConnectServer() host invalid:no-such-host.invalid"));

  ZvFramework::AppConst::SocketAddress = "127.0.0.1";
  // Cut to 16 bits, 70000 would become 4464, a valid port on which something else might listen.
  ZvFramework::AppConst::SocketPort = 70000;  // would wrap to another port
  ASSERT_TRUE(Run("net:SendConnect()"));
  EXPECT_TRUE(log.Contains("ConnectServerport 70000 is outside 1..65535"));
  ASSERT_TRUE(PumpUntilCount(3));
  // Each of the three failures owes exactly one 102; the extra frames would reveal a second one.
  StepFrames(3);
  EXPECT_EQ(Events(), "102 102 102");
}

TEST_F(NetworkClientTest, ConnectingWhileConnectedOnlyRepeatsConnect) {
  TestPeer peer;
  ConnectTo(peer);
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(Run("net:SendConnect()"));
  ASSERT_TRUE(PumpUntilCount(2));
  EXPECT_EQ(Events(), "101 101");
  // The second 101 is not a new connection: nothing waits at the listener, so the existing socket
  // was kept.
  EXPECT_FALSE(peer.HasPendingConnection());
  // The first connection still carries messages.
  peer.Send(Framed({0x42}));
  ASSERT_TRUE(PumpUntilCount(3));
  EXPECT_EQ(Events(), "101 101 104:42");
}

TEST_F(NetworkClientTest, ConnectsOverIpv6) {
  // The peer is held by pointer because its constructor throws when ::1 cannot be bound, and the
  // object must outlive the try block.
  std::unique_ptr<TestPeer> peer;
  try {
    peer = std::make_unique<TestPeer>(true);
  } catch (const std::exception&) {
    GTEST_SKIP() << "no IPv6 loopback on this machine";
  }
  ConnectTo(*peer);
  ASSERT_TRUE(peer->Accept());
  peer->Send(Framed({0x06}));
  ASSERT_TRUE(PumpUntilCount(2));
  EXPECT_EQ(Events(), "101 104:06");
}

TEST_F(NetworkClientTest, CallerErrorsAreLoggedAndSendNothing) {
  LogCapture log;
  // No client yet: every call does nothing.
  ASSERT_TRUE(
      Run("net = LuaHelper.GetNetManager(); assert(net:IsConnected() == false); net:SendConnect()"
          "; net:SendMessageSync(Bytes.FromString('a'))"));
  // Without InitNet there is no client to report a failure, so not even a 102 may appear.
  StepFrames(2);
  EXPECT_EQ(Count(), 0);

  // InitNet creates the client but no socket, so the blocking send has nowhere to go. SendMessage
  // is refused for another reason: the type-0 client does not implement it.
  ASSERT_TRUE(Run("net:InitNet(0); net:SendMessageSync(Bytes.FromString('a')); net:SendMessage(ByteBuffer())"));
  EXPECT_TRUE(log.Contains("NetworkClient DirectSendMessage m_socket is null..."));
  EXPECT_TRUE(log.Contains("SendMessage not impl..."));

  TestPeer peer;
  ZvFramework::AppConst::SocketAddress = peer.host();
  ZvFramework::AppConst::SocketPort = peer.port();
  ASSERT_TRUE(Run("net:SendConnect()"));
  ASSERT_TRUE(peer.Accept());
  // 65,535 bytes fit a frame; one more would wrap the length prefix.
  ASSERT_TRUE(Run("net:SendMessageSync(Bytes.New(65536)); net:SendMessageSync(Bytes.New(65535))"));
  EXPECT_TRUE(log.Contains("a payload of 65536 bytes does not fit a frame (at most 65535); nothing was sent"));
  // The oversized send came first. Reading ff ff as the first two bytes proves that it left
  // neither a prefix nor part of its payload on the wire.
  const Bytes prefix = peer.Read(2);
  EXPECT_EQ(prefix, (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(peer.Read(65535).size(), 65535u);
  EXPECT_TRUE(peer.Silent(100ms));

  // With the cipher on the limit applies to the encrypted payload: 65,528 clear bytes grow to
  // 65,536.
  UEncrypt::SetDesKey("k8bytes!");
  // 65,528 is already a multiple of 8, and the padding then adds a whole block.
  ASSERT_TRUE(Run("net:SetDesEncryptFun(); net:SendMessageSync(Bytes.New(65528))"));
  EXPECT_TRUE(log.Contains("a payload of 65536 bytes does not fit a frame"));
  EXPECT_TRUE(peer.Silent(100ms));
}

TEST_F(NetworkClientTest, ACloseFromLuaEndsTheConnectionSilently) {
  TestPeer peer;
  ConnectTo(peer);
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntilCount(1));
  ASSERT_TRUE(Run("net:Close()"));
  EXPECT_TRUE(peer.SeesClose());
  // A close of our own must add no event, neither 102 nor 103, so frames are stepped before
  // comparing.
  StepFrames(5);
  EXPECT_EQ(Events(), "101");
  EXPECT_FALSE(net->IsConnected());

  // A new connect makes a new socket; the reassembly starts clean.
  ASSERT_TRUE(Run("net:SendConnect()"));
  ASSERT_TRUE(peer.Accept());
  peer.Send(Framed({0x07}));
  ASSERT_TRUE(PumpUntilCount(3));
  EXPECT_EQ(Events(), "101 101 104:07");
}

TEST_F(NetworkClientTest, ASmallReadSizeStillReassemblesLargeFrames) {
  TestPeer peer;
  ZvFramework::AppConst::SocketAddress = peer.host();
  ZvFramework::AppConst::SocketPort = peer.port();
  // The read size is set before connecting. The two frames take 12 + 3 = 15 bytes, so at three
  // bytes a read the client needs at least five reads.
  ASSERT_TRUE(Run("net = LuaHelper.GetNetManager(); net:InitNet(0); net:SetRecvMaxSize(3); net:SendConnect()"));
  ASSERT_TRUE(peer.Accept());
  peer.Send(Concat({Framed(Bytes(10, 0x11)), Framed({0x22})}));
  ASSERT_TRUE(PumpUntilCount(3));
  EXPECT_EQ(Events(), "101 104:11111111111111111111 104:22");
  // MAX_READ is static and outlives this test's client, so it goes back to 8192 for the tests that
  // follow.
  ZvFramework::NetworkClient::MAX_READ = 8192;
}

TEST_F(NetworkClientTest, EveryMessageKeepsItsBytesWhileLaterReadsRefillTheBlocks) {
  // Many small reads: the blocks of delivered reads are filled again by later ones, never one
  // whose messages are still waiting for a frame.
  TestPeer peer;
  ZvFramework::AppConst::SocketAddress = peer.host();
  ZvFramework::AppConst::SocketPort = peer.port();
  // Frames are 5 bytes and reads at most 7, so frames keep straddling reads: 400 frames make 2000
  // bytes, at least 286 reads.
  ASSERT_TRUE(Run("net = LuaHelper.GetNetManager(); net:InitNet(0); net:SetRecvMaxSize(7); net:SendConnect()"));
  ASSERT_TRUE(peer.Accept());
  constexpr int kFrames = 400;
  Bytes wire;
  std::string expected = "101";
  for (int i = 0; i < kFrames; ++i) {
    // Each payload carries its index, so a block overwritten too early shows as a wrong message.
    // For i = 300 the bytes are 2c 01 34, as 300 * 7 = 2100 is 0x834 and keeps its low byte.
    const Bytes payload = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i * 7)};
    wire = Concat({wire, Framed(payload)});
    char text[16];
    std::snprintf(text, sizeof text, " 104:%02x%02x%02x", payload[0], payload[1], payload[2]);
    expected += text;
  }
  peer.Send(wire);
  ASSERT_TRUE(PumpUntilCount(kFrames + 1));
  EXPECT_EQ(Events(), expected);
  ZvFramework::NetworkClient::MAX_READ = 8192;
}

}  // namespace
}  // namespace zvtest
