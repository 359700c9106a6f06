// The control endpoint and the server's own behaviour: live config replacement (and refusal of
// a bad one), the request journal, a GET with a body refused before it can spoil the
// connection, and a stop that does not sit out a configured stall.

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "zvserve_fixture.h"

namespace {

using nlohmann::json;

// These tests drive a running server through its /zvserve control paths and check how it behaves
// as a whole. Most start it with a JSON config, send requests with an HTTP client, and read the
// outcome from later replies or from the request journal. A request that the client library would
// not produce is written by hand over a plain socket. The last two tests are about stopping: one
// stops the server during a stalled download, the other straight after it starts.
class Control : public zvtest::ZvServeTest {};

TEST_F(Control, HealthAndLiveConfigReplacement) {
  StartServer(R"({"maintenance": {"error_code": 1, "title": "first"}})");
  auto client = Client();
  const auto health = client.Get("/zvserve/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(health->body, "ok");

  // This reads the starting notice first, so the later change to "second" can only come from the
  // posted config.
  EXPECT_EQ(GetJson("/CheckStopServerUrl?v=1").at("stop_notify").at(0).at("title"), "first");
  const std::string second = R"({"maintenance": {"error_code": 0, "title": "second"}})";
  PostConfig(second);
  const json reply = GetJson("/CheckStopServerUrl?v=1");
  EXPECT_EQ(reply.at("error_code"), 0);
  EXPECT_EQ(reply.at("stop_notify").at(0).at("title"), "second");
  // The comparison is between parsed JSON values, so spacing and key order do not matter, but a
  // default filled in by the server would show up as a difference.
  EXPECT_EQ(GetJson("/zvserve/config"), json::parse(second));

  // A config that does not parse is refused with its reason, and the live one stays.
  for (const char* bad : {"{not json", R"({"maintenance": {"fault": "nope"}})"}) {
    // The first text is not JSON at all. The second is well-formed JSON with an unknown fault
    // name, so it gets past the JSON parser and must be caught by the check of the values.
    const auto refused = client.Post("/zvserve/config", bad, "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400) << bad;
    EXPECT_NE(refused->body.find("config"), std::string::npos) << refused->body;
  }
  EXPECT_EQ(GetJson("/CheckStopServerUrl?v=1").at("stop_notify").at(0).at("title"), "second");
}

TEST_F(Control, TheLiveConfigNeverShowsTheGameServersKey) {
  StartServer(R"({"game": {"port": 0, "des_key": "k3y-8chr"}, "maintenance": {"error_code": 0}})");
  const json shown = GetJson("/zvserve/config");
  EXPECT_EQ(shown.at("game").at("des_key"), "(set)");
  EXPECT_EQ(shown.at("maintenance").at("error_code"), 0);
  auto client = Client();
  // The check above looks at one field only. Searching the raw body also catches the key if it
  // turns up anywhere else in the reply.
  const auto raw = client.Get("/zvserve/config");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->body.find("k3y-8chr"), std::string::npos);
}

TEST_F(Control, JournalShowsWhatClientsSent) {
  StartServer();
  zvtest::WriteFile(CdnDir() / "res_bundle_data.dat", "0123456789");
  auto client = Client();
  ASSERT_TRUE(client.Get("/UpdateUrl?appv=1.0.0&v=1&langCode=vi&cmd=version&param=ZV001&type=Android&version=1.0.0_1"));
  ASSERT_TRUE(client.Post("/CheckStopServerUrl?v=1", httplib::Params{{"cmd", "stop_notify"}, {"param", ""}}));
  ASSERT_TRUE(client.Get("/cdn/res_bundle_data.dat", {{"Range", "bytes=2-5"}}));

  const json entries = GetJson("/zvserve/requests");
  // Only the three client requests count: the control request that fetches the journal is not in
  // it.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].at("service"), "update");
  EXPECT_EQ(entries[0].at("fields"), json({{"appv", "1.0.0"},
                                           {"v", "1"},
                                           {"langCode", "vi"},
                                           {"cmd", "version"},
                                           {"param", "ZV001"},
                                           {"type", "Android"},
                                           {"version", "1.0.0_1"}}));
  EXPECT_EQ(entries[1].at("service"), "maintenance");
  EXPECT_EQ(entries[1].at("method"), "POST");
  // The journal merges both sources of fields: v comes from the URL, cmd and param from the form
  // body.
  EXPECT_EQ(entries[1].at("fields"), json({{"v", "1"}, {"cmd", "stop_notify"}, {"param", ""}}));
  EXPECT_EQ(entries[2].at("service"), "cdn");
  EXPECT_EQ(entries[2].at("path"), "/cdn/res_bundle_data.dat");
  EXPECT_EQ(entries[2].at("range"), "bytes=2-5");
}

// Sends `request` as raw bytes and returns everything the server sends back until it closes
// the connection or goes quiet for a second.
std::string RawExchange(int port, const std::string& request) {
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(sock);
    // This text cannot start with "HTTP/1.1 400", so a failed connection fails the calling test
    // and is printed as the reason.
    return "connect failed";
  }
  // Without a receive time-out, a server that keeps the connection open would block recv for ever.
  timeval quiet{1, 0};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &quiet, sizeof quiet);
  send(sock, request.data(), request.size(), 0);
  std::string answer;
  char buffer[4096];
  // recv gives 0 when the server closes and -1 when the second runs out, and both end the loop.
  // One answer may arrive in several pieces, so they are joined.
  for (ssize_t got; (got = recv(sock, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(got));
  close(sock);
  return answer;
}

TEST_F(Control, GetWithABodyIsRefusedWithWhereTheFieldsGo) {
  StartServer();
  const std::string body = "cmd=stop_notify&param=";
  // The length must match the body exactly, here 22 bytes, or the server would see a different
  // request from the one meant.
  const std::string answer = RawExchange(m_server->Port(),
                                         "GET /CheckStopServerUrl?v=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << answer;
  EXPECT_NE(answer.find("query string"), std::string::npos) << answer;
}

TEST_F(Control, StopEndsAStalledDownload) {
  // The stall comes after 4 of the 1000 bytes, so the client gets some data and then waits.
  StartServer(R"({"cdn": {"faults": [{"path": "*", "mode": "stall", "bytes": 4, "stall_ms": 600000}]}})");
  zvtest::WriteFile(CdnDir() / "res_bundle_data.dat", std::string(1000, 'd'));
  std::promise<void> stalled;
  auto stalledFuture = stalled.get_future();
  std::thread download([&] {
    // The client's read time-out is as long as the stall, so the client does not give up first and
    // only the stop can end the download early.
    auto client = Client(600000);
    bool told = false;
    const auto result = client.Get("/cdn/res_bundle_data.dat", [&](const char*, size_t) {
      // The first bytes show that the download is under way. A promise can be set only once, and a
      // second set_value would throw, so told guards it.
      if (!told) stalled.set_value();
      told = true;
      return true;
    });
    EXPECT_FALSE(result) << "the stalled download cannot complete";
    // If the download ended without any data, this still releases the main thread from its wait.
    if (!told) stalled.set_value();
  });
  const bool reached = stalledFuture.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  const auto start = std::chrono::steady_clock::now();
  m_server->Stop();
  // The join comes before the ASSERT, which returns from the test on failure: destroying a thread
  // that is still joinable ends the whole process.
  download.join();
  ASSERT_TRUE(reached) << "the download never reached the stall";
  // Far below the ten-minute stall: the stop cut it short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(LocalServerLifetime, StopRightAfterStartEndsTheServer) {
  zvtest::TempDir dir;
  // Whether Stop overtakes the serving loop is a matter of timing, so the pair is repeated 20
  // times with a fresh server.
  for (int i = 0; i < 20; ++i) {
    zvserve::ServerOptions options;
    options.telemetryLog = dir / "telemetry.jsonl";
    zvserve::LocalServer server(std::move(options));
    server.Start();
    server.Stop();  // would wait for ever if the serving loop had not begun yet
    // A second Stop on a stopped server must return as well.
    server.Stop();
  }
  SUCCEED();
}

}  // namespace
