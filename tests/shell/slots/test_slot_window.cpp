// Slot windows: the animator window's open/close states and their callbacks, and the skeletal
// window's phases with their particles and completion reports.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "engine/scene/scene_object.h"
#include "shell/shell_fixture.h"
#include "slots/slot_window.h"

using namespace Slots;
using engine::Animator;

namespace {

// Plays slot windows frame by frame and checks their flags, particles and callbacks. This fixture
// drives an animator window, whose open and close states carry behaviours that report back to it,
// while the second fixture drives a skeletal window that follows the completions of its animation
// state. In both, the callbacks append to a shared list of calls, so a test can compare the whole
// history and its order at any point. Time passes only through stepped frames, at 30 a second.
class SlotWindowTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ZvFramework::AppConst::Environment = "DEV";
    // The capture has to exist before a window plays anything, because a test later searches it
    // for the message of a refused animation.
    log.emplace();
    object = engine::SceneObject::Create("window");
    animator = object->AddComponent<Animator>();
    // Idle is where the other three states lead once they have run out. Its length of 1 s differs
    // from the 0.5 s of opening, which lets a test tell the two apart by length alone.
    animator->AddState({"Idle", "", 1.0f, true, 1.0f, "", {}});
    animator->AddState({"OpenAnimation", "", 0.5f, false, 1.0f, "Idle", {}});
    animator->AddState({"CloseAnimation", "", 0.5f, false, 1.0f, "Idle", {}});
    animator->AddState({"Shake", "", 0.2f, false, 1.0f, "Idle", {}});
    animator->AddBehaviour<SlotWindowOpenStateMachineBehavior>("OpenAnimation");
    animator->AddBehaviour<SlotWindowCloseStateMachineBehavior>("CloseAnimation");
    window = object->AddComponent<SlotWindowAnimator>();
    window->OnOpenAnimationCompleted = [this] { calls.push_back("opened"); };
    window->OnCloseAnimationCompleted = [this] { calls.push_back("closed"); };
  }
  std::string Current() const { return animator->GetCurrentAnimatorStateInfo(0).name; }
  // Runs `seconds` of frames (at 1/30 s).
  void Run(double seconds) { StepFrames(static_cast<int>(seconds * 30 + 0.5)); }

  std::optional<zvtest::LogCapture> log;
  engine::SceneObject* object = nullptr;
  Animator* animator = nullptr;
  SlotWindowAnimator* window = nullptr;
  std::vector<std::string> calls;
};

// Walks one window through a chain of actions. A step starts from the state its predecessor left,
// so inserting or moving one changes what the later ones must expect.
TEST_F(SlotWindowTest, StateTransitionsAndTheirCallbacks) {
  EXPECT_FALSE(window->IsPlaying());  // disabled from creation
  struct Step {
    const char* action;  // "open", "close", "shake", "run", "stop", "stopquiet", "disable", "enable"
    bool opening, closing, playing;
    std::vector<std::string> calls;
  };
  // The calls column holds the whole history so far, not just what the step added. The third
  // "opened" depends on the disable and enable steps before it: the open callback fires once per
  // enabling, so without them Stop would have nothing left to report.
  const Step steps[] = {
      {"open", true, false, true, {}},
      {"shake", true, false, true, {}},  // refused during the opening
      {"run", false, false, false, {"opened"}},
      {"close", false, true, true, {"opened"}},
      {"run", false, false, false, {"opened", "closed"}},
      {"shake", false, false, true, {"opened", "closed"}},
      {"close", false, true, true, {"opened", "closed"}},
      {"disable", false, false, false, {"opened", "closed"}},  // no close callback
      {"enable", false, false, false, {"opened", "closed"}},
      {"shake", false, false, true, {"opened", "closed"}},
      {"open", true, false, true, {"opened", "closed"}},
      {"stop", false, false, false, {"opened", "closed", "opened"}},  // Stop completes the opening
      {"close", false, true, true, {"opened", "closed", "opened"}},
      {"stopquiet", false, false, false, {"opened", "closed", "opened"}},
  };
  for (const Step& s : steps) {
    const std::string a = s.action;
    if (a == "open") window->Play(SlotWindowAnimator::OpenAnimationName);
    if (a == "close") window->Play(SlotWindowAnimator::CloseAnimationName);
    if (a == "shake") window->Play("Shake");
    // 0.6 s is 18 frames, enough to finish the 0.5 s opening or closing and return to Idle.
    if (a == "run") Run(0.6);
    if (a == "stop") window->Stop();
    // With true, Stop ends the closing without a report, so the history stays at three entries.
    if (a == "stopquiet") window->Stop(true);
    if (a == "disable") window->SetEnabled(false);
    if (a == "enable") window->SetEnabled(true);
    // The steps share the assertions below, so the trace is what tells which action failed and in
    // which animator state.
    SCOPED_TRACE(std::string("after ") + a + ", state " + Current());
    EXPECT_EQ(window->isOpening, s.opening);
    EXPECT_EQ(window->isClosing, s.closing);
    EXPECT_EQ(window->IsPlaying(), s.playing);
    EXPECT_EQ(calls, s.calls);
  }
  EXPECT_TRUE(log->Contains("Trying to play [Shake] during open/close animation."));
}

