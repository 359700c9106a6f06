// The whole start-up resource update as a person runs it: zvpack builds version 1 (the package)
// and version 2 (the CDN tree) of the demo, zvserve serves the checks and the CDN (or nginx
// serves the CDN), and zvshell boots version 1, updates, and runs version 2's scripts.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/demo_update.h"
#include "support/nginx_cdn.h"
#include "support/player_run.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using zvtest::LineOf;

class HotUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(zvtest::MakeDemoUpdate(m_dir.path(), ZVPACK_PATH)) << Log("make_update.log"); }

  // zvserve with the checks and, unless `cdnUrl` names another server, the CDN.
  void StartServer(nlohmann::json config = nlohmann::json::object(), const std::string& cdnUrl = {},
                   const fs::path& keys = {}) {
    config["update"]["version"] = zvtest::PackageVersion(package());
    if (!cdnUrl.empty()) config["update"]["urls"] = {cdnUrl};
    zvtest::WriteFile(m_dir / "serve.json", config.dump());
    m_server = std::make_unique<zvtest::ServerProcess>(
        ZVSERVE_PATH,
        std::vector<std::string>{"--port", "0", "--keys", (keys.empty() ? package() / "keys.json" : keys).string(),
                                 "--config", (m_dir / "serve.json").string(), "--cdn", (m_dir / "cdn").string(),
                                 "--state-dir", (m_dir / "state").string()},
        "zvserve: listening on ");
    ASSERT_EQ(m_server->baseUrl.rfind("http://127.0.0.1:", 0), 0u);
    zvtest::PointPackageAt(package(), m_server->baseUrl);
    nlohmann::json settings = nlohmann::json::parse(zvtest::ReadFile(package() / "config.txt"));
    settings["isGameDotEnable"] = "true";
    zvtest::WriteFile(package() / "config.txt", settings.dump());
  }

  // Whether a telemetry dot with this text reached the server.
  bool Reported(const std::string& dot) const {
    return zvtest::ReadFile(m_dir / "state" / "telemetry.jsonl").find(dot) != std::string::npos;
  }

  // Switches the CDN's faults of the running zvserve.
  void SetFaults(const nlohmann::json& faults) {
    nlohmann::json config = nlohmann::json::parse(zvtest::ReadFile(m_dir / "serve.json"));
    config["cdn"]["faults"] = faults;
    zvtest::WriteFile(m_dir / "serve-live.json", config.dump());
    const std::string command = "curl -s -f -X POST --data-binary @" + (m_dir / "serve-live.json").string() + " " +
                                m_server->baseUrl + "/zvserve/config > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // A start of version 1 without the remote checks: the player has been installed and played
  // before version 2 is published, so the update compares against version 1's manifest.
  void PlayVersionOne() {
    const auto run = Play("--seconds 2");
    ASSERT_NE(run.output.find("demo: Main() runs, version"), std::string::npos) << run.output;
  }

  zvtest::PlayerRun Play(const std::string& options, const std::string& wrapper = {}) {
    const std::string player = wrapper.empty() ? std::string(ZVSHELL_PATH) : wrapper + " " + ZVSHELL_PATH;
    // As the phone build: the first start copies the package's bundles out into the data directory.
    return zvtest::RunPlayer(
        player, "--platform android --package " + package().string() + " --data " + data().string() + " " + options);
  }

  fs::path package() const { return m_dir / "package"; }
  fs::path data() const { return m_dir / "data"; }
  fs::path zips() const { return data() / "Zips"; }
  fs::path resources() const { return data() / "StreamingAssets"; }
  std::string Log(const std::string& name) const { return zvtest::ReadFile(m_dir / name); }
  std::string PlayerLog() const { return zvtest::ReadFile(data() / "Log/output_log.txt"); }

  std::set<std::string> ZipNames() const {
    std::set<std::string> names;
    if (fs::is_directory(zips()))
      for (const auto& entry : fs::directory_iterator(zips())) names.insert(entry.path().filename().string());
    return names;
  }

  // The archives in the zip directory whose MD5 is the published one.
  std::set<std::string> ValidArchives() const {
    const std::string listing = (m_dir / "manifest.tsv").string();
    const std::string sums = (m_dir / "sums.txt").string();
    if (std::system(
            (std::string(ZVPACK_PATH) + " list " + (m_dir / "cdn/version.txt").string() + " > " + listing).c_str()) !=
        0)
      return {};
    std::system(("cd " + zips().string() + " && md5sum * > " + sums + " 2>/dev/null").c_str());
    const std::string published = zvtest::ReadFile(listing);
    std::set<std::string> valid;
    for (const auto& line : zvtest::Lines(zvtest::ReadFile(sums))) {
      const auto space = line.find("  ");
      if (space == std::string::npos) continue;
      const std::string md5 = line.substr(0, space);
      const std::string name = line.substr(space + 2);
      if (published.find(name + "\t" + md5 + "\t") != std::string::npos) valid.insert(name);
    }
    return valid;
  }

  // The requests for the data file that the server answered, from its journal.
  int DataFileRequests() const {
    return m_server->CountRequests([](const std::string& p) { return p == "/cdn/res_bundle_data.dat"; });
  }

  zvtest::TempDir m_dir;
  std::unique_ptr<zvtest::ServerProcess> m_server;
};

