// The frame loop: time, fixed-step catch-up, input edges, Run and quit, shutdown and reset.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/core/main_thread.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/runtime/application.h"
#include "engine/runtime/device.h"
#include "engine/runtime/input.h"
#include "engine/runtime/screen.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/storage/stored_settings.h"
#include "engine/threading/thread_pool.h"
#include "test_support.h"

namespace {

using namespace engine;
using enginetest::Recorder;

// Recorder components attached to scene objects write into this journal through the pointer they
// are given, as entries of the form "name:hook", for example "r:fixed". The tests step frames and
// then count or read those entries. GoogleTest builds a new fixture object for each test, so the
// journal starts empty.
class PlayerTest : public enginetest::EngineTest {
 protected:
  std::vector<std::string> journal;
  // Matches whole entries, so the recorder's name counts: "b:destroy" and "c:destroy" are counted
  // apart.
  int CountOf(const std::string& entry) const {
    return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
  }
};

TEST_F(PlayerTest, TimeAdvancesPerFrameWithTheTimeScale) {
  EXPECT_EQ(Time::frameCount(), 0);
  Step(2, 0.1);
  EXPECT_EQ(Time::frameCount(), 2);
  EXPECT_NEAR(Time::time(), 0.2, 1e-12);
  EXPECT_NEAR(Time::deltaTime(), 0.1, 1e-12);
  Time::SetTimeScale(0.5);
  Step(1, 0.1);
  EXPECT_NEAR(Time::deltaTime(), 0.05, 1e-12);
  EXPECT_NEAR(Time::time(), 0.25, 1e-12);
  EXPECT_NEAR(Time::unscaledTime(), 0.3, 1e-12);
  EXPECT_NEAR(Time::unscaledDeltaTime(), 0.1, 1e-12);
  // A negative scale is refused with one logged error, and the 0.5 set before stays in force.
  Time::SetTimeScale(-1.0);
  EXPECT_EQ(Time::timeScale(), 0.5);
  EXPECT_EQ(log().Count(LogType::Error, "SetTimeScale"), 1);
  // Wall-clock time does not follow stepped frames.
  EXPECT_LT(Time::realtimeSinceStartup(), Time::unscaledTime() + 1e6);
  EXPECT_GT(Time::realtimeSinceStartup(), 0.0);
}

TEST_F(PlayerTest, FixedStepCatchUpIsCapped) {
  SceneObject::Create("Physics")->AddComponent<Recorder>(&journal, "r", FrameHooks::FixedStep);
  Step();  // first-active
  // Drops what the first frame recorded, so that the count below covers the next frame alone.
  journal.clear();
  Step(1, 0.07);  // 3 steps of 0.02, 0.01 left
  EXPECT_EQ(CountOf("r:fixed"), 3);
  journal.clear();
  Step(1, 1.0);  // 50 steps due: capped at 8, the backlog is dropped
  EXPECT_EQ(CountOf("r:fixed"), Time::kMaxFixedStepsPerFrame);
  journal.clear();
  // Shows that the backlog is gone: had the 42 steps beyond the cap been kept, this frame would
  // have run eight steps again instead of the one that 0.02 is worth.
  Step(1, 0.02);
  EXPECT_EQ(CountOf("r:fixed"), 1);
  journal.clear();
  // Fixed steps are fed by scaled time, so at scale 0 five more frames pass without one.
  Time::SetTimeScale(0.0);
  Step(5, 0.02);
  EXPECT_EQ(CountOf("r:fixed"), 0);
}

TEST_F(PlayerTest, KeyAndButtonEdgesLastOneFrame) {
  Input::SetKey(KeyCode::Escape, true);
  EXPECT_FALSE(Input::GetKey(KeyCode::Escape));  // sampled at the start of a frame
  Step();
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::anyKeyDown());
  Step();
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
  // A release is queued like a press: the next frame shows it as GetKeyUp, and the frame after
  // that shows neither edge.
  Input::SetKey(KeyCode::Escape, false);
  Step();
  EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
  Step();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));

  // A tap between two frames is one down and one up in the same frame.
  Input::SetMouseButton(0, true);
  // The button is up both before and after the tap, so comparing the held state of two frames
  // would miss it. The edges have to come from the queued events themselves.
  Input::SetMouseButton(0, false);
  Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButton(7));
}

