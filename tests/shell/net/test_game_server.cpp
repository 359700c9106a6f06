// zvserve's game server against the real client: the demo messages in clear and with DES, and
// the demo game's own script (examples/game/lua/Game/Net.lua) from connect to a clean close.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "crypto/u_encrypt.h"
#include "engine/runtime/application.h"
#include "local_server.h"
#include "serve_config.h"
#include "shell/net/net_fixture.h"

namespace zvtest {
namespace {

// Runs a game server in the test process and drives the Lua network client against it over
// loopback. StartServer turns a JSON section into a running server and copies its actual port into
// AppConst, so it must run before a script connects. The client's socket events then surface
// through Events() as codes: 101 for a connect, 104 with the payload in hex for a message, 103 for
// a disconnect. The last tests feed the server's configuration parser by itself, without a socket.
class GameServerTest : public NetTest {
 protected:
  void StartServer(const std::string& gameSection) {
    zvserve::ServerOptions options;
    options.telemetryLog = m_root.path() / "telemetry.jsonl";
    // The section is pasted in as text, so it must be a complete JSON value: {"push_interval_ms":
    // 50} becomes {"game": {"push_interval_ms": 50}}.
    options.config = zvserve::ServeConfig::FromJson(R"({"game": )" + gameSection + "}");
    server = std::make_unique<zvserve::LocalServer>(std::move(options));
    server->Start();
    ASSERT_NE(server->Game(), nullptr);
    ZvFramework::AppConst::GameIp = "127.0.0.1";
    // The port is asked of the running server because the sections used here name none. It is
    // stored twice, as text in GamePort and as a number in SocketPort.
    ZvFramework::AppConst::GamePort = std::to_string(server->Game()->Port());
    ZvFramework::AppConst::SocketAddress = "127.0.0.1";
    ZvFramework::AppConst::SocketPort = server->Game()->Port();
  }
  void TearDown() override {
    // The server's telemetry log lies under m_root, so the server stops before the base fixture
    // tears down. The pointer is still null when a test ends before StartServer has made a server.
    if (server) server->Stop();
    NetTest::TearDown();
  }