// The archives version 2 changes or adds among the base resources; the module archive
// "fish_paths.zip" is left for an in-game download.
const std::set<std::string> kChangedArchives = {"StreamingAssets.zip", "demo_news.zip", "demo_texts.zip", "lua.zip"};
// On the first start after installing a package every base archive is fetched.
const std::set<std::string> kBaseArchives = {
    "StreamingAssets.zip", "arts_language.zip",   "arts_pathbin.zip",  "demo_audio.zip", "demo_fish.zip",
    "demo_news.zip",       "demo_prefabs.zip",    "demo_slots.zip",    "demo_texts.zip", "lua.zip",
    "lua_game.zip",        "prefabs_loading.zip", "prefabs_update.zip"};

TEST_F(HotUpdateTest, BootsVersionOneUpdatesAndRunsVersionTwoThenASecondStartFetchesNothing) {
  PlayVersionOne();
  StartServer();
  const auto first = Play("--seconds 6");
  const std::string log = PlayerLog();
  const auto lines = zvtest::Lines(log);
  // The stages in their order, from the version number to the game.
  const std::vector<std::string> stages = {"访问UpdateUrl结束，hotres模块判断开始，下载",
                                           "生成3列表开始。必须要下，非必须下载，解压。",
                                           "生成3列表结束",
                                           "下载zip开始，下载数量 = 4",
                                           "验证md5(zip)开始",
                                           "解压zip开始",
                                           "StartGame() 开始"};
  int previous = -1;
  for (const auto& stage : stages) {
    const int at = LineOf(lines, stage);
    EXPECT_GT(at, previous) << stage << "\n" << log;
    previous = at;
  }
  EXPECT_EQ(ZipNames(), kChangedArchives) << first.output;
  EXPECT_NE(first.output.find("demo: Main() of resource version 2 runs"), std::string::npos) << first.output;
  // Also under the sanitizers: a leak or a fault at the end of the run would change the exit code.
  EXPECT_EQ(first.exitCode, 0) << first.output;
  EXPECT_NE(first.output.find("demo: the update brought demo_news: Double coins"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("Hello from version 2"), std::string::npos) << first.output;
  // The local manifest now lists version 2's base archives: the new one among them.
  const std::string manifest = zvtest::ReadFile(resources() / "version.txt");
  EXPECT_NE(manifest.find("demo_news.zip"), std::string::npos);
  EXPECT_EQ(manifest.find("fish_paths.zip"), std::string::npos) << "a module archive is installed only in game";
  EXPECT_EQ(zvtest::ReadFile(resources() / "version_num.txt"), "2");

  const int requestsAfterFirst = DataFileRequests();
  EXPECT_GE(requestsAfterFirst, 1);
  const auto second = Play("--seconds 4");
  EXPECT_EQ(DataFileRequests(), requestsAfterFirst) << "the second start downloaded again";
  EXPECT_NE(second.output.find("demo: Main() of resource version 2 runs"), std::string::npos) << second.output;
  EXPECT_NE(LineOf(zvtest::Lines(PlayerLog()), "task.totalSize 0"), -1) << PlayerLog();
}

TEST_F(HotUpdateTest, AnInterruptedRunKeepsTheOldManifestAndTheNextStartFetchesOnlyWhatIsMissing) {
  PlayVersionOne();
  // One of the four ranged requests stalls; the player is killed while it waits (its stall
  // limit is set past the kill).
  StartServer(
      {{"cdn",
        {{"faults", {{{"path", "res_bundle_data.dat"}, {"mode", "stall"}, {"stall_ms", 60000}, {"times", 1}}}}}}});
  nlohmann::json settings = nlohmann::json::parse(zvtest::ReadFile(package() / "config.txt"));
  settings["DownloadStallSeconds"] = "60";
  zvtest::WriteFile(package() / "config.txt", settings.dump());
  const std::string seed = zvtest::ReadFile(resources() / "version.txt");
  Play("--seconds 30", "timeout -s KILL 8");
  EXPECT_EQ(zvtest::ReadFile(resources() / "version.txt"), seed) << "the manifest changed before extraction";
  // The kill may land while an archive is being written: count only those that are whole.
  std::set<std::string> valid = ValidArchives();
  ASSERT_FALSE(valid.empty()) << PlayerLog();
  EXPECT_LT(valid.size(), kChangedArchives.size()) << "the stalled range cannot have arrived";
  // An archive that lies valid in the zip directory is only extracted next time.

  SetFaults(nlohmann::json::array());
  const int before = DataFileRequests();
  const int missing = static_cast<int>(kChangedArchives.size() - valid.size());
  const auto run = Play("--seconds 6");
  // The four changed archives do not lie next to each other: one request each.
  EXPECT_EQ(DataFileRequests(), before + missing) << "archives already valid in the zip directory were fetched again";
  EXPECT_NE(LineOf(zvtest::Lines(PlayerLog()), "需要下载文件数量：" + std::to_string(missing)), -1) << PlayerLog();
  EXPECT_EQ(ZipNames(), kChangedArchives);
  EXPECT_NE(run.output.find("demo: Main() of resource version 2 runs"), std::string::npos) << run.output;
}

// What a hostile or careless CDN could serve a package built with encrypted scripts: version 2
// published with its scripts in plain text. The update is refused before anything is installed.
TEST_F(HotUpdateTest, AnUpdateWithPlainScriptsIsRefusedByAPackageWithEncryptedScripts) {
  PlayVersionOne();
  const fs::path tree = m_dir / "tree-plain";
  const std::string copy = "cp -r " + (fs::path(ZV_SOURCE_DIR) / "examples/game").string() + " " + tree.string() +
                           " && cp -r " + (fs::path(ZV_SOURCE_DIR) / "examples/update").string() + "/. " +
                           tree.string() + "/ && " + ZVPACK_PATH + " publish --tree " + tree.string() + " --out " +
                           (m_dir / "cdn").string() + " --version 2 --force > " + (m_dir / "plain.log").string() +
                           " 2>&1";
  ASSERT_EQ(std::system(copy.c_str()), 0) << Log("plain.log");
  StartServer();
  const std::string manifest = zvtest::ReadFile(resources() / "version.txt");
  const std::string scripts = zvtest::ReadFile(resources() / "lua.assetbundle");
  const auto run = Play("--seconds 6 --answer cancel");
  EXPECT_NE(PlayerLog().find("the update brings a script that is not encrypted (Main.lua in lua): refused"),
            std::string::npos)
      << PlayerLog();
  EXPECT_EQ(run.output.find("demo: Main() of resource version 2 runs"), std::string::npos) << run.output;
  EXPECT_EQ(zvtest::ReadFile(resources() / "version.txt"), manifest);
  EXPECT_EQ(zvtest::ReadFile(resources() / "lua.assetbundle"), scripts);
  EXPECT_FALSE(fs::exists(zips() / "lua.zip")) << "the refused archive was kept";
}

// Every file below `dir` (relative name -> bytes), leaving out the player's log and settings.
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = zvtest::ReadFile(entry.path());
  return files;
}