TEST_F(SlotWindowTest, TheOpenCallbackFiresOncePerEnabling) {
  window->Play(SlotWindowAnimator::OpenAnimationName);
  Run(0.6);
  EXPECT_TRUE(window->isOpenCallBackCompleted);
  // The second opening plays to its end like the first, but the completed flag is still set, so
  // the history keeps its single entry.
  window->Play(SlotWindowAnimator::OpenAnimationName);
  Run(0.6);
  EXPECT_EQ(calls, std::vector<std::string>{"opened"});
  EXPECT_FLOAT_EQ(window->GetCurrAnimatorStateLength(0), 1.0f);  // back in Idle
  // Switching the window off and on clears the flag, and the next opening reports again.
  window->SetEnabled(false);
  window->SetEnabled(true);
  EXPECT_FALSE(window->isOpenCallBackCompleted);
  window->Play(SlotWindowAnimator::OpenAnimationName);
  Run(0.6);
  EXPECT_EQ(calls, (std::vector<std::string>{"opened", "opened"}));
}

TEST_F(SlotWindowTest, AWindowWithoutAnimatorOrBehavioursDoesNotCrash) {
  // This object has no Animator, so playing, stopping and asking for a state length must all cope
  // with its absence; the length then reads 0.
  auto* bare = engine::SceneObject::Create("bare")->AddComponent<SlotWindowAnimator>();
  bare->Play(SlotWindowAnimator::OpenAnimationName);
  EXPECT_FALSE(bare->IsPlaying());
  bare->Stop();
  EXPECT_FLOAT_EQ(bare->GetCurrAnimatorStateLength(0), 0.0f);
  // DestroyImmediate removes the window at once, while its animator and the behaviours on the
  // states live on.
  engine::Object::DestroyImmediate(window);  // the behaviours forget the destroyed window
  animator->SetEnabled(true);
  // The animator is played directly because the window is gone. The run passes through the whole
  // opening state, so its behaviour is exercised with no window to report to.
  animator->Play("OpenAnimation", 0, 0.0f);
  Run(0.6);
  EXPECT_TRUE(calls.empty());
}

// Sets up a skeletal window with one particle object for each phase. The graphic gets its skeleton
// data here but is not initialised, so a test can choose whether its animation state exists before
// the window or arrives later.
class SlotSkelWindowTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    object = engine::SceneObject::Create("bigwin");
    // The order matters: MakeWindow assigns the lists by index, and Shown prints one digit per
    // object in this order, so "010" means that only the idle particles are active.
    for (const char* n : {"openFx", "idleFx", "closeFx"}) fx.push_back(engine::SceneObject::Create(n, object));
    graphic = object->AddComponent<engine::SkeletonGraphic>();
    auto data = std::make_shared<engine::SkeletonData>();
    data->AddAnimation("open", 0.5f);
    data->AddAnimation("idle", 1.0f);
    data->AddAnimation("close", 0.3f);
    graphic->SetSkeletonData(data);
  }
  // Enabled once its fields are set, as a window from a template is.
  SlotWindowSkelAnim* MakeWindow() {
    object->SetActive(false);
    auto* w = object->AddComponent<SlotWindowSkelAnim>();
    w->openParticleList = {fx[0]};
    w->idleParticleList = {fx[1]};
    w->closeParticleList = {fx[2]};
    w->OnOpenAnimationCompleted = [this] { calls.push_back("opened"); };
    w->OnCloseAnimationCompleted = [this] { calls.push_back("closed"); };
    w->OnSkelAnimAnimationComplete = [this](const std::string& n) { calls.push_back("complete " + n); };
    object->SetActive(true);
    return w;
  }
  std::string Shown() const {
    std::string s;
    for (auto* o : fx) s += o->activeSelf() ? "1" : "0";
    return s;
  }

  engine::SceneObject* object = nullptr;
  std::vector<engine::SceneObject*> fx;
  engine::SkeletonGraphic* graphic = nullptr;
  std::vector<std::string> calls;
};