  std::unique_ptr<zvserve::LocalServer> server;
};

TEST_F(GameServerTest, AnswersEchoUnknownIdsAndByeInClear) {
  StartServer(R"({"push_interval_ms": 50})");
  EXPECT_EQ(server->Banner().back(), "zvserve: game tcp://127.0.0.1:" + std::to_string(server->Game()->Port()) +
                                         " (clear frames, push every 50 ms)");
  ASSERT_TRUE(Run("net = LuaHelper.GetNetManager(); net:InitNet(0); net:SendConnect()"));
  ASSERT_TRUE(Run(R"(
    local echo = ByteBuffer(); echo:WriteInt(1); echo:WriteString("abc"); net:SendBufferMessageSync(echo)
    local unknown = ByteBuffer(); unknown:WriteInt(9); net:SendBufferMessageSync(unknown)
    local bye = ByteBuffer(); bye:WriteInt(4); net:SendBufferMessageSync(bye))"));
  // Five events are due: the connect, three answers and the disconnect that follows the bye.
  ASSERT_TRUE(PumpUntilCount(5));
  // Integers travel little-endian and WriteString adds no length, so the echo is 01000000 followed
  // by 616263. The unknown id 9 comes back as an integer 0 and then the id, 09000000.
  EXPECT_EQ(Events(), "101 104:01000000616263 104:0000000009000000 104:04000000 103");
  EXPECT_EQ(server->Game()->Logins(), 0);
}

TEST_F(GameServerTest, ClosesOnAFrameThatDoesNotDecrypt) {
  StartServer(R"({"des_key": "k8bytes!"})");
  // Client and server need the same key, and the cipher is switched on before the connect so that
  // the first message already goes out encrypted.
  ZvFramework::UEncrypt::SetDesKey("k8bytes!");
  ASSERT_TRUE(
      Run("net = LuaHelper.GetNetManager(); net:InitNet(0); net:SetDesEncryptFun(); net:SendConnect()"
          "; local b = ByteBuffer(); b:WriteInt(1); b:WriteInt(77); net:SendBufferMessageSync(b)"));
  ASSERT_TRUE(PumpUntilCount(2));
  // The answer shows in clear because the client decrypts it before queueing the event; 77 is
  // 4d000000.
  EXPECT_EQ(Events(), "101 104:010000004d000000");
  // Clear bytes where the server expects DES: it ends the connection.
  ASSERT_TRUE(Run("net:ClearEncryptFun(); net:SendMessageSync(Bytes.FromString('plain'))"));
  ASSERT_TRUE(PumpUntilCount(3));
  // The five bytes of 'plain' cannot be whole 8-byte DES blocks. The client sees 103 because the
  // server closed the connection; a payload that fails to decrypt on the client's own side gives
  // 102.
  EXPECT_EQ(Events(), "101 104:010000004d000000 103");
}

TEST_F(GameServerTest, TheDemoScriptLogsInReceivesPushesAndDisconnectsCleanly) {
  // The script takes the frame key from the package's keys.json; the server gets the same.
  const std::string keys = std::string(ZV_SOURCE_DIR) + "/examples/game/package/keys.json";
  std::filesystem::copy_file(keys, engine::Application::packageDataPath() + "/keys.json",
                             std::filesystem::copy_options::overwrite_existing);
  // at() throws when DesKey is absent, which fails the test here instead of later with an
  // unexplained disconnect.
  const std::string desKey = nlohmann::json::parse(std::ifstream(keys)).at("DesKey").get<std::string>();
  StartServer(R"({"des_key": ")" + desKey + R"(", "push_interval_ms": 20})");
  std::ifstream file(std::string(ZV_SOURCE_DIR) + "/examples/game/lua/Game/Net.lua");
  std::stringstream code;
  code << file.rdbuf();
  // A missing script would leave the text empty, so the test stops here with a clear cause.
  ASSERT_FALSE(code.str().empty());
  LogCapture log;
  // The function wrapper turns the script's return value into the local Net. The script starts on
  // the first line of the chunk, so line numbers in Lua errors, reported under the name Net.lua,
  // match the file.
  ASSERT_TRUE(lua->Vm()->DoString("local Net = (function() " + code.str() + " end)(); Net.Start()", "=Net.lua"));
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("demo: disconnected from the game server after 2 pushes"); }));
  const auto texts = log.Texts();
  const std::vector<std::string> expected = {
      "demo: connected to the game server, logging in as demo",
      "demo: logged in (code 0) as user 1001: welcome demo",
      "demo: server push 1, server time ",
      "demo: server push 2, server time ",
      "demo: asking the server to close the connection",
      "demo: the server says goodbye",
      "demo: disconnected from the game server after 2 pushes",
  };
  // This is an ordered search: at moves forward by one when a log line contains the next expected
  // text, and unrelated lines in between are skipped. The push entries end before the server time
  // because that value varies.
  size_t at = 0;
  for (const auto& text : texts)
    if (at < expected.size() && text.find(expected[at]) != std::string::npos) ++at;
  EXPECT_EQ(at, expected.size()) << "the demo's lines, in order; stopped before: "
                                 << (at < expected.size() ? expected[at] : "");
  EXPECT_EQ(server->Game()->Logins(), 1);
}

}  // namespace
}  // namespace zvtest

namespace zvtest {
namespace {

// Each bad value must be refused with a message that names its key: a misspelt key, a key text of
// five characters, a port above 65535 and a text where a number belongs.
TEST(GameConfigTest, RefusesValuesThatWouldTestNothing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"game": {"prot": 8701}})", "config: game.prot is not a known key"},
      {R"({"game": {"des_key": "short"}})", "config: game.des_key must be a text of 8 ASCII characters"},
      {R"({"game": {"port": 70000}})", "config: game.port must lie between 0 and 65535"},
      {R"({"game": {"push_interval_ms": "1s"}})", "config: game.push_interval_ms must be an integer"},
  };
  for (const auto& [json, message] : cases) {
    try {
      zvserve::ServeConfig::FromJson(json);
      // This point is reached when no exception came. The failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << json << " was accepted";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
  const auto config = zvserve::ServeConfig::FromJson(R"({"game": {"port": 8701, "des_key": "mrPB5Ruf"}})");
  ASSERT_TRUE(config.game.has_value());
  EXPECT_EQ(config.game->port, 8701);
  EXPECT_EQ(config.game->desKey, "mrPB5Ruf");
  // Without a game section the optional stays empty, which differs from a section filled with
  // defaults.
  EXPECT_FALSE(zvserve::ServeConfig::FromJson("{}").game.has_value());
}

}  // namespace
}  // namespace zvtest