// Names below `dir` that only an unfinished write leaves: hidden temporary files.
std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> found;
  if (!fs::is_directory(dir)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".part") != std::string::npos || name.ends_with(".tmp")) found.push_back(entry.path().string());
  }
  return found;
}

// The player killed at several points of an update (an archive about to be placed, an extraction
// under way, the manifest about to be rewritten) and started again until it ends: the resources
// and the zip directory end byte for byte as after an uninterrupted update, with no temporary file.
TEST_F(HotUpdateTest, KilledAnywhereTheNextStartsEndLikeAnUninterruptedUpdate) {
  if (std::system("command -v gdb > /dev/null") != 0) GTEST_SKIP() << "gdb is not installed";
  PlayVersionOne();
  const fs::path versionOne = m_dir / "data-v1";  // each start below begins from this state
  fs::copy(data(), versionOne, fs::copy_options::recursive);
  StartServer();
  ASSERT_NE(Play("--seconds 6").output.find("demo: Main() of resource version 2 runs"), std::string::npos);
  const auto resourcesAfter = Files(resources());
  const auto zipsAfter = Files(zips());

  const struct {
    const char* point;
    const char* breakpoint;
    int skip;  // hits to let pass first
  } points[] = {
      {"an archive about to be placed", "VuRaRu::Download::ArchiveStreamWriter::Commit", 0},
      {"an extraction under way", "ZvFramework::ZipExtractor::Extract", 2},
      {"the manifest about to be rewritten", "ZvFramework::VersionManifest::WriteFile", 0},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(p.point);
    fs::remove_all(data());
    fs::copy(versionOne, data(), fs::copy_options::recursive);
    const std::string gdb = std::string("gdb -q -batch -ex 'set breakpoint pending on' -ex 'break ") + p.breakpoint +
                            "' -ex 'ignore 1 " + std::to_string(p.skip) + "' -ex run -ex kill --args";
    const auto killed = Play("--seconds 20", gdb);
    ASSERT_NE(killed.output.find(") killed]"), std::string::npos)
        << "never reached\n"
        << killed.output.substr(killed.output.size() > 3000 ? killed.output.size() - 3000 : 0);
    ASSERT_EQ(killed.output.find("demo: Main() of resource version 2 runs"), std::string::npos) << killed.output;
    bool done = false;
    for (int start = 0; start < 3 && !done; ++start)
      done = Play("--seconds 6").output.find("demo: Main() of resource version 2 runs") != std::string::npos;
    ASSERT_TRUE(done) << PlayerLog();
    EXPECT_EQ(Files(resources()), resourcesAfter);
    EXPECT_EQ(Files(zips()), zipsAfter);
    EXPECT_EQ(Temporaries(data()), std::vector<std::string>{});
  }
}

