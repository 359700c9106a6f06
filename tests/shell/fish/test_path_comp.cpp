// The path follower as the scripts drive it: callbacks and their order, both timing strategies,
// time scale, delay, pause, the side-scroller and 3D turns, the off-screen move and bad starts.

#include <cmath>

#include <gtest/gtest.h>

#include "engine/runtime/player.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene_object.h"
#include "fish/path_comp.h"
#include "fish/path_mgr.h"
#include "luahost/util_render.h"
#include "shell/luahost/lua_fixture.h"

using namespace ZvFramework;

namespace {

class PathCompTest : public zvtest::LuaShellTest {
 protected:
  void SetUp() override {
    LuaShellTest::SetUp();
    // A fish whose callbacks write what they receive into the list `events`.
    ASSERT_TRUE(Run(R"(
      events = {}
      fish = SceneObject.Create("fish")
      comp = fish:AddComponent("PathComp")
      comp.onWaypointChange = function(id, speed, event, points)
        table.insert(events, string.format("wp %d %.1f %s %d", id, speed, tostring(event), points.Count))
      end
      comp.onFinished = function() table.insert(events, "finished") end
      comp.onInitDirection = function(angle) table.insert(events, string.format("dir %.0f", angle)) end
    )"));
    comp = engine::SceneObject::Find("fish")->GetComponent<PathComp>();
    ASSERT_NE(comp, nullptr);
  }
  std::string Events() {
    EXPECT_TRUE(Run("joined = table.concat(events, ', ')"));
    return Global<std::string>("joined").value_or("?");
  }
  void Frame(double seconds) { engine::Player::Instance().StepFrame(seconds); }
  Vector3 Position() const { return comp->transform().GetPosition(); }
  static void Straight(int id, float time) {
    PathMgr::Instance().AddPath(
        id, time, std::make_shared<PointArray>(PointArray{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}}),
        std::vector<std::optional<std::string>>{std::nullopt, "a", std::nullopt, "end"}, {1, 2, 3, 4}, false);
  }

