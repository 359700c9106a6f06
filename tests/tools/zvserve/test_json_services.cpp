// The maintenance and update services over HTTP: the reply shapes the client reads, the
// enciphered addresses deciphered with the client's own DESEncrypt::decrypt, and each broken
// shape and failure a test can ask for.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "config_error.h"
#include "crypto/des_encrypt.h"
#include "zvserve_fixture.h"

namespace {

using nlohmann::json;
using ZvFramework::DESEncrypt;

// These tests post or start with a config, ask the maintenance or update service for a reply as
// the client would, and compare that reply with what the config calls for. Configs are swapped on
// one running server, so a table of cases needs no restart. The addresses in a version reply are
// enciphered, and the tests read them back with DESEncrypt::decrypt, which depends on the static
// key set before each test. The last test needs no running server and checks which options the
// server's constructor refuses.
class JsonServices : public zvtest::ZvServeTest {
 protected:
  // decrypt takes no key argument, so the static KEY must hold the test key before an address is
  // read back.
  void SetUp() override { DESEncrypt::KEY = zvtest::TEST_DES_KEY; }

  // The maintenance request as the client sends it.
  httplib::Result Maintenance(int readTimeoutMs = 10000) const {
    return Client(readTimeoutMs).Get("/CheckStopServerUrl?v=1&cmd=stop_notify&param=");
  }

  // The version request with its fields in the query string.
  httplib::Result Version() const {
    return Client().Get("/UpdateUrl?appv=1.0.0&v=1&langCode=vi&cmd=version&param=ZV001&type=Android&version=1.0.0_1");
  }

  // Never throws on a bad reply: no reply gives a JSON null, and a body that is not JSON gives a
  // discarded value. Callers therefore test is_object or is_discarded before they rely on the
  // content.
  static json Parsed(const httplib::Result& result) {
    if (!result) return nullptr;
    return json::parse(result->body, nullptr, false);
  }
};

TEST_F(JsonServices, MaintenanceAnswersTheConfiguredNotice) {
  StartServer(R"({"maintenance": {"error_code": 0, "title": "Bảo trì", "content": "停服维护 02:00"}})");
  const auto result = Maintenance();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(Parsed(result),
            json::parse(R"({"error_code": 0, "stop_notify": [{"title": "Bảo trì", "content": "停服维护 02:00"}]})"));
}

TEST_F(JsonServices, MaintenanceBrokenShapes) {
  struct Case {
    const char* maintenance;
    int status;
    const char* body;  // the exact reply; empty: only the status is checked
  };
  // The bodies are compared as text, so key order and the lack of spaces count. "wrong-type" turns
  // the number 1 into the text "1", and an unset content becomes an empty string. "missing-keys"
  // alone drops stop_notify. With a "missing" list it drops the listed keys instead, where the
  // prefix "entry." means a key inside the notice: error_code and content go, and the title stays.
  const Case cases[] = {
      {R"({"error_code": 1, "title": "t", "content": "c"})", 200,
       R"({"error_code":1,"stop_notify":[{"title":"t","content":"c"}]})"},
      {R"({"error_code": 1, "fault": "empty-array"})", 200, R"({"error_code":1,"stop_notify":[]})"},
      {R"({"error_code": 1, "fault": "wrong-type", "title": "t"})", 200,
       R"({"error_code":"1","stop_notify":[{"title":"t","content":""}]})"},
      {R"({"error_code": 1, "fault": "missing-keys"})", 200, R"({"error_code":1})"},
      {R"({"error_code": 1, "fault": "missing-keys", "missing": ["error_code", "entry.content"]})", 200,
       R"({"stop_notify":[{"title":""}]})"},
      {R"({"status": 500})", 500, ""},
      {R"({"status": 404, "fault": "empty-array"})", 404, ""},  // the status wins over the shape
  };
  StartServer();
  for (const Case& c : cases) {
    // Each config replaces the one before it, so a case does not inherit a fault or status from
    // its predecessor.
    PostConfig(std::string(R"({"maintenance": )") + c.maintenance + "}");
    const auto result = Maintenance();
    ASSERT_TRUE(result) << c.maintenance;
    EXPECT_EQ(result->status, c.status) << c.maintenance;
    if (*c.body) {
      EXPECT_EQ(result->body, c.body) << c.maintenance;
    }
  }
  // This fault is outside the table because its body is not compared with a fixed text: it only
  // has to fail to parse, while the status stays 200.
  PostConfig(R"({"maintenance": {"fault": "not-json"}})");
  const auto result = Maintenance();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_TRUE(Parsed(result).is_discarded()) << result->body;
}

TEST_F(JsonServices, DelayOutlastsAClientTimeOut) {
  StartServer(R"({"maintenance": {"delay_ms": 20000}})");
  // The client waits 300 ms against a delay of 20 s, so the gap is wide enough for a slow machine.
  // The error must be Read: the connection was made and only the answer is late.
  const auto result = Maintenance(300);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), httplib::Error::Read);
}