TEST_F(HotUpdateTest, ACorruptArchiveLeftInTheZipDirectoryIsFetchedAgain) {
  PlayVersionOne();
  StartServer();
  zvtest::WriteFile(zips() / "lua.zip", "not a zip archive: a disk error or a killed write left this");
  const auto run = Play("--seconds 6");
  EXPECT_EQ(ValidArchives(), kChangedArchives) << PlayerLog();
  EXPECT_NE(LineOf(zvtest::Lines(PlayerLog()), "需要下载文件数量：4"), -1) << PlayerLog();
  EXPECT_NE(run.output.find("demo: Main() of resource version 2 runs"), std::string::npos) << run.output;
}

TEST_F(HotUpdateTest, ServerFaultsEndInTheRetryDialogOrAreRetriedAway) {
  struct Case {
    const char* name;
    nlohmann::json faults;
    bool recovers;                // the downloader's own retries get past the fault
    const char* cause = nullptr;  // on the failure line, with the data file's URL
  };
  const std::vector<Case> cases = {
      {"missing data file", {{{"path", "res_bundle_data.dat"}, {"mode", "status"}, {"status", 404}}}, false, "404"},
      {"server error once",
       {{{"path", "res_bundle_data.dat"}, {"mode", "status"}, {"status", 500}, {"times", 1}}},
       true},
      {"range ignored",
       {{{"path", "res_bundle_data.dat"}, {"mode", "ignore-range"}}},
       false,
       "md5 check failed (200 with the whole file for bytes="},
      {"wrong body twice", {{{"path", "res_bundle_data.dat"}, {"mode", "corrupt"}, {"times", 2}}}, true},
      {"short body once", {{{"path", "res_bundle_data.dat"}, {"mode", "truncate"}, {"times", 1}}}, true},
      {"reset once", {{{"path", "res_bundle_data.dat"}, {"mode", "reset"}, {"times", 1}}}, true},
  };
  StartServer();
  const std::string seed = zvtest::ReadFile(package() / "version.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data());
    SetFaults(c.faults);
    const auto run = Play("--answer cancel --seconds 10");
    if (c.recovers) {
      EXPECT_NE(run.output.find("demo: Main() of resource version 2 runs"), std::string::npos) << run.output;
      EXPECT_EQ(ZipNames(), kBaseArchives);
      EXPECT_EQ(run.exitCode, 0) << run.output;
    } else {
      // The failure line names the request and the cause; the flow and the dialog stay as they were.
      const std::string url = m_server->baseUrl + "/cdn/res_bundle_data.dat";
      const auto lines = zvtest::Lines(run.output);
      const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.rfind("error: OnFileError " + url, 0) == 0 && l.find(c.cause) != std::string::npos;
      });
      EXPECT_NE(line, lines.end()) << c.cause << "\n" << run.output;
      EXPECT_EQ(run.exitCode, 1) << run.output;
      EXPECT_NE(run.output.find("zvshell: the game failed: the resource update ended in failure"), std::string::npos);
      EXPECT_NE(run.output.find("zvshell: the game failed: the dialog \"Mạng không ổn định. Lỗi tải tập tin này. Xin "
                                "hãy thử lại?\" closed the run (button cancel)"),
                std::string::npos)
          << run.output;
      EXPECT_NE(run.output.find("Mạng không ổn định. Lỗi tải tập tin này. Xin hãy thử lại?"), std::string::npos)
          << run.output;
      EXPECT_EQ(run.output.find("demo: Main()"), std::string::npos) << run.output;
      EXPECT_EQ(zvtest::ReadFile(resources() / "version.txt"), seed);
      EXPECT_TRUE(Reported("下载zip失败用户选择退出"));
    }
  }
}

