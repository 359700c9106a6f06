// The demo's scene of the optional module Fish/Paths: version 2 leaves the module on the CDN;
// with ZV_DEMO_MODULE=1 its scripts enter the module's scene through the loading scene, which
// downloads, verifies and extracts the module's archive on the way. The next start finds the
// module installed and fetches nothing.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/demo_update.h"
#include "support/player_run.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using zvtest::LineOf;

class ModuleSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zvtest::MakeDemoUpdate(m_dir.path(), ZVPACK_PATH)) << zvtest::ReadFile(m_dir / "make_update.log");
  }

  void StartServer() {
    nlohmann::json config = nlohmann::json::object();
    config["update"]["version"] = zvtest::PackageVersion(package());
    zvtest::WriteFile(m_dir / "serve.json", config.dump());
    m_server = std::make_unique<zvtest::ServerProcess>(
        ZVSERVE_PATH,
        std::vector<std::string>{"--port", "0", "--keys", (package() / "keys.json").string(), "--config",
                                 (m_dir / "serve.json").string(), "--cdn", (m_dir / "cdn").string(), "--state-dir",
                                 (m_dir / "state").string()},
        "zvserve: listening on ");
    zvtest::PointPackageAt(package(), m_server->baseUrl);
  }

  zvtest::PlayerRun Play(const std::string& options, bool enterModule) {
    const std::string player = (enterModule ? std::string("env ZV_DEMO_MODULE=1 ") : std::string()) + ZVSHELL_PATH;
    return zvtest::RunPlayer(
        player, "--platform android --package " + package().string() + " --data " + data().string() + " " + options);
  }

  // The requests the server answered for the CDN's data file and for the module's archive.
  int CdnRequests() const {
    return m_server->CountRequests(
        [](const std::string& p) { return p == "/cdn/res_bundle_data.dat" || p == "/cdn/fish_paths.zip"; });
  }

  fs::path package() const { return m_dir / "package"; }
  fs::path data() const { return m_dir / "data"; }

  zvtest::TempDir m_dir;
  std::unique_ptr<zvtest::ServerProcess> m_server;
};

TEST_F(ModuleSceneTest, TheModuleSceneDownloadsTheModuleOnTheWayAndTheNextStartFindsItInstalled) {
  // Version 1 played before version 2 is published.
  const auto first = Play("--seconds 2", false);
  ASSERT_NE(first.output.find("demo: Main() runs, version"), std::string::npos) << first.output;
  StartServer();

  const auto run = Play("--seconds 9", true);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const auto lines = zvtest::Lines(run.output);
  // The loading view is told of each phase in order, and the module's scene reads its content.
  const std::vector<std::string> steps = {"demo: Main() of resource version 2 runs",
                                          "demo: entering the module scene; module 1 installed: false",
                                          "demo: the loading scene is up",
                                          "demo: checking module 1",
                                          "demo: the module's archives are downloading",
                                          "demo: the module's archives arrived",
                                          "demo: the module's archives are extracted",
                                          "demo: loading the scene FishPaths in the background",
                                          "demo: the scene is read (0.9), activating it",
                                          "demo: the module scene FishPaths is active; its path spiral.json: "
                                          "{\"name\": \"spiral\""};
  int previous = -1;
  for (const auto& step : steps) {
    const int at = LineOf(lines, step);
    EXPECT_GT(at, previous) << step << "\n" << run.output;
    previous = std::max(previous, at);
  }
  EXPECT_EQ(run.output.find("demo: the module update failed"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(data() / "Zips" / "fish_paths.zip"));
  // Recorded as installed in the local manifest.
  const std::string manifest = zvtest::ReadFile(data() / "StreamingAssets" / "version.txt");
  EXPECT_NE(manifest.find("fish_paths.zip"), std::string::npos);
  const int requests = CdnRequests();
  EXPECT_GE(requests, 1);

  const auto again = Play("--seconds 4", true);
  EXPECT_EQ(again.exitCode, 0) << again.output;
  EXPECT_NE(again.output.find("demo: entering the module scene; module 1 installed: true"), std::string::npos)
      << again.output;
  EXPECT_NE(again.output.find("demo: the module scene FishPaths is active"), std::string::npos) << again.output;
  EXPECT_EQ(again.output.find("demo: the module's archives are downloading"), std::string::npos) << again.output;
  EXPECT_EQ(CdnRequests(), requests) << "the second start fetched again";
}

}  // namespace