TEST_F(JsonServices, VersionReplyDeciphersToTheConfiguredValues) {
  StartServer(R"({"update": {"version": "1.2.3", "apkurl": "https://dl.example.test/zvgame-1.2.3.apk",
      "urls": ["http://cdn-a.test/res", "http://cdn-b.test/res/Android"],
      "size": "52428800", "test_model": "1", "force_update": 1, "down_merge": "1", "clientIp": "10.1.2.3"}})");
  const auto result = Version();
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200);
  const json reply = Parsed(result);
  ASSERT_TRUE(reply.is_object()) << result->body;
  EXPECT_EQ(reply.at("error_code"), 0);
  // The access goes through at() first, because operator[] on a const json has undefined behaviour
  // for an absent key, while at() throws and fails the test.
  ASSERT_EQ(reply.at("version").size(), 1u);
  const json& entry = reply["version"][0];
  EXPECT_EQ(entry.at("version"), "1.2.3");
  // Without this check, a server that sent plain text could only be noticed through what decrypt
  // makes of it.
  EXPECT_NE(entry.at("apkurl"), "https://dl.example.test/zvgame-1.2.3.apk");  // enciphered on the wire
  EXPECT_EQ(DESEncrypt::decrypt(entry.at("apkurl")), "https://dl.example.test/zvgame-1.2.3.apk");
  ASSERT_EQ(entry.at("urls").size(), 2u);
  EXPECT_EQ(DESEncrypt::decrypt(entry["urls"][0]), "http://cdn-a.test/res");
  EXPECT_EQ(DESEncrypt::decrypt(entry["urls"][1]), "http://cdn-b.test/res/Android");
  // Flags pass through as given: text stays text, a number stays a number.
  EXPECT_EQ(entry.at("size"), "52428800");
  EXPECT_EQ(entry.at("test_model"), "1");
  EXPECT_EQ(entry.at("force_update"), 1);
  EXPECT_EQ(entry.at("down_merge"), "1");
  EXPECT_EQ(entry.at("clientIp"), "10.1.2.3");
  // A flag the config does not set is left out of the entry, and no default is made up for it.
  EXPECT_FALSE(entry.contains("down_type"));
}

TEST_F(JsonServices, VersionReplyDefaultsToThisServersCdn) {
  StartServer();
  // Both ways of asking must give the same entry. The POST splits its fields between the URL and
  // the form body, while the GET has them all in the query string.
  for (bool post : {false, true}) {
    auto client = Client();
    const auto result = post ? client.Post("/UpdateUrl?appv=1.0.0&v=1&langCode=vi",
                                           httplib::Params{{"cmd", "version"}, {"param", "ZV001"}})
                             : Version();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200);
    // The entry is copied, since the parsed reply is a temporary that ends with this statement.
    const json entry = Parsed(result)["version"][0];
    ASSERT_EQ(entry.at("urls").size(), 1u);
    // With no urls configured, the server offers its own address. The expected text is built from
    // BaseUrl because the port is known only once the server runs.
    EXPECT_EQ(DESEncrypt::decrypt(entry["urls"][0]), m_server->BaseUrl() + "/cdn");
    EXPECT_EQ(DESEncrypt::decrypt(entry.at("apkurl")), "");
    EXPECT_EQ(entry.at("clientIp"), "127.0.0.1");  // the peer as the server sees it
    EXPECT_EQ(entry.at("size"), "0");
  }
}

