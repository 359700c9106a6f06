// The path registry: reading the path file (good, damaged and unusable records), the screen
// stretch, the upside-down view and the curve caches, and the asset load through the bundles.

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "core/facade.h"
#include "core/manager_name.h"
#include "engine/scene/scene_object.h"
#include "fish/path_mgr.h"
#include "luahost/resource_manager.h"
#include "shell/fish/path_file_builder.h"
#include "shell/luahost/bundle_fixture.h"
#include "shell/shell_fixture.h"

using namespace ZvFramework;
using zvtest::PathFileBuilder;

namespace {

// Path files are built in memory and parsed by the PathMgr singleton. Because the registry and its
// static switches are shared, tests that loop over cases call ResetForTests first, or records from
// one case would show up in the next.
class PathMgrTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    AppConst::Environment = "DEV";  // errors are logged outside production only
  }
  PathMgr& mgr() { return PathMgr::Instance(); }
  // The two records differ on purpose: 7 has two waypoints, events and the 3D flag, while 9 has
  // three waypoints, no events and leaves the flag at its default. Coordinates are given as a flat
  // list, three numbers to a waypoint.
  static PathFileBuilder TwoPaths() {
    PathFileBuilder file;
    file.Header(2)
        .Record(7, 12.5f, {1, 2, 3, -4, 5, 6}, {"", "bite"}, {1.0f, 1.5f}, true)
        .Record(9, 3.0f, {0, 0, 0, 10, 0, 0, 20, 5, 0}, {}, {1, 2, 3});
    return file;
  }
};

// InitByBytes fills the registry but does not set the ready flag, so a caller that checks IsInit
// still sees false after it.
TEST_F(PathMgrTest, ReadsEveryFieldOfEveryRecord) {
  mgr().InitByBytes(TwoPaths().bytes);
  EXPECT_FALSE(mgr().IsInit());  // only InitData marks the registry ready
  ASSERT_EQ(mgr().Count(), 2);
  auto seven = mgr().GetPathData(7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->pathTime, 12.5f);
  ASSERT_EQ(seven->wayPoints->size(), 2u);
  // The second triple of the flat list, so this also checks that the coordinates are split in the
  // right places.
  EXPECT_EQ((*seven->wayPoints)[1], Vector3(-4, 5, 6));
  ASSERT_EQ(seven->pathEvents.size(), 2u);
  EXPECT_FALSE(seven->pathEvents[0].has_value());  // an empty event string is no event
  EXPECT_EQ(seven->pathEvents[1], "bite");
  EXPECT_EQ(seven->animSpeeds, (std::vector<float>{1.0f, 1.5f}));
  EXPECT_TRUE(seven->is3D);
  auto nine = mgr().GetPathData(9);
  ASSERT_NE(nine, nullptr);
  EXPECT_TRUE(nine->pathEvents.empty());
  EXPECT_FALSE(nine->is3D);
  EXPECT_EQ(mgr().GetPathData(8), nullptr);
}

// A wrong signature is reported in hexadecimal but does not stop the parse, so the record after it
// can still be fetched.
TEST_F(PathMgrTest, AWrongSignatureIsLoggedAndTheRecordsStillLoad) {
  zvtest::LogCapture log;
  PathFileBuilder file;
  file.Header(1, 0xDEADBEEF).Record(1, 1, {0, 0, 0, 1, 1, 1}, {}, {1, 1});
  mgr().InitByBytes(file.bytes);
  EXPECT_TRUE(log.Contains("PathList parse sig ERROR sig = DEADBEEF"));
  EXPECT_NE(mgr().GetPathData(1), nullptr);
}

// In a file the first record with an id wins and later ones are logged and dropped: id 5 keeps
// time 1, not 9. AddPath does the opposite and replaces.
TEST_F(PathMgrTest, ADuplicateIdKeepsTheFirstRecord) {
  zvtest::LogCapture log;
  PathFileBuilder file;
  file.Header(2).Record(5, 1, {1, 0, 0, 2, 0, 0}, {}, {1, 1}).Record(5, 9, {8, 8, 8, 9, 9, 9}, {}, {1, 1});
  mgr().InitByBytes(file.bytes);
  EXPECT_TRUE(log.Contains("alread exist pathID = 5"));
  EXPECT_EQ((*mgr().GetPathData(5)->wayPoints)[0], Vector3(1, 0, 0));
  EXPECT_EQ(mgr().GetPathData(5)->pathTime, 1.0f);
}

