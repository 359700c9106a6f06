#pragma once
// A zvserve running in-process on a free loopback port, with its own folder: a keys file, a CDN
// folder and the telemetry log. Tests talk to it with httplib's client.

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "local_server.h"
#include "serve_config.h"
#include "support/temp_dir.h"

namespace zvtest {

// Test key material only; the DesKey is what the update service enciphers with.
inline constexpr const char* TEST_DES_KEY = "t3stK3y!";

inline std::string TestKeysJson() {
  return nlohmann::json{{"ResSecretKey", "res-test"},
                        {"LuaSecretKey", "lua-test"},
                        {"ScrambleOffsetA", 3},
                        {"ScrambleOffsetB", 5},
                        {"ScrambleModulus", 7},
                        {"DesKey", TEST_DES_KEY},
                        {"AesIVBase64", "AAAAAAAAAAAAAAAAAAAAAA=="},
                        {"AesSaltBase64", "AAAAAAAAAAAAAAAAAAAAAA=="},
                        {"RsaPublicKeyXml", "<RSAKeyValue></RSAKeyValue>"},
                        {"SecureStoreKey", "store-test"}}
      .dump();
}

struct ServerSetup {
  bool withCdn = true;
  bool withKeys = true;
};

class ZvServeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (m_server) m_server->Stop();
  }

  void StartServer(const std::string& configJson = "{}", ServerSetup setup = ServerSetup()) {
    zvserve::ServerOptions options;
    options.config = zvserve::ServeConfig::FromJson(configJson);
    if (setup.withCdn) {
      std::filesystem::create_directories(CdnDir());
      options.cdnDir = CdnDir();
    }
    if (setup.withKeys) options.desKey = TEST_DES_KEY;
    options.telemetryLog = TelemetryLogFile();
    m_server = std::make_unique<zvserve::LocalServer>(std::move(options));
    m_server->Start();
  }

  std::filesystem::path CdnDir() const { return m_dir / "cdn"; }
  std::filesystem::path TelemetryLogFile() const { return m_dir / "state" / "telemetry.jsonl"; }

  httplib::Client Client(int readTimeoutMs = 10000) const {
    httplib::Client client("127.0.0.1", m_server->Port());
    client.set_connection_timeout(5);
    client.set_read_timeout(std::chrono::milliseconds(readTimeoutMs));
    // Paths are sent exactly as written, so the traversal tests reach the server unchanged.
    client.set_url_encode(false);
    client.set_tcp_nodelay(true);
    return client;
  }

  // The body of a 200 answer to GET `path`, parsed.
  nlohmann::json GetJson(const std::string& path) const {
    auto client = Client();
    auto response = client.Get(path);
    if (!response) {
      ADD_FAILURE() << "GET " << path << " failed: " << httplib::to_string(response.error());
      return nullptr;
    }
    EXPECT_EQ(response->status, 200) << path << ": " << response->body;
    return nlohmann::json::parse(response->body, nullptr, false);
  }

  // Replaces the live config through the control endpoint.
  void PostConfig(const std::string& configJson) const {
    auto client = Client();
    auto response = client.Post("/zvserve/config", configJson, "application/json");
    ASSERT_TRUE(response);
    ASSERT_EQ(response->status, 200) << response->body;
  }

  TempDir m_dir;
  std::unique_ptr<zvserve::LocalServer> m_server;
};

}  // namespace zvtest