  PathComp* comp = nullptr;
};

TEST_F(PathCompTest, CallbacksComeInOrderAndTheEndComesOnce) {
  Straight(1, 3);
  ASSERT_TRUE(Run("ok = comp:InitPathData(1, 2)"));
  EXPECT_EQ(Global<bool>("ok"), true);
  EXPECT_EQ(Position(), Vector3(0, 0, 0));
  StepFrames(120);
  EXPECT_EQ(Events(), "dir 0, wp 0 1.0 nil 4, wp 1 2.0 a 4, wp 2 3.0 nil 4, wp 3 4.0 end 4, finished");
  EXPECT_TRUE(comp->isPause());
  EXPECT_NEAR(Position().x, 30.0f, 0.05f);
  const Vector3 end = Position();
  StepFrames(10);
  EXPECT_EQ(Position(), end);  // it stays where the path ended
}

TEST_F(PathCompTest, TheOwnTimeScaleCountsAndTheEnginesDoesNot) {
  Straight(1, 10);
  ASSERT_TRUE(comp->InitPathData(1, 2));
  comp->SetTimeScale(2);
  engine::Time::SetTimeScale(0.25);
  StepFrames(145);  // 4.83 s of real time: 9.67 s of path time
  EXPECT_FALSE(comp->isPause());
  StepFrames(7);
  EXPECT_TRUE(comp->isPause());
  EXPECT_NE(Events().find("finished"), std::string::npos);
}

TEST_F(PathCompTest, ADelayHoldsTheFishAndItsRestStartsTheRunTime) {
  Straight(1, 3);
  ASSERT_TRUE(comp->InitPathData(1, 2));
  comp->SetDelay(1);
  Frame(0.49);
  Frame(0.49);
  EXPECT_EQ(Position(), Vector3(0, 0, 0));
  Frame(0.04);  // crosses the end of the delay by 0.02 s
  EXPECT_NEAR(comp->runTime(), 0.02f, 1e-4f);
  EXPECT_EQ(Position(), Vector3(0, 0, 0));  // the frame that ends a delay does not move
  EXPECT_EQ(Events(), "dir 0");
  Frame(0.5);
  EXPECT_NEAR(comp->runTime(), 0.52f, 1e-4f);
  EXPECT_GT(Position().x, 0.0f);
  EXPECT_EQ(Events(), "dir 0, wp 0 1.0 nil 4");
}

TEST_F(PathCompTest, BothTimingStrategiesPlaceTheFishAndCountWaypoints) {
  // Waypoints far from evenly spaced: constant speed and equal time per stretch part ways.
  struct Case {
    CurveType type;
    float runTime;
    int pointID;
    float minX, maxX;
  };
  for (const Case& c : {Case{CurveType::CatmullRom, 0.5f, 1, 3.5f, 6.5f}, Case{CurveType::CatmullRom, 1.0f, 1, 8, 12},
                        Case{CurveType::BSpine, 0.5f, 0, -0.5f, 0.5f}, Case{CurveType::BSpine, 1.0f, 1, 1.99f, 2.01f},
                        Case{CurveType::BSpine, 1.5f, 1, 2.0f, 20}}) {
    PathMgr::ResetForTests();
    PathComp::curveType = static_cast<int32_t>(c.type);
    PathMgr::Instance().AddPath(1, 2, std::make_shared<PointArray>(PointArray{{0, 0, 0}, {2, 0, 0}, {20, 0, 0}}), {},
                                {1, 1, 1}, false);
    auto* other = engine::SceneObject::Create("other")->AddComponent<PathComp>();  // strategy made on first start
    ASSERT_TRUE(other->InitPathData(1, 2));
    other->UpdateRunTime(c.runTime);
    const char* name = c.type == CurveType::CatmullRom ? "constant speed" : "equal time";
    EXPECT_EQ(other->pointID(), c.pointID) << name << " at " << c.runTime;
    const float x = other->transform().GetPosition().x;
    EXPECT_GE(x, c.minX) << name << " at " << c.runTime;
    EXPECT_LE(x, c.maxX) << name << " at " << c.runTime;
    engine::Object::DestroyImmediate(other->sceneObject());
  }
}

TEST_F(PathCompTest, UpdateRunTimeMovesOnlyForAPositiveTime) {
  Straight(1, 3);
  ASSERT_TRUE(comp->InitPathData(1, 2));
  comp->UpdateRunTime(0);
  EXPECT_EQ(Events(), "dir 0");
  EXPECT_EQ(Position(), Vector3(0, 0, 0));
  comp->UpdateRunTime(1.5f);  // half-way, at once: no frame stepped
  EXPECT_NEAR(Position().x, 15.0f, 0.5f);
  EXPECT_EQ(Events(), "dir 0, wp 1 2.0 a 4");
}

TEST_F(PathCompTest, PauseHoldsTheRunTimeAndPlayGoesOnWithoutAJump) {
  Straight(1, 3);
  ASSERT_TRUE(comp->InitPathData(1, 2));
  StepFrames(3);
  const float before = comp->runTime();
  ASSERT_TRUE(Run("comp:Pause()"));
  StepFrames(30);
  EXPECT_EQ(comp->runTime(), before);
  ASSERT_TRUE(Run("comp:Play()"));
  Frame(0.1);
  EXPECT_NEAR(comp->runTime(), before + 0.1f, 1e-4f);
  ASSERT_TRUE(Run("comp:Kill(true)"));
  EXPECT_TRUE(comp->isPause());
}

TEST_F(PathCompTest, TurnsFollowTheHeadingInEachMode) {
  const float c30 = 0.8660254f;
  PathMgr::Instance().AddPath(1, 5, std::make_shared<PointArray>(PointArray{{0, 0, 0}, {-10 * c30, 5, 0}}), {}, {1, 1},
                              false);
  PathMgr::Instance().AddPath(2, 5, std::make_shared<PointArray>(PointArray{{0, 0, 0}, {0, -10, 0}}), {}, {1, 1},
                              false);
  PathMgr::Instance().AddPath(3, 5, std::make_shared<PointArray>(PointArray{{0, 0, 0}, {10, 0, 0}}), {}, {1, 1}, true);
  struct Case {
    int path, mode;
    const char* direction;
    Quaternion expected;
  };
  for (const Case& c : {Case{1, PathComp::PATH_MODE_SIDESCROLLER_2D, "dir 30", Quaternion::Euler(0, 180, 30)},
                        Case{1, PathComp::PATH_MODE_TOP_DOWN_2D, "dir 150", Quaternion::Euler(0, 0, 150)},
                        Case{2, PathComp::PATH_MODE_TOP_DOWN_2D, "dir 90", Quaternion::Euler(0, 0, 270)},
                        // 3D: the look along +x is a quarter-turn about y, which the extra rotation undoes.
                        Case{3, PathComp::PATH_MODE_FULL_3D, "dir 0", Quaternion::identity}}) {
    ASSERT_TRUE(Run("events = {}"));
    ASSERT_TRUE(comp->InitPathData(c.path, c.mode));
    EXPECT_EQ(Events(), c.direction) << "path " << c.path << " mode " << c.mode;
    Frame(1.0 / 30);
    EXPECT_TRUE(comp->transform().GetRotation() == c.expected)
        << "path " << c.path << " mode " << c.mode << ": " << comp->transform().GetEulerAngles().x << ", "
        << comp->transform().GetEulerAngles().y << ", " << comp->transform().GetEulerAngles().z;
  }
}

TEST_F(PathCompTest, TheScreenPlaneHeadingIsTheFacadesAngleInEveryQuadrant) {
  for (float degrees : {0.0f, 30.0f, 90.0f, 135.0f, 180.0f, 200.0f, 270.0f, 300.0f, 359.0f}) {
    PathMgr::ResetForTests();
    const float r = degrees * 3.14159265f / 180;
    const Vector3 end{10 * std::cos(r), 10 * std::sin(r), 0};
    PathMgr::Instance().AddPath(1, 5, std::make_shared<PointArray>(PointArray{{0, 0, 0}, end}), {}, {1, 1}, false);
    ASSERT_TRUE(comp->InitPathData(1, PathComp::PATH_MODE_TOP_DOWN_2D));
    const Vector3 from = comp->lastPosOnCurve();
    Frame(1.0 / 30);
    float expected = UtilRender::Angle2D(from, comp->lastPosOnCurve());
    if (expected < 0) expected += 360;
    EXPECT_TRUE(comp->transform().GetRotation() == Quaternion::Euler(0, 0, expected))
        << degrees << ": " << comp->transform().GetEulerAngles().z << " for " << expected;
  }
}

// Followers side by side have their steps worked out together, before the first of them moves.
// What the first one's callback does to the others before their turn (a pause, a new run time, a
// time scale, an axis lock) leaves each where the same follower ends up when it is worked out
// alone, right before its own turn.
TEST_F(PathCompTest, FollowersWorkedOutTogetherEndWhereFollowersWorkedOutAloneDo) {
  // A per-frame component of another kind between two followers keeps them apart.
  struct Apart : engine::Component {
    engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  };
  Straight(1, 3);
  constexpr int kFollowers = 6;
  for (const std::string set : {"together", "apart"}) {
    for (int i = 1; i <= kFollowers; ++i) {
      engine::SceneObject::Create(set + std::to_string(i))->AddComponent<PathComp>();
      if (set == "apart") engine::SceneObject::Create("gap")->AddComponent<Apart>();
    }
  }
  ASSERT_TRUE(Run(R"(
    for _, set in ipairs({"together", "apart"}) do
      local f = {}
      for i = 1, 6 do
        f[i] = SceneObject.Find(set .. i):GetComponent("PathComp")
        f[i]:InitPathData(1, 2)
      end
      f[1].onWaypointChange = function(id)
        if id ~= 1 then return end
        changed = (changed or 0) + 1
        f[2]:Pause()
        f[3]:UpdateRunTime(2.0)
        f[4]:SetTimeScale(3)
        f[5]:SetLockRotationAxis(4)
      end
    end
  )"));
  auto expectAlike = [&](const char* when) {
    for (int i = 1; i <= kFollowers; ++i) {
      SCOPED_TRACE(std::string(when) + ", follower " + std::to_string(i));
      const auto* together = engine::SceneObject::Find("together" + std::to_string(i))->GetComponent<PathComp>();
      const auto* apart = engine::SceneObject::Find("apart" + std::to_string(i))->GetComponent<PathComp>();
      EXPECT_EQ(together->runTime(), apart->runTime());
      EXPECT_EQ(together->pointID(), apart->pointID());
      EXPECT_EQ(together->isPause(), apart->isPause());
      const Vector3 p = together->transform().GetPosition(), q = apart->transform().GetPosition();
      EXPECT_EQ(p.x, q.x);
      EXPECT_EQ(p.y, q.y);
      const Quaternion r = together->transform().GetRotation(), s = apart->transform().GetRotation();
      EXPECT_EQ(r.z, s.z);
      EXPECT_EQ(r.w, s.w);
    }
  };
  // Waypoint 1 comes after a second, in the same frame for both sets.
  for (int frame = 0; frame < 60 && Global<int>("changed").value_or(0) == 0; ++frame) StepFrames(1);
  ASSERT_EQ(Global<int>("changed"), 2);
  expectAlike("in the frame of the changes");
  StepFrames(5);
  expectAlike("after it");
  // The changes took effect: the paused one stayed behind the untouched one.
  const auto* paused = engine::SceneObject::Find("together2")->GetComponent<PathComp>();
  const auto* untouched = engine::SceneObject::Find("together6")->GetComponent<PathComp>();
  EXPECT_LT(paused->runTime(), untouched->runTime());
}

TEST_F(PathCompTest, TheOffScreenMoveFollowsTheArcAndFinishes) {
  Straight(1, 3);
  ASSERT_TRUE(comp->InitPathData(1, 2));
  comp->transform().SetPosition({10, 0, 0});
  const float distance = Vector3::Distance({10, 0, 0}, {0, 10, 0});
  ASSERT_TRUE(Run("events = {}; comp:StartMoveOut(Vector3(0, 10, 0), " + std::to_string(distance) + ")"));
  Frame(0.5);
  EXPECT_NEAR(Position().x, 7.0711f, 1e-3f);  // half the arc about the origin, at radius 10
  EXPECT_NEAR(Position().y, 7.0711f, 1e-3f);
  EXPECT_EQ(Events(), "");
  Frame(0.6);
  EXPECT_EQ(Position(), Vector3(0, 10, 0));
  EXPECT_EQ(Events(), "finished");
  EXPECT_TRUE(comp->isPause());

  // To where it already is: done on the next step.
  ASSERT_TRUE(Run("events = {}; comp:StartMoveOut(Vector3(0, 10, 0), 5)"));
  Frame(1.0 / 30);
  EXPECT_EQ(Events(), "finished");
  // A new start leaves the off-screen move.
  ASSERT_TRUE(comp->InitPathData(1, 2));
  EXPECT_FALSE(comp->isMoveOut());
}

TEST_F(PathCompTest, BadStartsAreLoggedAndChangeNothing) {
  Straight(1, 3);
  ASSERT_TRUE(comp->InitPathData(1, 2));
  StepFrames(5);
  const float runTime = comp->runTime();
  zvtest::LogCapture log;
  ASSERT_TRUE(Run("ok = comp:InitPathData(99, 2)"));
  EXPECT_EQ(Global<bool>("ok"), false);
  EXPECT_TRUE(log.Contains("InitPathData data is null id = 99"));
  EXPECT_EQ(comp->runTime(), runTime);
  EXPECT_EQ(comp->pathData()->id, 1);

  PathComp::curveType = 7;
  auto* fresh = engine::SceneObject::Create("fresh")->AddComponent<PathComp>();
  EXPECT_FALSE(fresh->InitPathData(1, 2));
  EXPECT_TRUE(log.Contains("NOT SUPPORT CURVETYPE 7"));
  EXPECT_EQ(fresh->pathData(), nullptr);
  StepFrames(2);  // a follower that never started does nothing
  EXPECT_EQ(fresh->transform().GetPosition(), Vector3(0, 0, 0));
  // The strategy already made is kept: the first follower restarts fine.
  EXPECT_TRUE(comp->InitPathData(1, 2));
}

TEST_F(PathCompTest, PathsAddedFromLuaCarryTheirEventsAndMirror) {
  ASSERT_TRUE(Run(R"(
    local points = {Vector3(3, -2, 5), Vector3(1, 1, 0), Vector3(4, 0, 0)}
    added = PathMgr.Instance:AddPath(8, 2, points, {"", "x", ""}, {1, 1, 1}, false)
    refused = PathMgr.Instance:AddPath(9, 2, points, nil, {1}, false)
    PathMgr.s_upSideDown = true
    first = PathMgr.Instance:GetPathData(8):GetCurWayPoints()[0]
    mirrored = first.x == -3 and first.y == 2 and first.z == 5
    PathMgr.s_upSideDown = false
    event = PathMgr.Instance:GetPathData(8).pathEvents[1]
    none = PathMgr.Instance:GetPathData(8).pathEvents[0]
  )"));
  EXPECT_EQ(Global<bool>("mirrored"), true);
  EXPECT_EQ(Global<std::string>("event"), "x");
  ASSERT_TRUE(Run("noneIsNil = none == nil; refusedIsNil = refused == nil"));
  EXPECT_EQ(Global<bool>("noneIsNil"), true);
  EXPECT_EQ(Global<bool>("refusedIsNil"), true);
  EXPECT_EQ(PathMgr::Instance().GetPathData(9), nullptr);
}

}  // namespace
