// The looper forwards per-frame, after-frame and fixed-step ticks to Lua's entry points.

#include "engine/runtime/player.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene_object.h"
#include "lua/looper.h"
#include "lua_test_support.h"

namespace {

// Runs player frames one at a time with a Looper component in the scene and checks which Lua
// functions were called, how often and with which times. SetVm has to bind the looper to the VM
// before any tick arrives. The entry points are plain globals, so a test can define them late, let
// one fail, or close the VM between frames.
class LooperTest : public luatest::VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    looper = engine::SceneObject::Create("LuaManager")->AddComponent<lua::Looper>();
    looper->SetVm(vm);
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) engine::Player::Instance().StepFrame(1.0 / 30);
  }
  lua::Looper* looper = nullptr;
};

TEST_F(LooperTest, EntryPointsGetTheFrameTimes) {
  // At half speed a frame of 1/30 s reaches Update as dt = 0.5 / 30, while the second argument
  // stays at 1/30.
  engine::Time::SetTimeScale(0.5);
  Run(R"lua(
    ticks = {}
    function Update(dt, unscaled) ticks[#ticks + 1] = "U" last_dt, last_unscaled = dt, unscaled end
    function LateUpdate() ticks[#ticks + 1] = "L" end
    function FixedUpdate(step) fixed = (fixed or 0) + 1 fixed_step = step end
  )lua");
  Step(3);
  Run(R"lua(
    expect_eq(table.concat(ticks), "ULULUL", "per-frame before after-frame, every frame")
    expect_eq(math.abs(last_unscaled - 1 / 30) < 1e-9, true)
    expect_eq(math.abs(last_dt - 0.5 / 30) < 1e-9, true, "scaled time")
    expect_eq(fixed_step, 0.02)
    expect_eq(fixed >= 1, true)
  )lua");
}

TEST_F(LooperTest, AnErrorInOneFrameIsLoggedAndTheNextFrameGoesOn) {
  Run(R"lua(
    frames = 0
    function Update() frames = frames + 1 if frames == 1 then error("first frame fails") end end
    function LateUpdate() late = (late or 0) + 1 end
  )lua");
  Step(3);
  EXPECT_EQ(vm.GetGlobal<int>("frames"), 3);
  // LateUpdate ran in all three frames, so the error in Update did not cut short even the frame in
  // which it happened.
  EXPECT_EQ(vm.GetGlobal<int>("late"), 3);
  ASSERT_EQ(log->Count(engine::LogType::Error), 1) << log->Joined();
  EXPECT_NE(log->Of(engine::LogType::Error)[0].message.find("first frame fails"), std::string::npos);
}

TEST_F(LooperTest, MissingEntryPointsAreSkippedAndLaterOnesPickedUp) {
  Step(2);
  EXPECT_TRUE(log->entries.empty()) << log->Joined();
  Run("function Update() updates = (updates or 0) + 1 end");
  // The looper was not told about the new function; it finds Update by itself, once per frame.
  Step(2);
  EXPECT_EQ(vm.GetGlobal<int>("updates"), 2);
}

TEST_F(LooperTest, AClosedOrRebuiltVmIsNotTicked) {
  Run("function Update() end");
  vm.Close();
  EXPECT_FALSE(looper->IsRunning());
  Step(2);
  ASSERT_TRUE(vm.Open());
  ASSERT_TRUE(vm.DoString("function Update() updates = (updates or 0) + 1 end"));
  Step(1);
  // Update exists in the new state, so an absent counter means that the looper did not call it.
  EXPECT_FALSE(vm.GetGlobal<int>("updates").has_value()) << "the rebuilt VM needs SetVm again";
  looper->SetVm(vm);
  Step(1);
  EXPECT_EQ(vm.GetGlobal<int>("updates"), 1);
  looper->Stop();
  Step(1);
  // The count stays at 1 because Stop came before this last frame.
  EXPECT_EQ(vm.GetGlobal<int>("updates"), 1);
}

}  // namespace