TEST_F(JsonServices, VersionFaults) {
  struct Case {
    const char* update;
    int status;
    // Checked on the parsed reply of a 200.
    std::function<void(const json&)> check;
  };
  // "bad-integer" puts "abc" in down_type unless bad_key names another key: with bad_key "size" it
  // replaces the configured "100". "empty-urls" likewise wins over the configured list. The status
  // 500 case has no check, since only a 200 carries a reply to look at.
  const Case cases[] = {
      {R"({"error_code": 3})", 200, [](const json& r) { EXPECT_EQ(r.at("error_code"), 3); }},
      {R"({"fault": "missing-keys"})", 200,
       [](const json& r) {
         // Without a "missing" list, the fault drops the whole version array and keeps error_code.
         EXPECT_FALSE(r.contains("version"));
         EXPECT_TRUE(r.contains("error_code"));
       }},
      {R"({"fault": "missing-keys", "missing": ["entry.apkurl", "entry.version"]})", 200,
       [](const json& r) {
         const json& entry = r.at("version").at(0);
         EXPECT_FALSE(entry.contains("apkurl"));
         EXPECT_FALSE(entry.contains("version"));
         EXPECT_TRUE(entry.contains("urls"));
       }},
      {R"({"fault": "bad-integer"})", 200, [](const json& r) { EXPECT_EQ(r["version"][0].at("down_type"), "abc"); }},
      {R"({"fault": "bad-integer", "bad_key": "size", "size": "100"})", 200,
       [](const json& r) { EXPECT_EQ(r["version"][0].at("size"), "abc"); }},
      {R"({"fault": "empty-urls", "urls": ["http://a.test"]})", 200,
       [](const json& r) { EXPECT_EQ(r["version"][0].at("urls"), json::array()); }},
      {R"({"status": 500})", 500, nullptr},
  };
  StartServer();
  for (const Case& c : cases) {
    PostConfig(std::string(R"({"update": )") + c.update + "}");
    const auto result = Version();
    ASSERT_TRUE(result) << c.update;
    EXPECT_EQ(result->status, c.status) << c.update;
    // A nullptr makes an empty std::function, and calling one would throw.
    if (c.check) {
      const json reply = Parsed(result);
      ASSERT_TRUE(reply.is_object()) << c.update << ": " << result->body;
      c.check(reply);
    }
  }
  PostConfig(R"({"update": {"fault": "not-json"}})");
  const auto result = Version();
  ASSERT_TRUE(result);
  EXPECT_TRUE(Parsed(result).is_discarded()) << result->body;
}

TEST_F(JsonServices, VersionWithoutKeysRefusesToAnswerInTheClear) {
  // Only the key is left out, so the refusal cannot be due to the CDN folder. The message has to
  // name the option that supplies the key.
  StartServer("{}", {.withCdn = true, .withKeys = false});
  const auto result = Version();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 503);
  EXPECT_NE(result->body.find("--keys"), std::string::npos);
}

TEST(LocalServerOptions, ABadKeyOrFolderStopsTheStart) {
  zvtest::TempDir dir;
  // Start is not called, so a refusal must come from the constructor. Only ConfigError is turned
  // into text, and another exception type would fail the test.
  const auto attempt = [&](std::optional<std::string> key, std::optional<std::filesystem::path> cdn) {
    zvserve::ServerOptions options;
    options.desKey = std::move(key);
    options.cdnDir = std::move(cdn);
    options.telemetryLog = dir / "telemetry.jsonl";
    try {
      zvserve::LocalServer server(std::move(options));
      return std::string("started");
    } catch (const zvserve::ConfigError& error) {
      return std::string(error.what());
    }
  };
  // The good pair comes first and shows that the two refusals below are due to the values and not
  // to the set-up.
  EXPECT_EQ(attempt(std::string(zvtest::TEST_DES_KEY), dir.path()), "started");
  const std::string shortKey = attempt(std::string("short"), std::nullopt);
  EXPECT_NE(shortKey.find("DesKey"), std::string::npos) << shortKey;
  // The key is itself the word "short", so a message worded "too short" would fail here too.
  EXPECT_EQ(shortKey.find("short"), std::string::npos) << "the key itself must not be shown";
  const std::string noFolder = attempt(std::nullopt, dir / "nowhere");
  EXPECT_NE(noFolder.find("nowhere"), std::string::npos) << noFolder;
}

}  // namespace
