// A new game as a game author starts one: `zvpack init`, `zvpack package`, and the player runs it
// with no server, ending with exit code 0 and the game's own Main() having run; then the update
// loop of the guide: version 2 published and served by zvserve reaches the player.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/player_run.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Both tests run the command-line tools in a temporary directory: zvpack creates a game tree and
// packages it, then the player runs the package and its output is searched for the line the game's
// script prints. The second test also publishes a changed script, serves it from a local server
// and rewrites the package's config before the player starts. Tool output goes to log files, which
// a failing assertion prints.
TEST(StarterGame, InitPackagePlayEndsWithZero) {
  zvtest::TempDir dir;
  const fs::path game = dir / "game";
  // The && runs the packaging only when init succeeded, and a failure of either gives a non-zero
  // status. Each command has its own redirection, so the two logs stay separate.
  const std::string pack = std::string(ZVPACK_PATH) + " init " + game.string() + " > " + (dir / "init.log").string() +
                           " 2>&1 && " + ZVPACK_PATH + " package --tree " + game.string() + " --out " +
                           (dir / "package").string() + " > " + (dir / "package.log").string() + " 2>&1";
  ASSERT_EQ(std::system(pack.c_str()), 0)
      << zvtest::ReadFile(dir / "init.log") << zvtest::ReadFile(dir / "package.log");
  // A warning while packaging fails the test even though the command exited with 0.
  EXPECT_EQ(zvtest::ReadFile(dir / "package.log").find("warning"), std::string::npos)
      << zvtest::ReadFile(dir / "package.log");

  const auto run = zvtest::RunPlayer(
      ZVSHELL_PATH, "--package " + (dir / "package").string() + " --data " + (dir / "data").string() + " --seconds 1");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("game: Main() runs, version 1.0.0_DEV"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("warning:"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("error:"), std::string::npos) << run.output;
}

// Appends to the log, so one file collects the output of successive commands in order. The
// redirection is added at the end of the string, so pass a single command: in a chain only the
// last one would be logged.
int Shell(const std::string& command, const fs::path& log) {
  return std::system((command + " >> " + log.string() + " 2>&1").c_str());
}

TEST(StarterGame, AVersionPublishedAfterThePackageReachesThePlayer) {
  zvtest::TempDir dir;
  const fs::path game = dir / "game";
  const fs::path log = dir / "zvpack.log";
  const std::string zvpack = ZVPACK_PATH;
  ASSERT_EQ(Shell(zvpack + " init " + game.string(), log), 0) << zvtest::ReadFile(log);
  ASSERT_EQ(Shell(zvpack + " package --tree " + game.string() + " --out " + (dir / "package").string(), log), 0)
      << zvtest::ReadFile(log);
  ASSERT_EQ(Shell(zvpack + " publish --tree " + game.string() + " --out " + (dir / "cdn1").string() +
                      " --version 1 --package " + (dir / "package").string(),
                  log),
            0)
      << zvtest::ReadFile(log);
  // The script changes only after the package was built, so the package still holds the old
  // Main(). The text printed here can therefore reach the player only through the version 2 tree
  // in cdn2.
  zvtest::WriteFile(game / "lua" / "Main.lua", "function Main()\n  ZvDebug.Log(\"game: version 2 runs\")\nend\n");
  ASSERT_EQ(
      Shell(zvpack + " publish --tree " + game.string() + " --out " + (dir / "cdn2").string() + " --version 2", log), 0)
      << zvtest::ReadFile(log);

  // Port 0 lets the system choose a free port, so the address is known only once the server is up.
  // That is why the config is edited after this point.
  zvtest::ServerProcess server(ZVSERVE_PATH,
                               {"--port", "0", "--cdn", (dir / "cdn2").string(), "--keys",
                                (game / "package" / "keys.json").string(), "--state-dir", (dir / "state").string()},
                               "zvserve: listening on ");
  ASSERT_FALSE(server.baseUrl.empty());
  const std::string port = server.baseUrl.substr(server.baseUrl.rfind(':') + 1);
  // The package's config.txt points at this server and turns the update on.
  nlohmann::json config = nlohmann::json::parse(zvtest::ReadFile(dir / "package" / "config.txt"));
  // Written as the string "true", not a JSON boolean; the port below is a string as well.
  config["UpdateCheck"] = "true";
  config["UpdateUrl"] = server.baseUrl + "/UpdateUrl";
  config["CheckStopServerUrl"] = server.baseUrl + "/CheckStopServerUrl";
  config["WebPort"] = port;
  zvtest::WriteFile(dir / "package" / "config.txt", config.dump(2));

  const auto run = zvtest::RunPlayer(
      ZVSHELL_PATH, "--package " + (dir / "package").string() + " --data " + (dir / "data").string() + " --seconds 3");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("update: done"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("game: version 2 runs"), std::string::npos) << run.output;
}

}  // namespace