TEST_F(PlayerTest, TouchesHonourTheMultiTouchSwitch) {
  // Touches are readable at once, without the frame in between that keys and buttons need.
  Input::SetTouches({{0, {10, 20, 0}, TouchPhase::Began}, {1, {30, 40, 0}, TouchPhase::Moved}});
  EXPECT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  Input::SetMultiTouchEnabled(false);
  EXPECT_EQ(Input::touchCount(), 1);
  // The first touch also has fingerId 0, so this value alone can't tell a default touch from the
  // first one. The logged error checked next shows that the index was refused.
  EXPECT_EQ(Input::GetTouch(1).fingerId, 0);  // out of range now: a default touch
  EXPECT_EQ(log().Count(LogType::Error, "touchCount"), 1);
}

// Calls Quit in exactly one frame: a start value of 3 goes 2, 1, 0 and quits in the third OnFrame.
// Start from 1 or more, since 0 steps to -1 and passes the test for zero by.
class QuitAfter : public Component {
 public:
  QuitAfter(int frames, int code) : m_frames(frames), m_code(code) {}
  FrameHooks hooks() const override { return FrameHooks::Frame; }
  void OnFrame() override {
    if (--m_frames == 0) Application::Quit(m_code);
  }

 private:
  int m_frames;
  int m_code;
};

TEST_F(PlayerTest, RunStopsAtItsFrameLimit) {
  Player& player = Player::Instance();
  player.SetTargetFrameRate(0);  // back to back: no sleeping in tests
  SceneObject::Create("Counter")->AddComponent<Recorder>(&journal, "r", FrameHooks::Frame);
  EXPECT_EQ(player.Run(5), 0);
  EXPECT_EQ(Time::frameCount(), 5);
  EXPECT_EQ(CountOf("r:frame"), 5);
  EXPECT_EQ(CountOf("r:quit"), 1);              // the end of Run is the end of the application
  // With nullopt there is no frame limit, so only the time limit can end this call.
  EXPECT_EQ(player.Run(std::nullopt, 0.0), 0);  // a time limit already reached: no frame
  EXPECT_EQ(Time::frameCount(), 5);
}

TEST_F(PlayerTest, RunEndsWithTheQuitCodeAfterQuitHooks) {
  Player& player = Player::Instance();
  player.SetTargetFrameRate(0);
  SceneObject* app = SceneObject::Create("AppMain");
  app->AddComponent<QuitAfter>(3, 7);
  app->AddComponent<Recorder>(&journal, "r", FrameHooks::Frame);
  // The limit of 100 only keeps the test finite if the quit fails. Code 7 tells the two endings
  // apart, since a run that reaches its limit returns 0.
  EXPECT_EQ(player.Run(100), 7);
  EXPECT_EQ(Time::frameCount(), 3);  // the first frame's first-active phase precedes its frame hooks
  EXPECT_EQ(CountOf("r:quit"), 1);
  // The quit hook comes last in the journal, so no further frame hook runs once it has been
  // called.
  EXPECT_EQ(journal.back(), "r:quit");
}

TEST_F(PlayerTest, QuitFromAnotherThreadEndsRun) {
  Player& player = Player::Instance();
  player.SetTargetFrameRate(0);
  // Joined before Run starts, so the request is already pending. Run has no limit here and must
  // notice it before its first frame, which is why the frame count stays at 0 and the test ends at
  // all.
  std::thread([&] { player.Quit(2); }).join();
  EXPECT_EQ(player.Run(), 2);
  EXPECT_EQ(Time::frameCount(), 0);
}