// Cuts the file at every byte short of its full length. A record is registered only once all of it
// has been read, so a cut inside record 9 leaves 7 alone in the registry.
TEST_F(PathMgrTest, AFileCutAnywhereKeepsOnlyTheRecordsReadWhole) {
  const std::vector<uint8_t> whole = TwoPaths().bytes;
  PathFileBuilder first;
  // The same header and first record as in TwoPaths, so its size is the offset at which record 7
  // ends in the whole file. Change the two together, or the expected count shifts.
  first.Header(2).Record(7, 12.5f, {1, 2, 3, -4, 5, 6}, {"", "bite"}, {1.0f, 1.5f}, true);
  const std::size_t firstEnd = first.bytes.size();
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    PathMgr::ResetForTests();
    zvtest::LogCapture log;
    const std::vector<uint8_t> part(whole.begin(), whole.begin() + cut);
    PathReader reader(part);
    const bool complete = mgr().ParseData(reader);
    // The header is eight bytes, four for the signature and four for the record count.
    if (cut < 8) {
      // Without a whole header nothing can be read; four bytes of signature alone say so too.
      EXPECT_FALSE(complete) << cut;
      EXPECT_EQ(mgr().Count(), 0) << cut;
      continue;
    }
    EXPECT_FALSE(complete) << "cut at " << cut;
    EXPECT_TRUE(log.Contains("PathList parse failed")) << cut;
    // A cut exactly at firstEnd already counts as one: record 7 is whole and nothing of 9 is
    // there.
    EXPECT_EQ(mgr().Count(), cut >= firstEnd ? 1 : 0) << "cut at " << cut;
    EXPECT_EQ(mgr().GetPathData(9), nullptr) << "cut at " << cut;
  }
}

// A count that cannot be right makes the rest of the file unreadable, since the start of the next
// record is unknown. The load therefore stops there and reports failure.
TEST_F(PathMgrTest, NegativeAndOversizedCountsFailTheLoadThere) {
  struct Case {
    const char* what;
    PathFileBuilder file;
  };
  PathFileBuilder negativePoints, hugePoints, negativeEvents;
  // After a whole record 1, the fields of record 2 are written by hand: id 2, time 1, then a
  // waypoint count of -1.
  negativePoints.Header(2).Record(1, 1, {0, 0, 0, 1, 0, 0}, {}, {1, 1}).I32(2).F32(1).I32(-1);
  // The count claims 2147483647 waypoints, about 25 GB of coordinates, while a single float
  // follows. It has to be checked against the bytes that are left before memory is set aside.
  hugePoints.Header(1).I32(2).F32(1).I32(0x7FFFFFFF).F32(0);
  // Record 3 has two good waypoints, six floats, and goes wrong only at its event count of -5.
  negativeEvents.Header(1).I32(3).F32(1).I32(2).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).I32(-5);
  for (Case& c : std::vector<Case>{{"negative waypoints", negativePoints},
                                   {"huge waypoints", hugePoints},
                                   {"negative events", negativeEvents}}) {
    PathMgr::ResetForTests();
    zvtest::LogCapture log;
    PathReader reader(c.file.bytes);
    EXPECT_FALSE(mgr().ParseData(reader)) << c.what;
    EXPECT_TRUE(log.Contains("PathList parse failed")) << c.what;
    EXPECT_EQ(mgr().GetPathData(2), nullptr) << c.what;
    EXPECT_EQ(mgr().GetPathData(3), nullptr) << c.what;
  }
  EXPECT_EQ(mgr().GetPathData(1), nullptr);  // from the last case's fresh registry
}

// These records are well formed but cannot be used, so they are read to their end and skipped. The
// next record then starts at the right offset, and ParseData still returns true, unlike after a
// bad count.
TEST_F(PathMgrTest, UnusableRecordsAreSkippedWithTheirIdAndTheRestLoads) {
  struct Case {
    const char* what;
    std::vector<float> xyz;
    std::vector<std::string> events;
    std::vector<float> speeds;
    const char* logged;
  };
  // A path needs at least two waypoints and one speed for each of them. Events may be absent, but
  // if there are some there must be one for each waypoint: one event for three waypoints is
  // refused. Each case breaks a single rule.
  const std::vector<Case> cases{
      {"one waypoint", {0, 0, 0}, {}, {1}, "PathList pathID = 4 is skipped: it has 1 waypoints"},
      {"speeds short", {0, 0, 0, 1, 1, 1}, {}, {1}, "PathList pathID = 4 is skipped: it has 1 animation speeds"},
      {"events short",
       {0, 0, 0, 1, 1, 1, 2, 2, 2},
       {"a"},
       {1, 1, 1},
       "PathList pathID = 4 is skipped: it has 1 events"},
  };
  for (const Case& c : cases) {
    PathMgr::ResetForTests();
    zvtest::LogCapture log;
    PathFileBuilder file;
    file.Header(2).Record(4, 1, c.xyz, c.events, c.speeds).Record(6, 1, {0, 0, 0, 1, 0, 0}, {}, {1, 1});
    PathReader reader(file.bytes);
    EXPECT_TRUE(mgr().ParseData(reader)) << c.what;
    EXPECT_TRUE(log.Contains(c.logged)) << c.what;
    EXPECT_EQ(mgr().GetPathData(4), nullptr) << c.what;
    EXPECT_NE(mgr().GetPathData(6), nullptr) << c.what;
  }
}

