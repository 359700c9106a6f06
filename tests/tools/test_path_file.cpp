// Swim paths through the packer: a JSON description packed into the path bundle and read back by
// the player's path registry, and descriptions the player could not follow refused while packing.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/game_manager.h"
#include "core/app_const.h"
#include "fish/path_mgr.h"
#include "pack_error.h"
#include "package_writer.h"
#include "path_file_writer.h"
#include "shell/shell_fixture.h"

namespace fs = std::filesystem;
using ZvFramework::PathMgr;
using ZvFramework::PathReader;
using ZvFramework::Vector3;

namespace {

// Tree writes the input, Pack turns it into a package under out(), and the tests read the result
// back with the player's own classes. Tests of the parser or writer alone skip both steps.
class PathFileTest : public zvtest::ShellTest {
 protected:
  fs::path tree() const { return m_root / "tree"; }
  fs::path out() const { return m_root / "out"; }
  // Writes a small but complete source tree around the given description. The text is not checked
  // here, so a bad one fails only in Pack.
  void Tree(const std::string& description) {
    zvtest::WriteFile(tree() / "package" / "keys.json",
                      zvtest::ReadFile(fs::path(ZV_SOURCE_DIR) / "examples" / "game" / "package" / "keys.json"));
    zvtest::WriteFile(tree() / "lua" / "Main.lua", "print('main')");
    zvtest::WriteFile(tree() / "assets" / "arts" / "pathbin" / "paths.paths.json", description);
  }
  // A PackError from WritePackage passes through to the test.
  void Pack() {
    zvpack::PackageOptions options;
    options.tree = tree();
    options.out = out();
    zvpack::WritePackage(options);
  }
};

// The two paths differ on purpose: the first has all fields, with one waypoint lacking z; the
// second has a negative id and leaves out is3D and pathEvents.
TEST_F(PathFileTest, PackedPathsReadBackThroughThePathRegistry) {
  Tree(R"({"paths": [
    {"id": 3, "pathTime": 12.5, "is3D": true, "wayPoints": [[-8, 2, 1], [0, 3.5, 0], [8, 2]],
     "animSpeeds": [1, 1.25, 0.5], "pathEvents": ["", "turn", null]},
    {"id": -4, "pathTime": 1, "wayPoints": [[0, 0], [1, 1]], "animSpeeds": [2, 2]}]})");
  Pack();
  // The bundle is named after its folder, arts/pathbin, and the description paths.paths.json is
  // stored in it as paths.bytes. The JSON source itself must not be packed.
  auto bundle = ZvFramework::GameManager::LoadFromFile((out() / "arts_pathbin.assetbundle").string());
  ASSERT_NE(bundle, nullptr);
  const auto bytes = bundle->LoadBytes("paths.bytes");
  ASSERT_TRUE(bytes.has_value());
  EXPECT_FALSE(bundle->LoadBytes("paths.paths.json").has_value());

  // Log lines are silent in production, so without this the check for an empty log would pass
  // whatever ParseData reported.
  ZvFramework::AppConst::Environment = "DEV";
  zvtest::LogCapture log;
  PathReader reader(*bytes);
  ASSERT_TRUE(PathMgr::Instance().ParseData(reader));
  EXPECT_TRUE(log.Texts().empty()) << log.Texts().front();
  auto three = PathMgr::Instance().GetPathData(3);
  ASSERT_NE(three, nullptr);
  // 12.5, like the speeds below, is exact in binary, so plain equality holds for floats.
  EXPECT_EQ(three->pathTime, 12.5f);
  EXPECT_TRUE(three->is3D);
  ASSERT_EQ(three->wayPoints->size(), 3u);
  EXPECT_EQ((*three->wayPoints)[0], Vector3(-8, 2, 1));
  // The description gives only [8, 2]; a missing z reads as 0.
  EXPECT_EQ((*three->wayPoints)[2], Vector3(8, 2, 0));
  EXPECT_EQ(three->animSpeeds, (std::vector<float>{1, 1.25f, 0.5f}));
  ASSERT_EQ(three->pathEvents.size(), 3u);
  // An empty string and null both come back as no event, while the slot stays so that events still
  // line up with waypoints.
  EXPECT_FALSE(three->pathEvents[0].has_value());
  EXPECT_EQ(three->pathEvents[1], "turn");
  EXPECT_FALSE(three->pathEvents[2].has_value());
  auto four = PathMgr::Instance().GetPathData(-4);
  ASSERT_NE(four, nullptr);
  // A path without pathEvents gets an empty list, not one empty slot per waypoint.
  EXPECT_TRUE(four->pathEvents.empty());
  EXPECT_FALSE(four->is3D);
}

