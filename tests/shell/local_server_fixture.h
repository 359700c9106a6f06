#pragma once
// A shell per test (ShellTest) with the local maintenance and update services running in-process
// on a free loopback port, and a frame pump bounded by a wall-clock cap.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_const.h"
#include "crypto/des_encrypt.h"
#include "dialogs/abonormal.h"
#include "engine/runtime/player.h"
#include "local_server.h"
#include "serve_config.h"
#include "shell/shell_fixture.h"
#include "support/pump_frames.h"

namespace zvtest {

// Test key material only: the update service enciphers its addresses with it.
inline constexpr const char* CHECKS_DES_KEY = "ch3cK!ey";

class LocalServerTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ZvFramework::DESEncrypt::KEY = CHECKS_DES_KEY;
    // LOG lines are silent in production; the tests read them.
    ZvFramework::AppConst::Environment = "DEV";
    m_shown = ZvFramework::Abonormal::Shown.Add([this](const ZvFramework::DialogState& d) { dialogs.push_back(d); });
  }
  void TearDown() override {
    if (m_server) m_server->Stop();
    ShellTest::TearDown();
  }

  void StartServer(const std::string& configJson = "{}") {
    zvserve::ServerOptions options;
    options.desKey = CHECKS_DES_KEY;
    options.telemetryLog = m_root / "state/telemetry.jsonl";
    options.config = zvserve::ServeConfig::FromJson(configJson);
    m_server = std::make_unique<zvserve::LocalServer>(std::move(options));
    m_server->Start();
    ZvFramework::AppConst::CheckStopServerUrl = Url("/CheckStopServerUrl");
    ZvFramework::AppConst::UpdateUrl = Url("/UpdateUrl");
  }
  void SetConfig(const std::string& configJson) { m_server->SetConfig(zvserve::ServeConfig::FromJson(configJson)); }
  std::string Url(const std::string& path) const { return m_server->BaseUrl() + path; }

  // The recorded requests of one service ("maintenance", "update"), oldest first.
  nlohmann::json Requests(const std::string& service) const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& entry : m_server->Journal().Entries())
      if (entry["service"] == service) list.push_back(entry);
    return list;
  }

  // Steps frames until `done` holds; false when it still does not after `seconds` of wall time.
  bool PumpUntil(const std::function<bool()>& done, double seconds = 10.0) { return PumpFrames(done, seconds); }

  std::vector<ZvFramework::DialogState> dialogs;
  std::unique_ptr<zvserve::LocalServer> m_server;
  int m_shown = 0;
};

}  // namespace zvtest