// Only the axis with the larger ratio is scaled, and z stays as it is. With (3, -2, 5), ratios 2
// and 1 give x = 6, and ratios 1 and 1.5 give y = -3. On a tie x is taken, so 2 and 2 give (6, -2,
// 5) with y untouched.
TEST_F(PathMgrTest, StretchScalesOneAxisByTheLargerRatio) {
  struct Case {
    float rx, ry;
    bool stretch;
    Vector3 expected;
  };
  for (const Case& c : {Case{2, 1, true, {6, -2, 5}}, Case{1, 1.5f, true, {3, -3, 5}}, Case{1, 1, true, {3, -2, 5}},
                        Case{2, 2, true, {6, -2, 5}}, Case{2, 1, false, {3, -2, 5}}}) {
    // The reset comes first and the switches are set before the load, because the stretch goes
    // into the stored waypoints.
    PathMgr::ResetForTests();
    PathMgr::screenRatio = {c.rx, c.ry};
    PathMgr::isStretchPath = c.stretch;
    PathFileBuilder file;
    file.Header(1).Record(1, 1, {3, -2, 5, 0, 0, 0}, {}, {1, 1});
    mgr().InitByBytes(file.bytes);
    EXPECT_EQ((*mgr().GetPathData(1)->wayPoints)[0], c.expected) << c.rx << "x" << c.ry << (c.stretch ? "" : " off");
  }
  // Paths added by the scripts are never stretched.
  PathMgr::screenRatio = {2, 1};
  PathMgr::isStretchPath = true;
  // The same point and ratio as in the first case, which gave x = 6 from a file, stay at 3 here.
  auto added = mgr().AddPath(2, 1, std::make_shared<PointArray>(PointArray{{3, -2, 5}, {0, 0, 0}}), {}, {1, 1}, false);
  EXPECT_EQ((*added->wayPoints)[0], Vector3(3, -2, 5));
}

// The view flag is read at each call, so one path serves both views. Mirroring negates x and y and
// keeps z: (3, -2, 5) becomes (-3, 2, 5).
TEST_F(PathMgrTest, UpsideDownViewMirrorsAndKeepsBothVariants) {
  auto data = mgr().AddPath(1, 1, std::make_shared<PointArray>(PointArray{{3, -2, 5}, {1, 1, 0}, {4, 0, 0}}), {},
                            {1, 1, 1}, false);
  ASSERT_NE(data, nullptr);
  PathMgr::s_upSideDown = true;
  EXPECT_EQ((*data->GetCurWayPoints())[0], Vector3(-3, 2, 5));
  // Compares the pointers, not the points: a second call has to return the same array.
  EXPECT_EQ(data->GetCurWayPoints(), data->GetFlipWayPoints());  // built once
  const auto flipCurve = data->GetCatmullRomCurve();
  const auto flipSpline = data->GetCurve();
  PathMgr::s_upSideDown = false;
  EXPECT_EQ((*data->GetCurWayPoints())[0], Vector3(3, -2, 5));
  const auto curve = data->GetCatmullRomCurve();
  EXPECT_NE(curve, flipCurve);
  EXPECT_EQ(curve->GetPoint(0), Vector3(3, -2, 5));
  // The flag is off again by now, so a curve keeps the points it was built from and does not
  // follow the view.
  EXPECT_EQ(flipCurve->GetPoint(0), Vector3(-3, 2, 5));
  EXPECT_NE(data->GetCurve(), flipSpline);
  // Switching back gives the very curves made earlier, so each view has its own cache and turning
  // the flag does not empty it.
  PathMgr::s_upSideDown = true;
  EXPECT_EQ(data->GetCatmullRomCurve(), flipCurve);
  EXPECT_EQ(data->GetCurve(), flipSpline);
}

