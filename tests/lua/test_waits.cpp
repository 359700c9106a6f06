// Lua-side waits: coroutines suspended by coroutine.wait/step/... and resumed by frame routines
// on the VM's wait host as the frame loop is stepped.

#include "engine/core/object.h"
#include "engine/runtime/player.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "lua/waits.h"
#include "lua_test_support.h"

namespace {

// Suspends Lua coroutines in the wait calls of the coroutine table, then moves the frame loop by
// hand to see when, how often and whether they resume. The fixture attaches an empty component to
// a scene object and gives it to the VM as wait host, so the life of that object bounds the life
// of the waits. Lua code writes its progress into the global trace, which the C++ side reads back
// after a chosen number of frames. The count of pending waits shows whether a finished, stopped or
// orphaned wait has let go of its coroutine.
class Host : public engine::Component {};

class WaitTest : public luatest::VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    hostObject = engine::SceneObject::Create("LuaManager");
    // Without a live host, each wait called in a coroutine raises "the VM has no live wait host",
    // so this must come before a test runs any Lua that waits.
    vm.SetWaitHost(hostObject->AddComponent<Host>());
  }
  void Step(int frames) {
    // Frames have a fixed length of 1/30 s, so waits in seconds turn into exact frame counts: 0.1
    // s is 3 frames.
    for (int i = 0; i < frames; ++i) engine::Player::Instance().StepFrame(1.0 / 30);
  }
  // An unset trace and an empty one both give "", so a test that must tell them apart has to read
  // the global as a lua::Value.
  std::string Log() { return vm.GetGlobal<std::string>("trace").value_or(""); }
  int Pending() { return vm.core()->waits->PendingCount(); }

  // Belongs to the scene; it dangles once a test destroys the object.
  engine::SceneObject* hostObject = nullptr;
};

TEST_F(WaitTest, WaitForSecondsResumesOnTheFirstFrameThatReachesTheTime) {
  Run(R"lua(
    trace = ""
    coroutine.start(function()
      trace = trace .. "a"
      coroutine.wait(0.1)
      trace = trace .. "b"
    end)
  )lua");
  EXPECT_EQ(Log(), "a") << "start runs the coroutine up to its first wait";
  EXPECT_EQ(Pending(), 1);
  Step(2);
  EXPECT_EQ(Log(), "a") << "0.067 s have passed";
  Step(1);
  EXPECT_EQ(Log(), "ab") << "0.1 s have passed";
  EXPECT_EQ(Pending(), 0);
}

// A bare step() resumes on the next frame, and step(3) called in frame 1 resumes in frame 4. The
// fixed-step wait begins in frame 4 and ends in frame 5, where the end-of-frame wait that follows
// it also ends, hence "fe" after a single frame.
TEST_F(WaitTest, StepsFixedStepsAndEndOfFrame) {
  Run(R"lua(
    trace = ""
    coroutine.start(function()
      coroutine.step() trace = trace .. "1"
      coroutine.step(3) trace = trace .. "4"
      coroutine.waitforfixedupdate() trace = trace .. "f"
      coroutine.waitforendofframe() trace = trace .. "e"
    end)
  )lua");
  Step(1);
  EXPECT_EQ(Log(), "1");
  Step(2);
  EXPECT_EQ(Log(), "1");
  Step(1);
  EXPECT_EQ(Log(), "14");
  Step(1);
  EXPECT_EQ(Log(), "14fe") << "the fixed step of the next frame, then the end of that frame";
}

TEST_F(WaitTest, WaitsNeedACoroutineAndALiveHost) {
  std::string error = ErrorOf("coroutine.wait(1)");
  EXPECT_NE(error.find("coroutine.wait must be called from inside a coroutine"), std::string::npos) << error;

  vm.SetWaitHost(nullptr);
  // The failed wait raises inside the coroutine, so coroutine.resume hands it back as false plus a
  // message and the chunk itself runs on.
  Run(R"lua(
    co = coroutine.create(function() coroutine.step() end)
    ok, message = coroutine.resume(co)
    expect_eq(ok, false)
    expect_eq(message:find("the VM has no live wait host", 1, true) ~= nil, true, message)
  )lua");
}