// Something a worker finishes, as a transfer or a job does, and the frames the waits on it
// went on in.
struct WorkerResult {
  // Atomic because the worker thread sets it while the main thread polls it.
  std::atomic<bool> done{false};
  bool IsDone() const { return done.load(); }
  // In this and the two fields below, -1 means that the wait has not gone on yet. No frame count
  // can equal it.
  std::atomic<int> objectFrame{-1};
  std::atomic<int> conditionFrame{-1};
  std::atomic<int> actionFrame{-1};
};

// Awaits the worker's result as an object and as a plain condition.
class AwaitsWorker : public Component {
 public:
  explicit AwaitsWorker(std::shared_ptr<WorkerResult> result) : m_result(std::move(result)) {}
  // Both routines start before the job is queued, so they find the result unfinished and really
  // have to wait. The job holds its own shared_ptr, which keeps the result alive even if the
  // component goes first.
  void OnCreate() override {
    StartRoutine(AwaitObject(m_result));
    StartRoutine(AwaitCondition(m_result));
    // Long enough that the first frame's routines have polled before it ends.
    ThreadPool::Instance().Queue([result = m_result] {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      result->done = true;
      // The frame number is read inside the queued action and not on the worker, so it tells in
      // which frame the main thread took the action up.
      MainThreadDispatcher::Enqueue([result] { result->actionFrame = Time::frameCount(); });
    });
  }

 private:
  // Takes the pointer by value because a coroutine copies its parameters into its own frame. A
  // reference could dangle once the routine has suspended and OnCreate has returned.
  static Routine AwaitObject(std::shared_ptr<WorkerResult> result) {
    co_await result;
    result->objectFrame = Time::frameCount();
  }
  static Routine AwaitCondition(std::shared_ptr<WorkerResult> result) {
    const WorkerResult* watched = result.get();  // the routine's parameter keeps it alive
    co_await WaitUntil{[watched] { return watched->IsDone(); }};
    result->conditionFrame = Time::frameCount();
  }
  std::shared_ptr<WorkerResult> m_result;
};

TEST_F(PlayerTest, WorkFinishedBetweenFramesGoesOnBeforeTheNextFrame) {
  Player& player = Player::Instance();
  player.SetTargetFrameRate(4);  // 250 ms between frames; the job ends 60 ms into the first
  auto result = std::make_shared<WorkerResult>();
  SceneObject* host = SceneObject::Create("Host");
  // Added before AwaitsWorker so that the dispatcher is in the scene by the time the worker queues
  // its action.
  host->AddComponent<MainThreadDispatcher>();
  host->AddComponent<AwaitsWorker>(result);
  EXPECT_EQ(player.Run(2), 0);
  // Makes sure the job has left the pool before the results are read and the fixture is torn down.
  ThreadPool::Instance().WaitIdle();
  // The awaited object and the queued action were taken up while the loop slept after frame 1;
  // a plain condition is still checked once per frame.
  EXPECT_EQ(result->objectFrame.load(), 1);
  EXPECT_EQ(result->actionFrame.load(), 1);
  EXPECT_EQ(result->conditionFrame.load(), 2);
}

TEST_F(PlayerTest, StepFrameOffTheMainThreadIsRefused) {
  EXPECT_TRUE(IsMainThread());
  std::thread([] {
    EXPECT_FALSE(IsMainThread());
    // Refused means that no frame is counted and one error is logged. The join below makes both
    // visible to the checks that follow.
    Player::Instance().StepFrame(0.02);
  }).join();
  EXPECT_EQ(Time::frameCount(), 0);
  EXPECT_EQ(log().Count(LogType::Error, "off the main thread"), 1);
}

