// The demo's fish scene played by the player: paths packed from their JSON description, fish
// that swim them, what the fish report to Lua, and a bullet's hit, read from the console.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/player_run.h"
#include "support/temp_dir.h"

namespace {

using zvtest::PlayerRun;

TEST(FishSceneTest, FishSwimTheirPathsAndReportWaypointsAndEnds) {
  zvtest::TempDir dir;
  // 130 frames at 30 per second: past the end of the longest path (3.5 s).
  const PlayerRun run = zvtest::RunPlayer(ZVSHELL_PATH, "--package " + std::string(EXAMPLE_PACKAGE) + " --data " +
                                                            (dir / "data").string() + " --frames 130");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto lines = zvtest::Lines(run.output);
  auto at = [&](const std::string& text) {
    const int line = zvtest::LineOf(lines, text);
    EXPECT_GE(line, 0) << text << "\n" << run.output;
    return line;
  };
  at("demo: fish paths loaded: 3 paths, ready true");
  at("demo: 3 fish swim");
  // Each fish: its first waypoint at the start, every later one in order, then the end.
  const std::vector<std::vector<std::string>> reports{
      {"demo: Fish_1 passes waypoint 0 of 4 on path 1",
       "demo: Fish_1 passes waypoint 1 of 4 on path 1 (speed 1.2, event turn)", "demo: Fish_1 passes waypoint 2 of 4",
       "demo: Fish_1 passes waypoint 3 of 4", "demo: Fish_1 reached the end of path 1"},
      {"demo: Fish_2 passes waypoint 0 of 3 on path 2", "demo: Fish_2 passes waypoint 1 of 3 on path 2 (speed 1.5)",
       "demo: Fish_2 passes waypoint 2 of 3", "demo: Fish_2 reached the end of path 2"},
      {"demo: Fish_3 passes waypoint 0 of 3 on path 3",
       "demo: Fish_3 passes waypoint 2 of 3 on path 3 (speed 1.0, event leave)",
       "demo: Fish_3 reached the end of path 3"},
  };
  for (const auto& fish : reports) {
    int previous = -1;
    for (const auto& report : fish) {
      const int line = at(report);
      EXPECT_GT(line, previous) << report;
      previous = line;
    }
  }
  // A bullet lands on Fish_2: the collider callback names it, it plays its hit animation, during
  // which it cannot be hit, and comes back.
  const std::vector<std::string> hit{
      "demo: a bullet flies at Fish_2", "demo: the bullet hit Fish_2",
      "demo: Fish_2 plays its hit animation for 0.5 s, and cannot be hit meanwhile: true",
      "demo: Fish_2 is back to Idle: true", "demo: Fish_2 can be hit again: true"};
  int previous = -1;
  for (const auto& line : hit) {
    const int found = at(line);
    EXPECT_GT(found, previous) << line;
    previous = found;
  }
  EXPECT_EQ(run.output.find("demo: the bullet hit Fish_1"), std::string::npos);
  EXPECT_EQ(run.output.find("demo: the bullet hit Fish_3"), std::string::npos);
  // The shorter path ends first.
  EXPECT_LT(zvtest::LineOf(lines, "demo: Fish_2 reached the end"),
            zvtest::LineOf(lines, "demo: Fish_3 reached the end"));
}

}  // namespace