TEST_F(HotUpdateTest, FailedChecksNameTheirCause) {
  PlayVersionOne();
  // An update service set up with another package's keys: its addresses do not decipher.
  nlohmann::json keys = nlohmann::json::parse(zvtest::ReadFile(package() / "keys.json"));
  std::string des = keys["DesKey"];
  des[0] = des[0] == 'A' ? 'B' : 'A';
  keys["DesKey"] = des;
  zvtest::WriteFile(m_dir / "other-keys.json", keys.dump());
  StartServer(nlohmann::json::object(), {}, m_dir / "other-keys.json");
  const auto wrongKeys = Play("--frames 60");
  EXPECT_NE(wrongKeys.output.find("address does not decrypt with this package's key"), std::string::npos)
      << wrongKeys.output;
  EXPECT_NE(wrongKeys.output.find("| Error(1001): Data format invalid"), std::string::npos) << wrongKeys.output;
  EXPECT_EQ(wrongKeys.exitCode, 1);

  // A manifest the CDN does not have: the failure line holds its URL and status.
  m_server.reset();
  StartServer({{"cdn", {{"faults", {{{"path", "version.txt"}, {"mode", "status"}, {"status", 404}}}}}}});
  const auto missing = Play("--frames 60");
  const auto lines = zvtest::Lines(missing.output);
  const int at = LineOf(lines, "GetUpdateFilesTask = ");
  ASSERT_GE(at, 0) << missing.output;
  EXPECT_NE(lines[at].find("404"), std::string::npos) << lines[at];
  EXPECT_NE(lines[at].find(m_server->baseUrl + "/cdn/version.txt"), std::string::npos) << lines[at];
  EXPECT_EQ(missing.exitCode, 1);
}

