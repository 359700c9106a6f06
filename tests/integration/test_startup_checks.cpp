// The remote start-up checks as a person runs them: the real zvserve process on a free port,
// zvshell on a copy of the demo package whose config turns the checks on, the log file read back.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/player_run.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using zvtest::LineOf;
using zvtest::PlayerRun;

PlayerRun Player(const std::string& arguments) { return zvtest::RunPlayer(ZVSHELL_PATH, arguments); }

TEST(StartupChecksTest, NoticeThenVersionCheckThenTheResourceUpdateInOrder) {
  zvtest::TempDir dir;
  const fs::path package = dir / "package";
  fs::copy(EXAMPLE_PACKAGE, package, fs::copy_options::recursive);
  nlohmann::json config = nlohmann::json::parse(zvtest::ReadFile(package / "config.txt"));
  const std::string version = config.value("Version", "");
  ASSERT_FALSE(version.empty());

  const nlohmann::json serve = {
      {"maintenance", {{"error_code", 0}, {"title", "Bảo trì"}, {"content", "Máy chủ bảo trì lúc 02:00"}}},
      {"update", {{"version", version}}}};
  zvtest::WriteFile(dir / "serve.json", serve.dump());
  zvtest::ServerProcess server(ZVSERVE_PATH,
                               {"--port", "0", "--keys", (package / "keys.json").string(), "--config",
                                (dir / "serve.json").string(), "--state-dir", (dir / "state").string()},
                               "zvserve: listening on ");
  ASSERT_EQ(server.baseUrl.rfind("http://127.0.0.1:", 0), 0u) << server.baseUrl;

  config["UpdateCheck"] = "true";
  config["CheckStopServerUrl"] = server.baseUrl + "/CheckStopServerUrl";
  config["UpdateUrl"] = server.baseUrl + "/UpdateUrl";
  // Telemetry goes to the same server: the stage marks arrive there as loading dots.
  config["WebIp"] = server.baseUrl;
  config["isGameDotEnable"] = "true";
  zvtest::WriteFile(package / "config.txt", config.dump());

  const fs::path data = dir / "data";
  const PlayerRun run =
      Player("--package " + package.string() + " --data " + data.string() + " --answer confirm --seconds 4");
  const std::string log = zvtest::ReadFile(data / "Log/output_log.txt");
  const auto lines = zvtest::Lines(log);
  const std::vector<std::string> stages = {
      "进入更新 InitUpdate()",
      "访问CheckStopServerUrl = " + server.baseUrl + "/CheckStopServerUrl",
      "CheckStopServerUrl error_code 0",
      "===> 提示玩家更新",
      "访问CheckStopServerUrl结束",
      "访问UpdateUrl = " + server.baseUrl + "/UpdateUrl",
      "RequestUpdateUrl code 0",
      "CheckUpdate() 分析访问UpdateUrl返回的JSON数据",
      "StartHotRes " + server.baseUrl + "/cdn",
      "下载cdn的res版本号(version_num.txt)： " + server.baseUrl + "/cdn/version_num.txt?t="};
  int previous = -1;
  for (const auto& stage : stages) {
    const int at = LineOf(lines, stage);
    EXPECT_GT(at, previous) << stage << "\n" << log;
    previous = at;
  }
  // The player saw the notice and confirmed it.
  EXPECT_NE(run.output.find("| Máy chủ bảo trì lúc 02:00"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[ OK ]"), std::string::npos) << run.output;
  // The reports that reached the telemetry server. They travel in parallel, so their order of
  // arrival says nothing; the sequence number every report carries gives the order they were made.
  const auto reports = zvtest::Lines(zvtest::ReadFile(dir / "state" / "telemetry.jsonl"));
  const auto SequenceOf = [&reports](const std::string& dot) -> int64_t {
    for (const auto& line : reports) {
      const auto report = nlohmann::json::parse(line, nullptr, false);
      if (!report.is_object() || !report.contains("fields") || !report["fields"].contains("param")) continue;
      const auto param = nlohmann::json::parse(report["fields"]["param"].get<std::string>(), nullptr, false);
      if (param.is_object() && param.value("msg", std::string()).find(dot) != std::string::npos)
        return param.value("count", int64_t{-1});
    }
    return -1;
  };
  const std::vector<std::string> dots = {"进入更新 InitUpdate()", "访问CheckStopServerUrl = ", "===> 提示玩家更新",
                                         "访问CheckStopServerUrl结束"};
  int64_t previousReport = -1;
  for (const auto& dot : dots) {
    const int64_t sequence = SequenceOf(dot);
    EXPECT_GT(sequence, previousReport) << dot << "\n" << zvtest::ReadFile(dir / "state" / "telemetry.jsonl");
    previousReport = sequence;
  }
  EXPECT_NE(LineOf(reports, "/log/store"), -1);
  EXPECT_NE(LineOf(reports, "/upEventFlow"), -1);  // the start-up's server event "1"
  // This server publishes no CDN tree: the resource update fails at its version number and the
  // game does not start.
  EXPECT_NE(LineOf(lines, "req.State = Finished; resp.StatusCode = 404"), -1) << log;
  EXPECT_EQ(LineOf(lines, "StartGame() 开始"), -1) << log;
}

}  // namespace