// The static switches are read when a curve is first asked for, not when the path is added. They
// are set after AddPath here and still take effect; later changes do not touch curves already
// built.
TEST_F(PathMgrTest, CurvesAreBuiltOnceWithTheSwitchesOfThatMoment) {
  auto data = mgr().AddPath(1, 1, std::make_shared<PointArray>(PointArray{{0, 0, 0}, {1, 1, 0}, {4, 0, 0}}), {},
                            {1, 1, 1}, false);
  PathMgr::subdivisionsXSegment = 4;
  PathMgr::curveInterpolationMode = static_cast<int>(InterpolationMode::BSpline);
  const auto catmull = data->GetCatmullRomCurve();
  const auto spline = data->GetCurve();
  // Twelve entries are 4 subdivisions for each of the three waypoints.
  EXPECT_EQ(catmull->timesTable.size(), 12u);
  EXPECT_EQ(spline->interpolationMode(), InterpolationMode::BSpline);
  EXPECT_EQ(spline->interpolateAccracy, 5);
  // Since the array is shared, changing the path's waypoints in place would also change the
  // spline's control nodes.
  EXPECT_EQ(spline->controlNodes(), data->wayPoints);  // shared, not copied
  PathMgr::subdivisionsXSegment = 10;
  PathMgr::curveInterpolationMode = static_cast<int>(InterpolationMode::Hermite);
  EXPECT_EQ(data->GetCatmullRomCurve()->timesTable.size(), 12u);
  EXPECT_EQ(data->GetCurve()->interpolationMode(), InterpolationMode::BSpline);
}

// A second AddPath with a used id warns and replaces the entry, and both entries may share one
// waypoint array. Arrays that do not fit together return null.
TEST_F(PathMgrTest, AddPathReplacesWithAWarningAndRefusesUnusableArrays) {
  zvtest::LogCapture log;
  auto points = std::make_shared<PointArray>(PointArray{{0, 0, 0}, {1, 0, 0}});
  auto first = mgr().AddPath(3, 1, points, {}, {1, 1}, false);
  EXPECT_EQ(first->wayPoints, points);  // kept, not copied
  auto second = mgr().AddPath(3, 2, points, {}, {1, 1}, false);
  EXPECT_TRUE(log.Contains("AddPath Alread exist id = 3"));
  EXPECT_EQ(mgr().GetPathData(3), second);

  // Refused in turn: one speed for two waypoints, a single waypoint, and one event for two
  // waypoints. An event of nullopt still counts as an entry, so the last list is too short, not
  // empty.
  EXPECT_EQ(mgr().AddPath(3, 5, points, {}, {1}, false), nullptr);
  EXPECT_EQ(mgr().AddPath(3, 5, std::make_shared<PointArray>(PointArray{{0, 0, 0}}), {}, {1}, false), nullptr);
  EXPECT_EQ(mgr().AddPath(3, 5, points, {std::nullopt}, {1, 1}, false), nullptr);
  EXPECT_TRUE(log.Contains("AddPath id = 3 is refused"));
  // Id 3 was already taken when the bad calls came, so this shows that the arrays are checked
  // before the old entry is replaced.
  EXPECT_EQ(mgr().GetPathData(3), second);  // nothing half-registered
  mgr().Clear();
  EXPECT_EQ(mgr().Count(), 0);
}

// A failed InitData logs the path and leaves the registry not ready, and the same registry can be
// loaded later once the bundle and the resource manager are there.
TEST_F(PathMgrTest, InitDataLoadsThePathBundleOrSaysItIsMissing) {
  {
    zvtest::LogCapture log;
    mgr().InitData();  // no resource manager, no bundle
    EXPECT_TRUE(log.Contains("Error！读取路径文件失败，不存在路径文件 arts/pathbin/paths "));
    EXPECT_FALSE(mgr().IsInit());
  }
  engine::AssetBundleWriter writer;
  writer.Add("paths.bytes", engine::AssetType::Text, TwoPaths().bytes);
  // The path "arts/pathbin" maps to the bundle name "arts_pathbin", which has to match the
  // manifest entry; the asset "paths" is stored in it as "paths.bytes".
  zvtest::WriteBytes(package() / "arts_pathbin.assetbundle", zvtest::PlainBundleFile(writer));
  zvtest::WriteManifestBundle(package() / "StreamingAssets.assetbundle", {{"arts_pathbin", {}}});
  engine::SceneObject::Create("GameManager");
  auto* resources = AppFacade::Instance().AddManager<ResourceManager>(ManagerName::Resource);
  resources->InitStartUp();
  mgr().InitData();
  EXPECT_TRUE(mgr().IsInit());
  EXPECT_EQ(mgr().Count(), 2);
}

}  // namespace
