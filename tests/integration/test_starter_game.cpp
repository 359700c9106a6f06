// A new game as a game author starts one: `zvpack init`, `zvpack package`, and the player runs it
// with no server, ending with exit code 0 and the game's own Main() having run.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/player_run.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(StarterGame, InitPackagePlayEndsWithZero) {
  zvtest::TempDir dir;
  const fs::path game = dir / "game";
  const std::string pack = std::string(ZVPACK_PATH) + " init " + game.string() + " > " + (dir / "init.log").string() +
                           " 2>&1 && " + ZVPACK_PATH + " package --tree " + game.string() + " --out " +
                           (dir / "package").string() + " > " + (dir / "package.log").string() + " 2>&1";
  ASSERT_EQ(std::system(pack.c_str()), 0)
      << zvtest::ReadFile(dir / "init.log") << zvtest::ReadFile(dir / "package.log");
  EXPECT_EQ(zvtest::ReadFile(dir / "package.log").find("warning"), std::string::npos)
      << zvtest::ReadFile(dir / "package.log");

  const auto run = zvtest::RunPlayer(
      ZVSHELL_PATH, "--package " + (dir / "package").string() + " --data " + (dir / "data").string() + " --seconds 1");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("game: Main() runs, version 1.0.0_DEV"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("warning:"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("error:"), std::string::npos) << run.output;
}

}  // namespace
