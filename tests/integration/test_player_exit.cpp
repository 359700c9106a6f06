// What CI sees of a run: the player's exit status with the cause of a failure, the console's
// levels and streams, the run report, the scene dump, and the log file's level marks.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "support/player_run.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Suits the checks that look for text wherever the player printed it. A test that has to tell
// standard output from standard error uses PlayerSplit below.
zvtest::PlayerRun Player(const std::string& arguments) { return zvtest::RunPlayer(ZVSHELL_PATH, arguments); }

// A run with its two streams apart.
struct SplitRun {
  // Stays -1 for a command that did not exit normally, so such a run cannot pass for any expected
  // status.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the player through the shell with each stream sent to its own file in dir, then reads both
// back. The file names are fixed, so a second call with the same dir overwrites them; earlier
// results stay valid because the texts are held in the returned SplitRun.
SplitRun PlayerSplit(const fs::path& dir, const std::string& arguments) {
  const fs::path out = dir / "stdout.txt";
  const fs::path err = dir / "stderr.txt";
  const std::string command =
      std::string(ZVSHELL_PATH) + " " + arguments + " < /dev/null > " + out.string() + " 2> " + err.string();
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, zvtest::ReadFile(out), zvtest::ReadFile(err)};
}

// The extra options come last, after a space, so an empty extra still leaves the string ready for
// a caller to append more options directly.
std::string Args(const fs::path& package, const fs::path& data, const std::string& extra) {
  return "--package " + package.string() + " --data " + data.string() + " " + extra;
}