TEST_F(PathFileTest, LongEventNamesKeepTheirLengthPrefix) {
  const std::string longName(300, 'e');  // a two-byte length prefix
  zvpack::PathRecord path;
  path.id = 1;
  path.pathTime = 1;
  // Coordinates are flat x, y, z triples: six numbers make two waypoints, matching the two events
  // and two speeds.
  path.wayPoints = {0, 0, 0, 1, 0, 0};
  path.pathEvents = {longName, "x"};
  path.animSpeeds = {1, 1};
  const auto bytes = zvpack::WritePathFile({path});
  PathReader reader(bytes);
  ASSERT_TRUE(PathMgr::Instance().ParseData(reader));
  EXPECT_EQ(PathMgr::Instance().GetPathData(1)->pathEvents[0], longName);
  // The short name after the long one shows that the reader stopped at the right byte; a misread
  // length would shift everything that follows.
  EXPECT_EQ(PathMgr::Instance().GetPathData(1)->pathEvents[1], "x");
  EXPECT_EQ(reader.remaining(), 0u);
}

TEST_F(PathFileTest, DescriptionsThePlayerCouldNotFollowAreRefusedWithFileAndPath) {
  // A valid path body without id or braces, so a case can add a single fault to it.
  const std::string ok = R"("pathTime": 2, "wayPoints": [[0, 0], [1, 1]], "animSpeeds": [1, 1])";
  struct Case {
    std::string description;
    std::string message;
  };
  // Messages name a path by its id once that is known, and before that by its position counted
  // from 1. Waypoints count from 0, so "waypoint 1" is the second. 1e40 is above the largest
  // float, about 3.4e38, and 4294967296 is 2 to the 32nd, one more than 32 bits hold.
  const std::vector<Case> cases{
      {"not json", "paths.paths.json: not a JSON document"},
      {R"({"routes": []})", "paths.paths.json: needs an object with a \"paths\" array"},
      {R"({"paths": [{)" + ok + "}]}", "paths.paths.json: path #1: has no integer \"id\""},
      {R"({"paths": [{"id": 1, )" + ok + R"(}, {"id": 1, )" + ok + "}]}", "path id 1: the id is used twice"},
      {R"({"paths": [{"id": 7, "pathTime": 2, "wayPoints": [[0, 0]], "animSpeeds": [1]}]})",
       "path id 7: has 1 waypoints; a path needs at least 2"},
      {R"({"paths": [{"id": 7, "pathTime": 2, "wayPoints": [[0, 0], [1, 1]], "animSpeeds": [1]}]})",
       "path id 7: has 1 animSpeeds for 2 waypoints"},
      {R"({"paths": [{"id": 7, )" + ok + R"(, "pathEvents": ["a"]}]})", "path id 7: has 1 pathEvents for 2 waypoints"},
      {R"({"paths": [{"id": 7, "pathTime": 0, "wayPoints": [[0, 0], [1, 1]], "animSpeeds": [1, 1]}]})",
       "path id 7: \"pathTime\" must be more than 0"},
      {R"({"paths": [{"id": 7, "pathTime": 2, "wayPoints": [[0, 0], [1, "a"]], "animSpeeds": [1, 1]}]})",
       "path id 7: waypoint 1 y is not a number"},
      {R"({"paths": [{"id": 7, "pathTime": 2, "wayPoints": [[0, 0], [1e40, 1]], "animSpeeds": [1, 1]}]})",
       "path id 7: waypoint 1 x is not a finite float"},
      {R"({"paths": [{"id": 7, )" + ok + R"(, "speed": 3}]})", "path id 7: unknown key \"speed\""},
      {R"({"paths": [{"id": 7, )" + ok + R"(, "is3D": 1}]})", "path id 7: \"is3D\" is not true or false"},
      {R"({"paths": [{"id": 4294967296, )" + ok + "}]}", "path #1: \"id\" 4294967296 does not fit in 32 bits"},
  };
  for (const Case& c : cases) {
    try {
      // The file name is passed in for the messages; this test writes no such file.
      zvpack::ParsePathDescription(c.description, "assets/arts/pathbin/paths.paths.json");
      // Reached only when nothing was thrown. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted: " << c.description;
    } catch (const zvpack::PackError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << error.what() << "\nexpected: " << c.message;
    }
  }
}

TEST_F(PathFileTest, ABadDescriptionFailsThePackageAndLeavesNothing) {
  Tree(R"({"paths": [{"id": 9, "pathTime": 2, "wayPoints": [[0, 0]], "animSpeeds": [1]}]})");
  try {
    Pack();
    ADD_FAILURE() << "packed";
  } catch (const zvpack::PackError& error) {
    // Compares the whole message, so the path must be relative to the tree, without the test's
    // temporary folder.
    EXPECT_EQ(std::string(error.what()),
              "assets/arts/pathbin/paths.paths.json: path id 9: has 1 waypoints; a path needs at least 2");
  }
  // The refusal must come without leaving even an empty output folder.
  EXPECT_FALSE(fs::exists(out()));
}

}  // namespace
