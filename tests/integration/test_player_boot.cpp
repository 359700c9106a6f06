// The player as a person runs it: zvshell on the sample package, read back through its console
// output, its exit code and its log file.

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support/player_run.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using zvtest::LineOf;
using zvtest::PlayerRun;

PlayerRun Player(const std::string& arguments) { return zvtest::RunPlayer(ZVSHELL_PATH, arguments); }

TEST(PlayerBootTest, SamplePackageBootsToTheGameStartAndLogsEveryStageOnce) {
  zvtest::TempDir dir;
  const fs::path data = dir / "data";
  zvtest::WriteFile(data / "Log/output_log.txt", "stale line from an earlier run\n");

  const PlayerRun run = Player("--package " + std::string(EXAMPLE_PACKAGE) + " --data " + data.string() +
                               " --frames 15 --log-level debug");
  ASSERT_EQ(run.exitCode, 0) << run.output;

  const std::string log = zvtest::ReadFile(data / "Log/output_log.txt");
  const auto lines = zvtest::Lines(log);
  EXPECT_EQ(LineOf(lines, "stale line"), -1) << "the log file is emptied at every start";
  const std::vector<std::string> stages = {"##MainInit 2",
                                           "AppMain LoadConfig CheckInit...",
                                           "AppFacade.Instance.StartUp()",
                                           "线程:MaxWorkerThreads=",
                                           "进入更新 InitUpdate()",
                                           "StartGame() 开始",
                                           "InitLuaBundle 结束",
                                           "Main.lua 结束",
                                           "main.Call 结束",
                                           "StartGame() 结束"};
  int previous = -1;
  for (const auto& stage : stages) {
    const int at = LineOf(lines, stage);
    EXPECT_GT(at, previous) << stage << "\n" << log;
    previous = at;
  }
  // Each message is written once, though the pipeline listens to the main thread and to all threads.
  for (const auto& stage : stages) {
    int count = 0;
    for (const auto& line : lines) count += line.find(stage) != std::string::npos;
    EXPECT_EQ(count, 1) << stage;
  }
  // The console shows the same stages at the debug level, and what the demo's encrypted Lua scripts did: a text
  // asset and a template loaded from bundles, a button wired in Lua and clicked through the
  // event system.
  EXPECT_NE(run.output.find("StartGame() 结束"), std::string::npos);
  for (const char* line : {"demo: Main() runs", "demo: text asset greeting.txt says: Hello",
                           "demo: template Lobby instantiated under Canvas",
                           "demo: LobbyPanel.Start wired the play button", "demo: PlayButton clicked"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
  // No secret of the keys file reaches the log.
  const std::string keys = zvtest::ReadFile(fs::path(EXAMPLE_PACKAGE) / "keys.json");
  for (const char* field : {"\"ResSecretKey\": \"", "\"DesKey\": \"", "\"SecureStoreKey\": \""}) {
    const auto at = keys.find(field);
    ASSERT_NE(at, std::string::npos);
    const std::string value =
        keys.substr(at + std::strlen(field), keys.find('"', at + std::strlen(field)) - at - std::strlen(field));
    EXPECT_EQ(log.find(value), std::string::npos) << field;
    EXPECT_EQ(run.output.find(value), std::string::npos) << field;
  }
  EXPECT_TRUE(fs::exists(data / "StreamingAssets/version_num.txt"));
}

TEST(PlayerBootTest, UnusablePackagesAreRefusedWithOneLine) {
  zvtest::TempDir dir;
  const PlayerRun missing =
      Player("--package " + (dir / "nowhere").string() + " --data " + (dir / "data").string() + " --frames 1");
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.output, "zvshell: package directory " + (dir / "nowhere").string() + " does not exist\n");

  fs::create_directories(dir / "bare");
  const PlayerRun noKeys =
      Player("--package " + (dir / "bare").string() + " --data " + (dir / "data").string() + " --frames 1");
  EXPECT_EQ(noKeys.exitCode, 2);
  EXPECT_NE(noKeys.output.find("keys.json"), std::string::npos);
}

TEST(PlayerBootTest, BrokenConfigShowsTheErrorDialogAndGoesOnWithDefaults) {
  zvtest::TempDir dir;
  const fs::path package = dir / "package";
  fs::copy(EXAMPLE_PACKAGE, package, fs::copy_options::recursive);
  zvtest::WriteFile(package / "config.txt", "{\"Channel\": 5}");
  const PlayerRun run =
      Player("--package " + package.string() + " --data " + (dir / "data").string() + " --frames 10 --log-level debug");
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.output.find("| Error(1): Load Config Fail!"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[ xác định ]"), std::string::npos);
  EXPECT_NE(run.output.find("load config error "), std::string::npos);
  // The defaults keep update mode on: start-up went on to the first-start copy-out.
  EXPECT_NE(run.output.find("进入更新 InitUpdate()"), std::string::npos);
  const auto last = run.output.substr(run.output.rfind('\n', run.output.size() - 2) + 1);
  EXPECT_EQ(last.rfind("zvshell: config.txt of the package cannot be used", 0), 0u) << last;
}

}  // namespace