// Goes through command lines that end before any game starts, the refused ones with status 2 and
// the informational ones with 0, then checks the report of a refused run.
TEST(PlayerExitTest, BadUsageExitsTwoAndSaysWhy) {
  zvtest::TempDir dir;
  // A valid start of a command line: each case that appends to it has the fault in the appended
  // options, not in a missing package or data directory.
  const std::string ok = Args(EXAMPLE_PACKAGE, dir / "data", "");
  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
  };
  // The message is searched for as a part of the output, so a case can give a whole line or just
  // the word that matters, such as the option's name.
  const Case cases[] = {
      {"--bogus", 2, "zvshell: unknown option --bogus"},
      {ok + "--frames 3 --bogus", 2, "zvshell: unknown option --bogus"},
      {"", 2, "--package is required"},
      {"--package " + std::string(EXAMPLE_PACKAGE), 2, "--data is required"},
      {"frobnicate", 2, "zvshell: unexpected argument frobnicate"},
      {ok + "--frames 0", 2, "--frames: wants a number above 0, not 0"},
      {ok + "--seconds -1", 2, "--seconds: wants a number above 0, not -1"},
      {ok + "--frames 1 --seconds 1", 2, "excludes"},
      {ok + "--log-level loud", 2, "--log-level"},
      {ok + "--answer maybe", 2, "--answer"},
      {ok + "--screen 1920", 2, "zvshell: --screen wants WxH"},
      {Args(dir / "nowhere", dir / "data", "--frames 1"), 2, "does not exist"},
      {"--version", 0, "zvshell "},
      {"--help", 0, "--log-level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto run = Player(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
  // Nothing ran for any of them.
  EXPECT_FALSE(fs::exists(dir / "data" / "Log"));

  // A refused run still writes its report.
  const auto refused = Player(Args(dir / "nowhere", dir / "data", "--report " + (dir / "report.json").string()));
  EXPECT_EQ(refused.exitCode, 2);
  const json report = json::parse(zvtest::ReadFile(dir / "report.json"));
  EXPECT_EQ(report["exit_code"], 2);
  // The same sentence as on the console, without the "zvshell: " in front and the newline at the
  // end.
  EXPECT_EQ(report["exit_reason"], "package directory " + (dir / "nowhere").string() + " does not exist");
  // The package was refused before start-up reached its first stage.
  EXPECT_TRUE(report["stages"].empty());
}

// The demo game packed again with one change, to see how the player reports a broken game.
class BrokenGameTest : public ::testing::Test {
 protected:
  // The copy has no overwrite option, so it throws if the tree already holds these files. A test
  // that calls this again must remove tree() first.
  void SetUp() override {
    fs::copy(std::string(ZV_SOURCE_DIR) + "/examples/game", tree(), fs::copy_options::recursive);
  }

  fs::path tree() const { return m_dir / "tree"; }
  fs::path package() const { return m_dir / "package"; }

  // The exit code is the raw status of std::system, not decoded as in PlayerSplit: compare it with
  // 0, or pass it through WEXITSTATUS to get the packer's own code. The output member is left
  // unset; the packer's words are in pack.log, which each call overwrites.
  zvtest::PlayerRun Pack() {
    const std::string command = std::string(ZVPACK_PATH) + " package --tree " + tree().string() + " --out " +
                                package().string() + " --encrypt-scripts > " + (m_dir / "pack.log").string() + " 2>&1";
    zvtest::PlayerRun run;
    run.exitCode = std::system(command.c_str());
    return run;
  }

  // The 40 frames give the run an end. The data directory outlives the call, so a test that wants
  // another first start removes it before playing again.
  zvtest::PlayerRun Play(const std::string& extra) {
    return Player(Args(package(), m_dir / "data", "--frames 40 " + extra));
  }

  zvtest::TempDir m_dir;
};

// Each case breaks a fresh copy of the game and packs it. If the packer accepts it, the player
// runs it. If the packer refuses it, the case either ends there or goes on with an intact package
// that loses one file.
TEST_F(BrokenGameTest, EachBreakageExitsOneAndNamesItsCause) {
  // A breakage the packer refuses is checked there (exit 2, the fault named); the player's side of
  // it is then shown on a package broken after packing, where that can be done by hand.
  struct Case {
    const char* name;
    std::string file;  // below the tree
    std::string content;
    bool remove;              // the file is removed instead
    std::string packRefusal;  // what the packer says when it refuses the tree; empty: it packs
    std::string packageFile;  // removed from the package of the intact tree instead
    std::string cause;        // the player's failure line; empty: not run
  };
  const Case cases[] = {
      {"syntax error", "lua/Main.lua", "function Main(\n  ZvDebug.Log('x'\nend\n", false, "Lua syntax error", "", ""},
      {"Main.lua raises while it loads", "lua/Main.lua", "error('no lobby here')\nfunction Main() end\n", false, "", "",
       "zvshell: the game failed: Main.lua did not load or run: "},
      {"no Main", "lua/Main.lua", "function NotMain() end\n", false, "", "",
       "zvshell: the game failed: Main.lua defines no global function Main"},
      {"Main raises", "lua/Main.lua", "function Main() error('the lobby is gone') end\n", false, "", "",
       "zvshell: the game failed: Main() raised an error: "},
      {"no Main.lua", "lua/Main.lua", "", true, "missing: the player runs Main.lua", "", ""},
      {"no GameManager template", "package/templates/GameManager.json", "", true, "missing template \"GameManager\"",
       "templates/GameManager.json",
       "zvshell: the game failed: a required template is missing: template object \"GameManager\""},
  };
  // No case depends on the one before: tree, package and player data are all rebuilt, so the table
  // can be reordered or extended freely.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed in the first round too, because the fixture has already filled the tree once and
    // SetUp cannot copy over it.
    fs::remove_all(tree());
    fs::remove_all(package());
    fs::remove_all(m_dir / "data");
    SetUp();
    if (c.remove) {
      fs::remove(tree() / c.file);
    } else {
      zvtest::WriteFile(tree() / c.file, c.content);
    }
    if (!c.packRefusal.empty()) {
      EXPECT_EQ(WEXITSTATUS(Pack().exitCode), 2);
      EXPECT_NE(zvtest::ReadFile(m_dir / "pack.log").find(c.packRefusal), std::string::npos)
          << zvtest::ReadFile(m_dir / "pack.log");
      // The syntax error and the missing Main.lua end here: the packer's refusal is all they have
      // to show.
      if (c.packageFile.empty()) continue;
      // The tree is still the broken one at this point, so an intact one has to be copied and
      // packed before the file can be taken out of the package.
      fs::remove_all(tree());
      fs::remove_all(package());
      SetUp();
      ASSERT_EQ(Pack().exitCode, 0) << zvtest::ReadFile(m_dir / "pack.log");
      // fs::remove returns false for a file that is not there, so this also proves that the
      // package held the template under this path.
      ASSERT_TRUE(fs::remove(package() / c.packageFile));
    } else {
      ASSERT_EQ(Pack().exitCode, 0) << zvtest::ReadFile(m_dir / "pack.log");
    }
    const auto run = Play("");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    // A case that gets this far needs a non-empty cause, since searching for an empty string
    // always succeeds.
    EXPECT_NE(run.output.find(c.cause), std::string::npos) << run.output;
  }
  // The error's own words reach the failure line.
  fs::remove_all(tree());
  fs::remove_all(package());
  fs::remove_all(m_dir / "data");
  SetUp();
  zvtest::WriteFile(tree() / "lua/Main.lua", "function Main() error('the lobby is gone') end\n");
  ASSERT_EQ(Pack().exitCode, 0);
  const auto run = Play("");
  // The table stops at "raised an error: "; this checks what follows it, the script's name, the
  // line and the message. The script is a single line, hence the 1.
  EXPECT_NE(run.output.find("Main() raised an error: Main.lua:1: the lobby is gone"), std::string::npos) << run.output;
}