TEST_F(PlayerTest, ShutdownDestroysEverythingAndSavesSettings) {
  SceneObject* a = SceneObject::Create("A");
  // B hangs below A, so its destroy entry shows that shutdown reaches children as well as roots.
  SceneObject::Create("B", a)->AddComponent<Recorder>(&journal, "b");
  SceneObject::Create("C")->AddComponent<Recorder>(&journal, "c");
  StoredSettings::SetInt("SoundVal", 3);
  Player::Instance().Shutdown();
  EXPECT_TRUE(SceneManager::RootObjects().empty());
  EXPECT_EQ(CountOf("b:destroy"), 1);
  EXPECT_EQ(CountOf("c:destroy"), 1);
  // Resets the settings in memory, so the 3 read next has to come from what Shutdown saved.
  StoredSettings::Reset();
  EXPECT_EQ(StoredSettings::GetInt("SoundVal"), 3);
}

TEST_F(PlayerTest, ResetForTestsRestoresDefaults) {
  // The values set here differ from the defaults checked below. A value equal to its default would
  // pass even if the reset skipped it.
  Screen::SetResolution(1920, 1080);
  Screen::SetSleepTimeout(Screen::NeverSleep);
  Application::SetPlatform(RuntimePlatform::Android);
  Application::SetInternetReachability(NetworkReachability::NotReachable);
  Device::SetModel("Xiaomi Mi 11 Ultra");
  Input::SetKey(KeyCode::Space, true);
  Time::SetTimeScale(3.0);
  Player::Instance().SetTargetFrameRate(30);
  SceneObject::Create("Leftover");
  Step();

  Player::ResetForTests();
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::sleepTimeout(), Screen::SystemSetting);
  EXPECT_EQ(Application::platform(), RuntimePlatform::LinuxPlayer);
  EXPECT_FALSE(Application::isMobilePlatform());
  EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
  EXPECT_EQ(Device::model(), "Headless Player");
  EXPECT_EQ(Time::timeScale(), 1.0);
  EXPECT_EQ(Time::frameCount(), 0);
  EXPECT_EQ(Player::Instance().TargetFrameRate(), 60);
  EXPECT_TRUE(SceneManager::RootObjects().empty());
  EXPECT_EQ(Application::packageDataPath(), "");
  // Keys are sampled at the start of a frame, so a Space press that outlived the reset would show
  // only after a step.
  Player::Instance().StepFrame(0.02);
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
}

TEST_F(PlayerTest, ApplicationFacts) {
  const std::pair<RuntimePlatform, const char*> names[] = {
      {RuntimePlatform::Android, "Android"},
      {RuntimePlatform::IPhonePlayer, "IPhonePlayer"},
      {RuntimePlatform::WindowsPlayer, "WindowsPlayer"},
      {RuntimePlatform::LinuxPlayer, "LinuxPlayer"},
      {RuntimePlatform::OSXPlayer, "OSXPlayer"},
      {RuntimePlatform::WindowsEditor, "WindowsEditor"},
      {RuntimePlatform::OSXEditor, "OSXEditor"},
  };
  // EXPECT_STREQ compares the characters; comparing the const char* values would compare
  // addresses.
  for (const auto& [platform, name] : names) EXPECT_STREQ(Application::PlatformName(platform), name);
  Application::SetPlatform(RuntimePlatform::OSXEditor);
  EXPECT_TRUE(Application::isEditor());
  Application::SetPlatform(RuntimePlatform::IPhonePlayer);
  EXPECT_TRUE(Application::isMobilePlatform());
  EXPECT_EQ(Application::dataPath(), Application::packageDataPath());
  // Pins the number behind the enumerator, so reordering the enum fails here.
  EXPECT_EQ(static_cast<int>(NetworkReachability::ReachableViaCarrierDataNetwork), 1);
}

TEST_F(PlayerTest, DeviceIdIsStablePerWritableDirectory) {
  const std::string id = Device::uniqueIdentifier();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(Device::uniqueIdentifier(), id);
  // Forgets the identifier held in memory. Getting the same one again shows that it was kept in
  // the writable directory.
  Device::Reset();  // as a new process would
  EXPECT_EQ(Device::uniqueIdentifier(), id);
  // No Reset in between: changing the directory is enough to get another identifier.
  Application::SetWritableDataPath((dir() / "elsewhere").string());
  EXPECT_NE(Device::uniqueIdentifier(), id);
}

}  // namespace
