#pragma once
// An update-task shell with a CDN folder served by zvserve on loopback (telemetry logged beside
// it), and every notice dialog recorded.

#include <filesystem>
#include <memory>
#include <vector>

#include "dialogs/abonormal.h"
#include "local_server.h"
#include "serve_config.h"
#include "update_task_fixture.h"

namespace zvtest {

class CdnTaskTest : public UpdateTaskTest {
 protected:
  void SetUp() override {
    UpdateTaskTest::SetUp();
    cdn = m_root / "cdn";
    std::filesystem::create_directories(cdn);
    zvserve::ServerOptions options;
    options.cdnDir = cdn;
    options.telemetryLog = m_root / "state/telemetry.jsonl";
    server = std::make_unique<zvserve::LocalServer>(std::move(options));
    server->Start();
    shown = ZvFramework::Abonormal::Shown.Add([this](const ZvFramework::DialogState& d) { dialogs.push_back(d); });
  }
  void TearDown() override {
    server->Stop();
    UpdateTaskTest::TearDown();
  }

  std::filesystem::path cdn;
  std::unique_ptr<zvserve::LocalServer> server;
  std::vector<ZvFramework::DialogState> dialogs;
  int shown = 0;
};

}  // namespace zvtest