// One package is played twice, without and with --strict, so the option alone makes the difference
// between exit 0 and exit 1. The demo clicks the button by itself, which runs the broken handler.
TEST_F(BrokenGameTest, AnErrorInAHandlerFailsTheRunOnlyWhenStrict) {
  const fs::path panel = tree() / "lua/Game/LobbyPanel.lua";
  std::string text = zvtest::ReadFile(panel);
  const std::string handler = "function LobbyPanel.OnPlay(button)\n";
  const auto at = text.find(handler);
  // Without a match the position below would be meaningless, so a renamed handler in the demo
  // script stops the test here.
  ASSERT_NE(at, std::string::npos);
  // The search text ends with the newline, so the error becomes the handler's first statement.
  text.insert(at + handler.size(), "  error('the play button is broken')\n");
  zvtest::WriteFile(panel, text);
  ASSERT_EQ(Pack().exitCode, 0) << zvtest::ReadFile(m_dir / "pack.log");

  const auto lenient = Play("");
  EXPECT_EQ(lenient.exitCode, 0) << lenient.output;
  EXPECT_NE(lenient.output.find("the play button is broken"), std::string::npos) << lenient.output;

  // Puts the strict run back to a first start, like the lenient one.
  fs::remove_all(m_dir / "data");
  const auto strict = Play("--strict");
  EXPECT_EQ(strict.exitCode, 1) << strict.output;
  // The count is 1 because the handler raises once in the run; a second click in the demo would
  // change this text.
  EXPECT_NE(strict.output.find("zvshell: the game failed: 1 uncaught script error (--strict); the last: "),
            std::string::npos)
      << strict.output;
  EXPECT_NE(strict.output.find("the play button is broken"), std::string::npos);
}

