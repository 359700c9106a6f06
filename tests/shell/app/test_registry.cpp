// The manager registry, its command controller and the timer service.

#include <gtest/gtest.h>

#include "app/game_manager.h"
#include "core/facade.h"
#include "core/manager_name.h"
#include "core/timer_manager.h"
#include "engine/scene/scene_object.h"
#include "localization/localization_manager.h"
#include "luahost/lua_manager.h"
#include "luahost/object_pool_manager.h"
#include "luahost/resource_manager.h"
#include "net/network_manager.h"
#include "shell/shell_fixture.h"
#include "sound/sound_manager.h"

using namespace ZvFramework;

namespace {

// Exercises the manager registry, the message controller and the timer service against a live
// scene. Managers are components attached to the scene object named "GameManager", so that object
// has to exist before the facade can register one; start-up is a command that runs once and
// registers all eight. Messages without a command go to the views registered for their name. The
// timer tests use a manager on an object of their own, first by calling Run directly and then by
// stepping frames.
class RegistryTest : public zvtest::ShellTest {};

TEST_F(RegistryTest, StartUpRegistersTheEightManagersOnceInOrder) {
  engine::SceneObject* host = engine::SceneObject::Create("GameManager");
  AppFacade::Instance().StartUp();

  auto& facade = AppFacade::Instance();
  EXPECT_NE(facade.GetManager<LuaManager>(ManagerName::Lua), nullptr);
  EXPECT_NE(facade.GetManager<SoundManager>(ManagerName::Sound), nullptr);
  EXPECT_NE(facade.GetManager<TimerManager>(ManagerName::Timer), nullptr);
  EXPECT_NE(facade.GetManager<NetworkManager>(ManagerName::Network), nullptr);
  EXPECT_NE(facade.GetManager<GameManager>(ManagerName::Game), nullptr);
  EXPECT_NE(facade.GetManager<ObjectPoolManager>(ManagerName::ObjectPool), nullptr);
  EXPECT_NE(facade.GetManager<ResourceManager>(ManagerName::Resource), nullptr);
  EXPECT_NE(facade.GetManager<LocalizationManager>(ManagerName::Localization), nullptr);
  EXPECT_EQ(facade.GetManager<TimerManager>("TimerManager"), nullptr);  // the key is "TimeManager"
  EXPECT_EQ(facade.GetManagerComponent(ManagerName::Thread), nullptr);  // a static class, never registered

  // The lookups above do not show the order of registration; the component list does, since it is
  // checked position by position. The size is asserted first so that no index runs past its end.
  const auto components = host->GetComponents<engine::Component>();
  ASSERT_EQ(components.size(), 8u);
  EXPECT_NE(dynamic_cast<LuaManager*>(components[0]), nullptr);
  EXPECT_NE(dynamic_cast<SoundManager*>(components[1]), nullptr);
  EXPECT_NE(dynamic_cast<TimerManager*>(components[2]), nullptr);
  EXPECT_NE(dynamic_cast<NetworkManager*>(components[3]), nullptr);
  EXPECT_NE(dynamic_cast<GameManager*>(components[4]), nullptr);
  EXPECT_NE(dynamic_cast<ObjectPoolManager*>(components[5]), nullptr);
  EXPECT_NE(dynamic_cast<ResourceManager*>(components[6]), nullptr);
  EXPECT_NE(dynamic_cast<LocalizationManager*>(components[7]), nullptr);

  // The command is gone after its first run: a second start-up adds nothing.
  EXPECT_FALSE(facade.HasCommand(NotiConst::START_UP));
  facade.StartUp();
  EXPECT_EQ(host->GetComponents<engine::Component>().size(), 8u);
}

TEST_F(RegistryTest, AddManagerReturnsTheRegisteredOne) {
  engine::SceneObject* host = engine::SceneObject::Create("GameManager");
  auto& facade = AppFacade::Instance();
  auto* first = facade.AddManager<TimerManager>(ManagerName::Timer);
  // A second call under the same name gives back the manager already registered and adds no second
  // component to the host.
  auto* second = facade.AddManager<TimerManager>(ManagerName::Timer);
  EXPECT_EQ(first, second);
  EXPECT_EQ(host->GetComponents<TimerManager>().size(), 1u);
  facade.RemoveManager(ManagerName::Timer);
  EXPECT_EQ(facade.GetManager<TimerManager>(ManagerName::Timer), nullptr);
}

// No "GameManager" object is created here, so there is nothing to attach to: the call returns null
// and logs the reason instead of creating a host.
TEST_F(RegistryTest, WithoutTheHostObjectNothingIsRegistered) {
  zvtest::LogCapture log;
  EXPECT_EQ(AppFacade::Instance().AddManager<TimerManager>(ManagerName::Timer), nullptr);
  EXPECT_TRUE(log.Contains("no scene object \"GameManager\""));
}

TEST_F(RegistryTest, CachedAccessorsFindManagersRegisteredLater) {
  engine::SceneObject* host = engine::SceneObject::Create("GameManager");
  auto* view = host->AddComponent<View>();
  // This early lookup matters: if the accessor cached its null result, the timer added next would
  // never be found.
  EXPECT_EQ(view->timerManager(), nullptr);
  auto* timer = AppFacade::Instance().AddManager<TimerManager>(ManagerName::Timer);
  EXPECT_EQ(view->timerManager(), timer);
}

// Keeps the names of received messages in order of arrival, so both missing and surplus deliveries
// show up.
struct RecordingView : IView {
  std::vector<std::string> seen;
  void OnMessage(const IMessage& message) override { seen.push_back(message.Name()); }
};

// Of the three messages only the first counts: the second has a name the view did not register
// for, and the third is sent after its removal.
TEST_F(RegistryTest, MessagesWithoutACommandReachRegisteredViews) {
  RecordingView view;
  Controller::Instance().RegisterViewCommand(&view, {"UpdateMessage"});
  Controller::Instance().ExecuteCommand(Message("UpdateMessage"));
  Controller::Instance().ExecuteCommand(Message("DispatchMessage"));
  // The controller is a shared instance that was given a pointer to a local object, so the view
  // must be removed before the test ends.
  Controller::Instance().RemoveViewCommand(&view, {"UpdateMessage"});
  Controller::Instance().ExecuteCommand(Message("UpdateMessage"));
  EXPECT_EQ(view.seen, (std::vector<std::string>{"UpdateMessage"}));
}

struct Counter : ITimerBehaviour {
  int calls = 0;
  void TimerUpdate() override { ++calls; }
};

class TimerTest : public zvtest::ShellTest {
 protected:
  TimerManager* timer() {
    // Created on first use and then shared by the whole test; the scene owns the component, so the
    // fixture does not delete it.
    if (!m_timer) m_timer = engine::SceneObject::Create("timers")->AddComponent<TimerManager>();
    return m_timer;
  }
  TimerManager* m_timer = nullptr;
};

// Run is called directly, so no frame time is involved. Adding the first entry twice must not make
// it run twice. The stopped entry is skipped but stays listed, while the removed one is dropped
// during Run, which leaves two.
TEST_F(TimerTest, RunSkipsStoppedEntriesAndDropsDeletedOnes) {
  Counter a, b, c;
  auto ia = std::make_shared<TimerInfo>("a", &a);
  auto ib = std::make_shared<TimerInfo>("b", &b);
  auto ic = std::make_shared<TimerInfo>("c", &c);
  timer()->AddTimerEvent(ia);
  timer()->AddTimerEvent(ib);
  timer()->AddTimerEvent(ic);
  timer()->AddTimerEvent(ia);  // already listed
  timer()->StopTimerEvent(ib);
  timer()->RemoveTimerEvent(ic);
  timer()->Run();
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 0);
  EXPECT_EQ(c.calls, 0);
  // The entry counts its own runs, in step with the calls its target receives.
  EXPECT_EQ(ia->tick, 1);
  ASSERT_EQ(timer()->Objects().size(), 2u);

  // Resuming clears only the removal mark: a stopped timer stays stopped.
  timer()->ResumeTimerEvent(ib);
  timer()->Run();
  EXPECT_EQ(b.calls, 0);
  EXPECT_EQ(a.calls, 2);
}

TEST_F(TimerTest, RunsAtOnceThenEveryIntervalFromFirstActivation) {
  Counter a;
  timer()->AddTimerEvent(std::make_shared<TimerInfo>("a", &a));
  StepFrames(1);  // first-active: StartTimer(1) runs at once
  EXPECT_EQ(a.calls, 1);
  EXPECT_FLOAT_EQ(timer()->Interval(), 1.0f);
  // The first run is followed by 29 frames without a call and then by 2 in which the second must
  // come, so it may fall on frame 31 or 32.
  StepFrames(29);
  EXPECT_EQ(a.calls, 1);
  StepFrames(2);
  EXPECT_EQ(a.calls, 2);
  timer()->StopTimer();
  // Long enough for at least two more runs if the timer were still going.
  StepFrames(90);
  EXPECT_EQ(a.calls, 2);
}

}  // namespace