TEST_F(HotUpdateTest, RetryingFromTheDownloadDialogChecksAgainAndSucceeds) {
  PlayVersionOne();
  // Enough failures for every attempt of the four units of the first round (nine each), none
  // left for the second.
  StartServer(
      {{"cdn", {{"faults", {{{"path", "res_bundle_data.dat"}, {"mode", "status"}, {"status", 404}, {"times", 36}}}}}}});
  const auto run = Play("--answer confirm --seconds 10");
  EXPECT_NE(run.output.find("Mạng không ổn định. Lỗi tải tập tin này. Xin hãy thử lại?"), std::string::npos)
      << run.output;
  const auto lines = zvtest::Lines(PlayerLog());
  const int first = LineOf(lines, "访问UpdateUrl结束，hotres模块判断开始，下载");
  int second = -1;
  for (int i = first + 1; i < static_cast<int>(lines.size()) && second == -1; ++i)
    if (lines[i].find("访问UpdateUrl结束，hotres模块判断开始，下载") != std::string::npos) second = i;
  EXPECT_GT(second, first) << "the retry starts again from the version number\n" << PlayerLog();
  EXPECT_TRUE(Reported("2 fail download: 下载zip开始，下载数量 = 4"));
  EXPECT_EQ(ZipNames(), kChangedArchives);
  EXPECT_NE(run.output.find("demo: Main() of resource version 2 runs"), std::string::npos) << run.output;
}

TEST_F(HotUpdateTest, OnMobileDataThePlayerAsksBeforeDownloading) {
  PlayVersionOne();
  StartServer();
  const auto declined = Play("--net mobile --answer cancel --seconds 6");
  EXPECT_TRUE(ZipNames().empty());
  EXPECT_EQ(declined.output.find("demo: Main()"), std::string::npos) << declined.output;
  EXPECT_TRUE(Reported("用户是蜂窝移动数据, 选择退出"));

  const auto accepted = Play("--net mobile --answer confirm --seconds 6");
  EXPECT_EQ(ZipNames(), kChangedArchives);
  EXPECT_NE(accepted.output.find("demo: Main() of resource version 2 runs"), std::string::npos) << accepted.output;
}

TEST_F(HotUpdateTest, AnyStaticServerWithRangesServesTheCdnTree) {
  if (!zvtest::NginxCdn::Installed()) GTEST_SKIP() << "nginx is not installed";
  zvtest::NginxCdn nginx(m_dir / "nginx", m_dir / "cdn");
  ASSERT_FALSE(nginx.url.empty()) << nginx.ErrorLog();

  StartServer(nlohmann::json::object(), nginx.url);
  const auto run = Play("--seconds 6");
  EXPECT_EQ(ZipNames(), kBaseArchives) << run.output;
  EXPECT_NE(run.output.find("demo: Main() of resource version 2 runs"), std::string::npos) << run.output;
  const std::string access = nginx.AccessLog();
  EXPECT_NE(access.find("GET /cdn/res_bundle_data.dat"), std::string::npos) << access;
  EXPECT_NE(access.find(" 206 "), std::string::npos) << access;
}

}  // namespace