TEST(PlayerConsoleTest, LevelsChooseTheLinesAndErrorsGoToStandardError) {
  zvtest::TempDir dir;
  // The demo cannot reach its game server here: an error line of the game's own.
  const auto normal = PlayerSplit(dir.path(), Args(EXAMPLE_PACKAGE, dir / "data", "--frames 30"));
  ASSERT_EQ(normal.exitCode, 0) << normal.out << normal.err;
  EXPECT_NE(normal.out.find("demo: PlayButton clicked"), std::string::npos) << normal.out;
  EXPECT_NE(normal.out.find("zvshell: "), std::string::npos) << normal.out;
  EXPECT_NE(normal.out.find("game started"), std::string::npos) << normal.out;
  EXPECT_EQ(normal.out.find("LoadAsset, path="), std::string::npos) << "detail is for --log-level debug";
  EXPECT_EQ(normal.out.find("error: "), std::string::npos) << normal.out;
  EXPECT_NE(normal.err.find("error: "), std::string::npos) << normal.err;
  // A line printed in each of the 30 frames would already break this bound.
  EXPECT_LT(zvtest::Lines(normal.out).size(), 30u) << normal.out;

  // A data directory of its own makes this a first start again, as in the run above.
  const auto debug = PlayerSplit(dir.path(), Args(EXAMPLE_PACKAGE, dir / "data2", "--frames 30 --log-level debug"));
  EXPECT_EQ(debug.exitCode, 0);
  EXPECT_NE(debug.out.find("LoadAsset, path="), std::string::npos) << debug.out;
  EXPECT_NE(debug.out.find("StartGame() 结束"), std::string::npos) << debug.out;

  for (const char* quiet : {"--quiet", "--log-level error"}) {
    SCOPED_TRACE(quiet);
    // Both rounds share data3. The player empties its log at every start, so the log read after
    // the loop is that of the --log-level error run.
    const auto run = PlayerSplit(dir.path(), Args(EXAMPLE_PACKAGE, dir / "data3", std::string("--frames 30 ") + quiet));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("error: "), std::string::npos) << run.err;
  }
  // Whatever the console shows, the log file keeps every line, marked with its level, without
  // colour tags.
  const std::string log = zvtest::ReadFile(dir / "data3/Log/output_log.txt");
  EXPECT_NE(log.find("LoadAsset, path="), std::string::npos);
  EXPECT_EQ(log.find("<color="), std::string::npos);
  EXPECT_EQ(log.find("</color>"), std::string::npos);
  // The second pattern is the first without the level mark: it picks out the lines that begin a
  // message, and the first then demands a known level on them.
  const std::regex marked(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: \[(info|warning|error|assert|exception)\] )");
  const std::regex stamped(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: )");
  int stampedLines = 0;
  for (const auto& line : zvtest::Lines(log)) {
    if (!std::regex_search(line, stamped)) continue;  // a later line of a message of several lines
    ++stampedLines;
    EXPECT_TRUE(std::regex_search(line, marked)) << line;
  }
  // Keeps the loop from passing without having checked anything, as it would if no line matched
  // the time stamp.
  EXPECT_GT(stampedLines, 20);
  EXPECT_NE(log.find(": [error] "), std::string::npos);
  EXPECT_NE(log.find(": [info] demo: PlayButton clicked"), std::string::npos);
}

