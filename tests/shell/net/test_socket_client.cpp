// The type-1 client: the same frames without a cipher, a connect that does not wait, blocking
// SendMessageSync and asynchronous SendMessage(ByteBuffer).

#include <gtest/gtest.h>

#include "shell/net/net_fixture.h"

namespace zvtest {
namespace {

using Bytes = std::vector<uint8_t>;

class SocketClientTest : public NetTest {};

TEST_F(SocketClientTest, ExchangesFramesWithThePeer) {
  TestPeer peer;
  ConnectTo(peer, 1);
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntilCount(1));
  EXPECT_TRUE(net->IsConnected());

  // Both frames leave in a single Send, so the client has to cut the bytes apart by their length
  // prefixes. The count goes from 1 to 3: the 101 plus two 104 events.
  Bytes two = Framed({0x01});
  const Bytes second = Framed({0x02, 0x03});
  two.insert(two.end(), second.begin(), second.end());
  peer.Send(two);
  ASSERT_TRUE(PumpUntilCount(3));
  EXPECT_EQ(Events(), "101 104:01 104:0203");

  // SendMessage closes the buffer it is given, so the second WriteInt raises a Lua error, pcall
  // returns false and Network.closed becomes true.
  ASSERT_TRUE(
      Run("local b = ByteBuffer(); b:WriteInt(1); net:SendMessage(b)"
          "; Network.closed = not pcall(function() b:WriteInt(2) end)"));
  // Two length bytes, high byte first, give 4; the integer 1 follows with its low byte first.
  EXPECT_EQ(peer.Read(6), (Bytes{0x00, 0x04, 0x01, 0x00, 0x00, 0x00}));
  EXPECT_TRUE(Run("assert(Network.closed, 'SendMessage closes the buffer')"));
  ASSERT_TRUE(Run("local b = ByteBuffer(); b:WriteString('hi'); net:SendBufferMessageSync(b)"));
  EXPECT_EQ(peer.Read(4), (Bytes{0x00, 0x02, 'h', 'i'}));
}

TEST_F(SocketClientTest, HasNoCipherAndReportsCallerErrors) {
  LogCapture log;
  // No SendConnect came before, so both sends find no client. They log and return without a Lua
  // error, which is why Run still succeeds.
  ASSERT_TRUE(
      Run("net = LuaHelper.GetNetManager(); net:InitNet(1); net:SetDesEncryptFun()"
          "; net:SendMessage(ByteBuffer()); net:SendMessageSync(Bytes.FromString('a'))"));
  EXPECT_TRUE(log.Contains("Not Impl...."));
  EXPECT_TRUE(log.Contains("SocketClient SendMessage clinet is null..."));
  EXPECT_TRUE(log.Contains("SocketClient SendMessageSync clinet is null or not connected..."));

  // The .invalid domain is reserved and does not resolve, so the attempt fails at name lookup.
  ZvFramework::AppConst::SocketAddress = "no-such-host.invalid";
  ZvFramework::AppConst::SocketPort = 80;
  ASSERT_TRUE(Run("net:SendConnect()"));
  EXPECT_TRUE(log.Contains("host invalid"));
  ASSERT_TRUE(PumpUntilCount(1));
  EXPECT_EQ(Events(), "102");
}

TEST_F(SocketClientTest, APeerCloseGivesDisconnectAndReconnectMakesANewConnection) {
  TestPeer peer;
  ConnectTo(peer, 1);
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntilCount(1));
  peer.CloseConnection();
  ASSERT_TRUE(PumpUntilCount(2));
  EXPECT_EQ(Events(), "101 103");
  EXPECT_FALSE(net->IsConnected());

  LogCapture log;
  ASSERT_TRUE(Run("net:SendConnect()"));
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntilCount(3));
  ASSERT_TRUE(Run("net:SendConnect()"));  // a client exists: it is replaced
  EXPECT_TRUE(log.Contains("SocketClient ConnectServer client is not null"));
  EXPECT_TRUE(peer.SeesClose());
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntilCount(4));
  // The replaced connection adds no 103; the second 101 is followed directly by the third.
  EXPECT_EQ(Events(), "101 103 101 101");
}

TEST_F(SocketClientTest, ARefusedConnectGivesException) {
  int closedPort = 0;
  {
    // The peer lives just long enough to obtain a port. Once it is destroyed nothing listens
    // there, so the connect is refused.
    TestPeer gone;
    closedPort = gone.port();
  }
  ZvFramework::AppConst::SocketAddress = "127.0.0.1";
  ZvFramework::AppConst::SocketPort = closedPort;
  LogCapture log;
  ASSERT_TRUE(Run("net = LuaHelper.GetNetManager(); net:InitNet(1); net:SendConnect()"));
  ASSERT_TRUE(PumpUntilCount(1));
  // Extra frames give a second event time to appear; the list must still hold one 102.
  StepFrames(3);
  EXPECT_EQ(Events(), "102");
  EXPECT_TRUE(log.Contains("OnConnect asr"));
}

}  // namespace
}  // namespace zvtest
