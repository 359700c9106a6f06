// The state-machine animator: states from template fields, play by name and layer, normalised
// time with speed, moving on to the next state, enter/exit listeners, behaviours and events.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_object.h"
#include "engine/test_support.h"

namespace {

using engine::Animator;
using engine::AnimatorStateInfo;
using engine::SceneObject;

// Builds a fish whose Animator is described by the JSON template below, drives it with Play and
// fixed Step calls, and checks the state it reports. MakeFish parses and instantiates the template
// afresh for each caller, so a test or a case starts in the default state. AnimatorStateInfo is a
// snapshot, so the tests ask the animator again after each change. Event times are fractions of
// the state's length: Swim's event at 0.5 falls 1 s into its 2 s pass, and Hit's event at 1 falls
// at its end, before the move to Idle.
constexpr const char* kFish = R"({"name": "fish", "components": [{"type": "Animator", "fields": {
    "defaultState": "Idle",
    "states": [
      {"name": "Swim", "length": 2, "loop": true,
       "events": [{"time": 0.5, "function": "Half", "string": "swim"}]},
      {"name": "Idle", "length": 1, "loop": true, "clip": "fish_idle"},
      {"name": "Hit", "length": 0.5, "next": "Idle",
       "events": [{"time": 1, "function": "OnAnimationEnd", "string": "Hit"}]},
      {"name": "Die", "length": 1, "clip": null}]}}]})";

class AnimatorTest : public enginetest::EngineTest {
 protected:
  // A template that does not parse is recorded as a failure but does not stop here, because a
  // fatal ASSERT cannot be used in a function that returns a value. The animator returned belongs
  // to the fish, not to the caller.
  Animator* MakeFish() {
    auto templ = engine::TemplateObject::Parse(kFish);
    EXPECT_TRUE(templ.has_value());
    SceneObject* fish = templ->Instantiate();
    return fish->GetComponent<Animator>();
  }
};

// Records the state it saw when added: a component created after the animator.
class FirstStateProbe : public engine::Component {
 public:
  // Runs inside AddComponent, so `seen` is already filled when that call returns, before any frame
  // has run.
  void OnCreate() override { seen = sceneObject()->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0); }
  AnimatorStateInfo seen;
};

// No Step is taken here: the default state has to be current as soon as the template is
// instantiated. Idle stands second in the list, so it is the "defaultState" field that picks it
// and not the order of the states.
TEST_F(AnimatorTest, StartsInTheDefaultStateKnownAtCreation) {
  Animator* a = MakeFish();
  ASSERT_NE(a, nullptr);
  auto* probe = a->sceneObject()->AddComponent<FirstStateProbe>();
  EXPECT_TRUE(probe->seen.IsName("Idle"));
  // A state answers to its bare name and to its path, the layer's name and the state's joined by a
  // dot.
  EXPECT_TRUE(probe->seen.IsName("Base Layer.Idle"));
  EXPECT_FALSE(probe->seen.IsName("Swim"));
  a->Play("Swim");
  EXPECT_TRUE(probe->seen.IsName("Idle"));  // a copy: what was current then
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Swim"));
  // The hash is taken over the whole path with its layer, so a hash of the bare "Swim" is not what
  // this field holds.
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).fullPathHash, Animator::StringToHash("Base Layer.Swim"));
}

// Normalised time is played seconds times the animator's speed, divided by the state's length.
// Swim at speed 2 for 5 frames gives 0.5 s * 2 / 2 s = 0.5. The value is not wrapped at 1: looping
// Idle reads 1.5 after 1.5 s, so the whole part counts finished passes.
TEST_F(AnimatorTest, NormalisedTimeAdvancesWithFramesAndSpeeds) {
  struct Case {
    std::string state;
    float animatorSpeed;
    int frames;  // of 0.1 s
    float normalized;
  };
  const Case cases[] = {
      {"Swim", 1.0f, 5, 0.25f},  // 0.5 s of a 2 s state
      {"Swim", 2.0f, 5, 0.5f},
      {"Idle", 1.0f, 15, 1.5f},  // loops keep counting
      {"Die", 1.0f, 15, 1.5f},   // holds at its end, the time grows on
  };
  for (const Case& c : cases) {
    // Each case gets a reset player and a new fish, so nothing played in the case before adds to
    // its time.
    engine::Player::ResetForTests();
    Animator* a = MakeFish();
    a->SetSpeed(c.animatorSpeed);
    // The explicit start time of 0 makes the expected value depend on the steps alone, also for
    // Idle, which is current already and would otherwise just go on.
    a->Play(c.state, 0, 0.0f);
    Step(c.frames, 0.1);
    const AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName(c.state)) << c.state;
    EXPECT_NEAR(info.normalizedTime, c.normalized, 1e-4) << c.state << " x" << c.animatorSpeed;
  }
}

// Two frames give 0.2 s of a 2 s state, or 0.1. Had the five disabled frames counted, the result
// would be 0.7 s / 2 s = 0.35.
TEST_F(AnimatorTest, DisabledAnimatorHoldsItsTime) {
  Animator* a = MakeFish();
  a->Play("Swim", 0, 0.0f);
  Step(2, 0.1);
  a->SetEnabled(false);
  Step(5, 0.1);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1f, 1e-4);
}

TEST_F(AnimatorTest, PlayWithoutTimeGoesOnInTheCurrentStateAndRestartsWithATime) {
  Animator* a = MakeFish();
  a->Play("Swim", 0, 0.0f);
  Step(4, 0.1);
  // Swim is current already, so a Play without a time leaves it at 0.4 s / 2 s = 0.2 instead of
  // starting it over. Callers may therefore repeat the call without a jump.
  a->Play("Swim");
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-4);
  // A time given to Play is normalised and applies even to the current state: 0.75 means 1.5 s
  // into Swim.
  a->Play("Swim", 0, 0.75f);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f, 1e-4);
  // An unknown name is no error for the caller: the current state stays and one warning is logged.
  a->Play("Nowhere");
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Swim"));
  EXPECT_EQ(log().Count(engine::LogType::Warning, "no state 'Nowhere'"), 1);
}