TEST(PlayerReportTest, ReportAndSceneDumpDescribeTheRun) {
  zvtest::TempDir dir;
  const fs::path report = dir / "report.json";
  const fs::path scene = dir / "scene.json";
  const auto run = Player(Args(EXAMPLE_PACKAGE, dir / "data",
                               "--frames 30 --report " + report.string() + " --dump-scene " + scene.string()));
  ASSERT_EQ(run.exitCode, 0) << run.output;

  const json r = json::parse(zvtest::ReadFile(report));
  EXPECT_EQ(r["exit_code"], 0);
  EXPECT_EQ(r["exit_reason"], "the run reached --frames 30");
  EXPECT_TRUE(r["failures"].empty());
  // Below any real time, so a first stage at 0 seconds passes. Later stages may share a time but
  // not go back.
  double previous = -1;
  bool started = false;
  for (const auto& stage : r["stages"]) {
    EXPECT_GE(stage["seconds"].get<double>(), previous) << stage;
    previous = stage["seconds"].get<double>();
    started = started || stage["stage"] == "StartGame() 结束";
  }
  EXPECT_TRUE(started) << r.dump(2);
  EXPECT_EQ(r["update"]["result"], "none");  // the sample package starts without the remote checks
  // The demo's failed connection to its game server supplies this error, though the run itself
  // exits with 0.
  EXPECT_GE(r["error_count"].get<int>(), 1);
  ASSERT_FALSE(r["errors"].empty());
  EXPECT_NE(r["errors"][0].get<std::string>().find("Connection refused"), std::string::npos) << r["errors"];
  EXPECT_TRUE(r.contains("warning_count"));
  EXPECT_TRUE(r["dialogs"].is_array());

  const json s = json::parse(zvtest::ReadFile(scene));
  ASSERT_TRUE(s["objects"].is_array());
  // Depth-first search by name.
  std::function<const json*(const json&, const std::string&)> find = [&](const json& objects,
                                                                         const std::string& name) -> const json* {
    // An object is tested before its children, so the first match in document order wins. The
    // result points into the JSON that was passed in and is valid only as long as that is; nullptr
    // means no such name at any depth.
    for (const auto& object : objects) {
      if (object["name"] == name) return &object;
      if (const json* found = find(object["children"], name)) return found;
    }
    return nullptr;
  };
  const json* appMain = find(s["objects"], "AppMain");
  ASSERT_NE(appMain, nullptr) << s.dump(1);
  EXPECT_EQ((*appMain)["active"], true);
  EXPECT_EQ((*appMain)["position"].size(), 3u);
  EXPECT_EQ(find(s["objects"], "zvshell progress"), nullptr) << "the player's own objects are not the game's";
  const json* play = find(s["objects"], "PlayButton");
  ASSERT_NE(play, nullptr) << s.dump(1);
  bool button = false;
  // Goes through all components without stopping at the button, since the RectTransform may come
  // before or after it.
  for (const auto& component : (*play)["components"]) {
    if (component["type"] == "Button") {
      button = true;
      EXPECT_EQ(component["interactable"], true);
    }
    if (component["type"] == "RectTransform") {
      EXPECT_EQ(component["anchoredPosition"].size(), 2u);
    }
  }
  EXPECT_TRUE(button) << (*play).dump(1);
  // Some text of the lobby is on screen.
  const std::string dump = s.dump();
  // These patterns rely on the compact form of dump(), which puts no space after a colon; the
  // indented dump(1) would not match.
  EXPECT_NE(dump.find("\"type\":\"Text\""), std::string::npos);
  EXPECT_NE(dump.find("\"text\":"), std::string::npos);
}

TEST(PlayerReportTest, SigusrOneDumpsTheSceneWhileTheRunGoesOn) {
  zvtest::TempDir dir;
  const fs::path scene = dir / "scene.json";
  const fs::path log = dir / "data/Log/output_log.txt";
  // Once the game has started, SIGUSR1; the dump must appear before the run's end writes it.
  const std::string command =
      "(" + std::string(ZVSHELL_PATH) + " " +
      Args(EXAMPLE_PACKAGE, dir / "data", "--seconds 3 --dump-scene " + scene.string()) +
      " < /dev/null > /dev/null 2>&1 & pid=$!; for i in $(seq 200); do grep -q 'StartGame() 结束' " + log.string() +
      " 2>/dev/null && break; sleep 0.01; done; kill -USR1 $pid; for i in $(seq 200); do [ -f " + scene.string() +
      " ] && break; sleep 0.01; done; cp " + scene.string() + " " + (dir / "early.json").string() +
      "; kill -0 $pid; alive=$?; wait $pid; exit $alive)";
  // The command exits with the result of kill -0, taken right after the copy: 0 if the player's
  // process still existed. It waits for the player before that, so the temporary directory is not
  // removed under a running process.
  ASSERT_EQ(std::system(command.c_str()), 0) << "the dump came while the player was still running";
  const json early = json::parse(zvtest::ReadFile(dir / "early.json"));
  EXPECT_FALSE(early["objects"].empty());
}

}  // namespace