TEST_F(SlotSkelWindowTest, OpenIdleAndCloseWithTheirParticles) {
  // Initialising the graphic first gives it an animation state by the time the window is
  // activated, so the window is ready without a frame passing.
  ASSERT_TRUE(graphic->Initialize());
  SlotWindowSkelAnim* w = MakeWindow();
  w->playIdleAnimation = true;
  w->needCloseOpen = true;
  w->needCloseIdle = true;
  ASSERT_TRUE(w->initialized());
  EXPECT_EQ(Shown(), "000");  // initialising hides every list
  w->Play(SlotWindowSkelAnim::OpenAnimationName);
  EXPECT_EQ(Shown(), "100");
  EXPECT_EQ(graphic->skeleton().pose(), "open@0.000");  // the first pose shows at once
  StepFrames(18);                                       // 0.6 s
  // The opening lasts 0.5 s and has ended by now. The phase callback comes before the report that
  // carries the animation name.
  EXPECT_EQ(calls, (std::vector<std::string>{"opened", "complete open"}));
  // The particles change over when the opening ends, although the track still holds "open" until
  // the queued idle takes its turn.
  EXPECT_EQ(Shown(), "010");
  EXPECT_EQ(graphic->animationState()->GetCurrent(0)->animationName, "open");
  StepFrames(15);  // 1.1 s: idle queued with a delay of 1 s
  EXPECT_EQ(graphic->animationState()->GetCurrent(0)->animationName, "idle");
  w->Play(SlotWindowSkelAnim::CloseAnimationName);
  EXPECT_EQ(Shown(), "001");
  // 12 frames are 0.4 s, past the 0.3 s of the close animation.
  StepFrames(12);
  EXPECT_EQ(calls, (std::vector<std::string>{"opened", "complete open", "closed", "complete close"}));
  w->Play("idle", true);
  EXPECT_EQ(graphic->skeleton().pose(), "idle@0.000");
  // Stop empties the track and also puts the skeleton back into its setup pose, so no frame of
  // idle stays on screen.
  w->Stop();
  EXPECT_EQ(graphic->animationState()->GetCurrent(0), nullptr);
  EXPECT_EQ(graphic->skeleton().pose(), "setup");
}

TEST_F(SlotSkelWindowTest, ALateAnimationStateIsPickedUpAfterOneFixedStepOnly) {
  SlotWindowSkelAnim* w = MakeWindow();  // the graphic has no state yet
  EXPECT_FALSE(w->initialized());
  graphic->Initialize();
  StepFrames(1);
  EXPECT_TRUE(w->initialized());

  auto* other = engine::SceneObject::Create("late")->AddComponent<engine::SkeletonGraphic>();
  auto* never = other->sceneObject()->AddComponent<SlotWindowSkelAnim>();
  // These frames use up the window's one delayed look for an animation state, so the state created
  // below comes too late for it.
  StepFrames(2);
  other->SetSkeletonData(graphic->skeletonData());
  other->Initialize();
  StepFrames(2);
  EXPECT_FALSE(never->initialized());  // no second try
  never->Play(SlotWindowSkelAnim::OpenAnimationName);
  never->PlayCloseAnimation();
  StepFrames(12);  // the state plays, but nobody follows its completions
  EXPECT_TRUE(calls.empty());

  // This window did pick up its state and has its callbacks set, so the empty list after a full
  // opening shows that disabling cut the subscription.
  w->SetEnabled(false);  // unsubscribes
  w->Play(SlotWindowSkelAnim::OpenAnimationName);
  StepFrames(18);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