// The journal pins the order of the callbacks across two changes of state, one asked for by Play
// and one made by "next". An event at the very end of a state comes before that state's exit, and
// the exit comes before the next state's enter.
TEST_F(AnimatorTest, StateWithNextMovesOnAndRaisesExitEnterAndEvents) {
  Animator* a = MakeFish();
  std::vector<std::string> journal;
  // The listeners are added after the fish was made, so the journal starts with the change that
  // Play causes.
  a->onStateEnter.Add([&](const AnimatorStateInfo& s, int) { journal.push_back("enter " + s.name); });
  a->onStateExit.Add([&](const AnimatorStateInfo& s, int) { journal.push_back("exit " + s.name); });
  a->onAnimationEvent.Add([&](const engine::AnimationEvent& e) {
    journal.push_back("event " + e.functionName + "(" + e.stringParameter + ") in " + e.stateName);
  });
  a->Play("Hit");
  Step(6, 0.1);  // 0.5 s of Hit, then 0.1 s of Idle
  const std::vector<std::string> expected = {"exit Idle", "enter Hit", "event OnAnimationEnd(Hit) in Hit", "exit Hit",
                                             "enter Idle"};
  EXPECT_EQ(journal, expected);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  // The time left over after Hit's end is carried into Idle: 0.6 s - 0.5 s = 0.1 s, which is 0.1
  // of its 1 s length.
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1f, 1e-3);
}

TEST_F(AnimatorTest, EventsOfLoopingStatesFireOncePerLoop) {
  Animator* a = MakeFish();
  a->Play("Swim", 0, 0.0f);
  int halves = 0;
  a->onAnimationEvent.Add([&](const engine::AnimationEvent&) { ++halves; });
  // One long frame spans several loops, so the animator has to raise an event for each mark it
  // passes within a single update. The next mark would be at 5 s, beyond the 4.5 s played.
  Step(1, 4.5);  // 2.25 loops: the half mark passed at 1 s, 3 s
  EXPECT_EQ(halves, 2);
}

// Counts the enters and exits it hears. The state in the template names it, and the animator makes
// the instance that GetBehaviour returns.
class ExitCounter : public engine::StateMachineBehaviour {
 public:
  void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override { ++enters; }
  void OnStateExit(Animator&, const AnimatorStateInfo&, int) override { ++exits; }
  int enters = 0;
  int exits = 0;
};

TEST_F(AnimatorTest, BehavioursHearOnlyTheirStateAndComeFromTemplates) {
  // Must come before Instantiate, which looks up the names in "behaviours" and throws for one that
  // is not registered.
  Animator::RegisterBehaviour<ExitCounter>("ExitCounter");
  auto templ = engine::TemplateObject::Parse(R"({"name": "window", "components": [{"type": "Animator", "fields": {
      "layers": [{"name": "Base Layer", "states": [
        {"name": "Closed", "loop": true},
        {"name": "OpenAnimation", "length": 0.3, "next": "Closed", "behaviours": ["ExitCounter"]}]}]}}]})");
  ASSERT_TRUE(templ.has_value());
  Animator* a = templ->Instantiate()->GetComponent<Animator>();
  auto* counter = a->GetBehaviour<ExitCounter>();
  ASSERT_NE(counter, nullptr);
  a->Play("OpenAnimation");
  // Play tells the behaviour at once, without waiting for a frame.
  EXPECT_EQ(counter->enters, 1);
  // 0.2 s is short of the state's 0.3 s, so no exit yet. The next two frames bring 0.4 s, past the
  // end, and "next" moves on to Closed.
  Step(2, 0.1);
  EXPECT_EQ(counter->exits, 0);
  Step(2, 0.1);
  EXPECT_EQ(counter->exits, 1);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Closed"));
  EXPECT_EQ(a->AddBehaviour<ExitCounter>("Nowhere"), nullptr);
}

TEST_F(AnimatorTest, ClipInfoNamesTheClipOrNothing) {
  Animator* a = MakeFish();
  auto clips = a->GetCurrentAnimatorClipInfo(0);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].clipName, "fish_idle");
  // A state whose clip is null still gives one entry, unlike a layer that does not exist, which
  // gives an empty list.
  a->Play("Die");
  clips = a->GetCurrentAnimatorClipInfo(0);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].clipName, "");
  EXPECT_TRUE(a->GetCurrentAnimatorClipInfo(3).empty());
}

// The three templates have a state without a name, a default state that is not in the list, and a
// behaviour that nobody registered. Parse accepts each of them: the fields are judged when the
// component is made, so the error comes from Instantiate.
TEST_F(AnimatorTest, BadTemplateFieldsRejectTheComponent) {
  const char* bad[] = {
      R"({"name": "x", "components": [{"type": "Animator", "fields": {"states": [{"length": 1}]}}]})",
      R"({"name": "x", "components": [{"type": "Animator", "fields": {"defaultState": "Z", "states": [{"name": "A"}]}}]})",
      R"({"name": "x", "components": [{"type": "Animator", "fields": {"states": [{"name": "A", "behaviours": ["Unknown"]}]}}]})",
  };
  for (const char* json : bad) {
    engine::Player::ResetForTests();
    auto templ = engine::TemplateObject::Parse(json);
    ASSERT_TRUE(templ.has_value()) << json;
    EXPECT_THROW(templ->Instantiate(), std::exception) << json;
  }
}

}  // namespace