TEST_F(WaitTest, ADestroyedHostReleasesTheWaitingCoroutines) {
  Run(R"lua(
    trace = ""
    coroutine.start(function() coroutine.wait(0.05) trace = "resumed" end)
  )lua");
  ASSERT_EQ(Pending(), 1);
  engine::Object::DestroyImmediate(hostObject);
  EXPECT_EQ(Pending(), 0) << "the coroutine's reference was released";
  // Five frames are 0.167 s, well past the 0.05 s wait, so a routine that outlived its host would
  // have set trace by now.
  Step(5);
  EXPECT_EQ(Log(), "");
  // The VM still refers to the destroyed host and has to notice that it is dead. The error from
  // coroutine.start goes to the log, where it is looked up next.
  Run("coroutine.start(function() coroutine.step() end)");
  const auto errors = log->Of(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u) << log->Joined();
  EXPECT_NE(errors[0].message.find("the VM has no live wait host"), std::string::npos) << "later waits fail clearly";
}

// The wait is still pending when the VM closes. The steps run both while it is closed and after it
// opens again, because a leftover routine could touch either the closed state or the new one. The
// new state has no trace global, so nil means the old coroutine never ran on.
TEST_F(WaitTest, AClosedVmIsNeverResumed) {
  Run("coroutine.start(function() coroutine.step() trace = 'resumed' end)");
  vm.Close();
  Step(3);
  ASSERT_TRUE(vm.Open());
  Step(1);
  EXPECT_TRUE(vm.GetGlobal<lua::Value>("trace")->IsNil());
  EXPECT_TRUE(log->Of(engine::LogType::Error).empty()) << log->Joined();
}

TEST_F(WaitTest, AnErrorAfterAWaitIsLoggedWithItsTraceback) {
  Run(R"lua(
    coroutine.start(function()
      coroutine.step()
      error("failed after waiting")
    end)
  )lua");
  Step(1);
  const auto errors = log->Of(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u) << log->Joined();
  EXPECT_NE(errors[0].message.find("failed after waiting"), std::string::npos);
  EXPECT_NE(errors[0].message.find("stack traceback:"), std::string::npos);
  Step(2);
  EXPECT_EQ(log->Of(engine::LogType::Error).size(), 1u) << "the dead coroutine is not resumed again";
}

TEST_F(WaitTest, StopCancelsAPendingWait) {
  Run(R"lua(
    trace = ""
    local co = coroutine.start(function() coroutine.step() trace = "resumed" end)
    coroutine.stop(co)
  )lua");
  // Stopping drops the wait at once; no frame has to pass first.
  EXPECT_EQ(Pending(), 0);
  Step(2);
  EXPECT_EQ(Log(), "");
}

TEST_F(WaitTest, StopDuringALaterWaitCancelsThatWait) {
  // The coroutine is kept in a global because a second chunk stops it later; a local would be gone
  // by then.
  Run(R"lua(
    trace = ""
    co = coroutine.start(function()
      coroutine.step() trace = trace .. "1"
      coroutine.step() trace = trace .. "2"
    end)
  )lua");
  Step(1);
  ASSERT_EQ(Log(), "1");
  EXPECT_EQ(Pending(), 1) << "the second wait is pending";
  Run("coroutine.stop(co)");
  EXPECT_EQ(Pending(), 0);
  Step(3);
  EXPECT_EQ(Log(), "1") << "the stopped coroutine does not run on";
}

// The second resume by hand starts the 1 s wait at time zero while the 0.05 s wait is still due.
// After 3 frames (0.1 s) the old wait must neither resume the coroutine nor count as pending.
// After 33 frames (1.1 s) the second wait has ended by itself.
TEST_F(WaitTest, AWaitEndedByAResumeByHandDoesNotResumeALaterWait) {
  Run(R"lua(
    trace = ""
    co = coroutine.create(function()
      coroutine.wait(0.05) trace = trace .. "a"
      coroutine.wait(1) trace = trace .. "b"
    end)
    coroutine.resume(co)
    coroutine.resume(co)  -- ends the first wait early; the coroutine then waits 1 s
  )lua");
  ASSERT_EQ(Log(), "a");
  Step(3);
  EXPECT_EQ(Log(), "a") << "the first wait's time has come, but the coroutine waits on its second";
  EXPECT_EQ(Pending(), 1);
  Step(30);
  EXPECT_EQ(Log(), "ab");
  EXPECT_EQ(Pending(), 0);
}

TEST_F(WaitTest, ACoroutineMayWaitAgainAndAgain) {
  Run(R"lua(
    count = 0
    coroutine.start(function()
      for i = 1, 3 do coroutine.step() count = count + 1 end
    end)
  )lua");
  Step(2);
  EXPECT_EQ(vm.GetGlobal<int>("count"), 2);
  // The third resume comes in the first of these frames; the other two show that the finished
  // coroutine is not resumed again.
  Step(3);
  EXPECT_EQ(vm.GetGlobal<int>("count"), 3);
  EXPECT_EQ(Pending(), 0);
}

}  // namespace
