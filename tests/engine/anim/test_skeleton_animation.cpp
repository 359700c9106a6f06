// The skeletal animation stand-in: set and queue with delays, completion events (also from
// listeners that queue more), setup pose, time scale and unknown animations.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/skeleton_animation.h"
#include "engine/scene/scene_object.h"
#include "engine/test_support.h"

namespace {

using engine::AnimationState;
using engine::TrackEntry;

// Plays short animations on a track by hand-fed time and checks which entry is current, how far it
// is and which events were raised. Data() supplies animations of known length, from which the
// expected times are worked out. The fixture's own AnimationState is driven directly by Update,
// while the last test goes through SkeletonGraphic, whose state advances with engine frames.
// Follow must be called before the first SetAnimation for the journal to hold the start of that
// entry.
std::shared_ptr<engine::SkeletonData> Data() {
  auto data = std::make_shared<engine::SkeletonData>();
  data->AddAnimation("open", 0.5f);
  data->AddAnimation("idle", 1.0f);
  data->AddAnimation("close", 0.25f);
  return data;
}

// Holds one state on track 0 and a journal of its events. The listeners of Follow capture the
// fixture, which owns both the state and the journal, so they stay valid as long as the state can
// call them.
class SkeletonAnimationTest : public enginetest::EngineTest {
 protected:
  AnimationState state{Data()};
  std::vector<std::string> events;
  void Follow() {
    state.Start.Add([this](TrackEntry& e) { events.push_back("start " + e.animationName); });
    state.Complete.Add([this](TrackEntry& e) { events.push_back("complete " + e.animationName); });
  }
};

// A positive delay counts from the start of the entry before. Zero means at that entry's end, and
// a negative delay counts back from the end: "open" lasts 0.5 s, so -0.2 starts "idle" at 0.5 -
// 0.2 = 0.3 s.
TEST_F(SkeletonAnimationTest, QueuedEntriesStartAfterTheirDelayOrAtTheEnd) {
  struct Case {
    const char* name;
    float delay;
    float startsAt;  // track time of "open" at which "idle" starts
  };
  const Case cases[] = {{"delay after the start", 0.3f, 0.3f},
                        {"delay past the end", 1.0f, 1.0f},
                        {"at the end", 0.0f, 0.5f},
                        {"before the end", -0.2f, 0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one state, so the tracks are emptied or the last "idle" would still be
    // playing.
    state.ClearTracks();
    state.SetAnimation(0, "open", false);
    state.AddAnimation(0, "idle", true, c.delay);
    EXPECT_EQ(state.QueuedCount(0), 1);
    // The two updates stand 0.01 s before and 0.01 s after the expected start. The new entry takes
    // over the overshoot, so its track time is 0.01 and not 0.
    state.Update(c.startsAt - 0.01f);
    EXPECT_EQ(state.GetCurrent(0)->animationName, "open");
    state.Update(0.02f);
    EXPECT_EQ(state.GetCurrent(0)->animationName, "idle");
    EXPECT_NEAR(state.GetCurrent(0)->trackTime, 0.01f, 1e-4);
  }
}

TEST_F(SkeletonAnimationTest, CompletionsFireOncePerPassAndListenersMayQueue) {
  // Follow comes before the listener that queues, so both see the completion of "open", one to
  // write it down and one to add "idle".
  Follow();
  state.SetAnimation(0, "open", false);
  state.Complete.Add([this](TrackEntry& e) {
    // Queues from inside the completion callback. The delay of 1.0 counts from the start of
    // "open", not from this moment at 0.6 s, so "idle" starts at 1.0 s.
    if (e.animationName == "open") state.AddAnimation(0, "idle", true, 1.0f);
  });
  state.Update(0.6f);  // open completes once
  state.Update(0.3f);  // holds its end
  EXPECT_EQ(state.GetCurrent(0)->animationName, "open");
  state.Update(0.2f);  // 1.1 s: idle started at 1.0
  EXPECT_EQ(state.GetCurrent(0)->animationName, "idle");
  // "idle" already stands at 0.1 s, so 2 s more take it to 2.1 s, past the ends at 1 s and 2 s:
  // two completions from one update.
  state.Update(2.0f);  // idle loops twice more
  EXPECT_EQ(events,
            (std::vector<std::string>{"start open", "complete open", "start idle", "complete idle", "complete idle"}));
}

// Frame time is multiplied by both scales, the component's 2.0 and the state's 0.5. They cancel
// out here: 10 * 0.02 s * 2.0 * 0.5 = 0.2 s.
TEST_F(SkeletonAnimationTest, TheComponentAppliesScaledTimeAndResetsToTheSetupPose) {
  engine::SceneObject* o = engine::SceneObject::Create("window");
  auto* g = o->AddComponent<engine::SkeletonGraphic>();
  EXPECT_EQ(g->animationState(), nullptr);  // no skeleton data yet
  // Without skeleton data Initialize reports false and can be called again once the data is set.
  EXPECT_FALSE(g->Initialize());
  g->SetSkeletonData(Data());
  ASSERT_TRUE(g->Initialize());
  g->timeScale = 2.0f;
  g->animationState()->TimeScale = 0.5f;
  g->animationState()->SetAnimation(0, "idle", true);
  Step(10, 0.02);  // 0.2 s of state time
  EXPECT_NEAR(g->animationState()->GetCurrent(0)->trackTime, 0.2f, 1e-4);
  // The component's frame also poses the skeleton, from the animation and its track time.
  // SetToSetupPose then drops that pose without a further frame.
  EXPECT_EQ(g->skeleton().pose(), "idle@0.200");
  g->skeleton().SetToSetupPose();
  EXPECT_EQ(g->skeleton().pose(), "setup");

  // An unknown animation gives null and a log message, and the current entry plays on, so callers
  // must check the result before using it.
  EXPECT_EQ(g->animationState()->SetAnimation(0, "missing", false), nullptr);
  EXPECT_EQ(g->animationState()->GetCurrent(0)->animationName, "idle");
  EXPECT_TRUE(log().AnyContains("the skeleton has no animation 'missing'"));
}

}  // namespace
