// The particle system's clock: play, pause, stop, loops, one-shots, simulation speed, children.

#include <gtest/gtest.h>

#include "engine/render/particle_system.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene_object.h"
#include "engine/test_support.h"

namespace {

using engine::ParticleSystem;
using engine::SceneObject;

// Starts, pauses and stops particle systems and compares their clock with the frame time fed to
// them. Make builds a system that stays still until Play, since its awake flag is cleared before
// the first Step could act on it. The clock advances by frame time times the engine's time scale
// times the system's simulation speed, and wraps or ends at the duration. Play and Stop also reach
// systems on child objects unless told otherwise.
class ParticleSystemTest : public enginetest::EngineTest {
 protected:
  ParticleSystem* Make(const std::string& name, SceneObject* parent = nullptr, bool playOnAwake = false) {
    SceneObject* o = SceneObject::Create(name, parent);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->main().playOnAwake = playOnAwake;
    return ps;
  }
};

TEST_F(ParticleSystemTest, AddsItsRendererAndPlaysOnAwake) {
  ParticleSystem* ps = Make("fx", nullptr, true);
  ASSERT_NE(ps->renderer(), nullptr);
  // Playing on awake waits for the first frame, which leaves callers room to change the settings
  // of main() after AddComponent.
  EXPECT_TRUE(ps->isStopped());
  Step(1, 0.1);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 1);
}

// A looping system keeps the remainder: 1.2 s of a 1 s duration reads 0.2. A one-shot that reaches
// its duration stops and reads 0, not 1. At half speed 19 frames make 0.95 s, just short of the
// end, so that one is still playing.
TEST_F(ParticleSystemTest, TimeFollowsFramesLoopsAndOneShotsAsSet) {
  struct Case {
    bool loop;
    float speed;
    int frames;  // of 0.1 s
    float time;
    bool playing;
  };
  const Case cases[] = {
      {true, 1.0f, 5, 0.5f, true},  {true, 1.0f, 12, 0.2f, true},    // wraps at 1 s
      {false, 1.0f, 5, 0.5f, true}, {false, 1.0f, 10, 0.0f, false},  // ends at its duration
      {true, 2.0f, 3, 0.6f, true},  {false, 0.5f, 19, 0.95f, true},
  };
  for (const Case& c : cases) {
    engine::Player::ResetForTests();
    ParticleSystem* ps = Make("fx");
    ps->main().duration = 1.0f;
    ps->main().loop = c.loop;
    ps->main().simulationSpeed = c.speed;
    ps->Play();
    Step(c.frames, 0.1);
    EXPECT_NEAR(ps->time(), c.time, 1e-4) << c.loop << " " << c.speed << " " << c.frames;
    EXPECT_EQ(ps->isPlaying(), c.playing) << c.loop << " " << c.speed << " " << c.frames;
  }
}

TEST_F(ParticleSystemTest, PauseHoldsStopRewindsAndClearEmpties) {
  ParticleSystem* ps = Make("fx");
  // Long enough that neither a wrap nor the end of the duration disturbs the times checked below.
  ps->main().duration = 2.0f;
  ps->Play();
  Step(3, 0.1);
  ps->Pause();
  Step(3, 0.1);
  EXPECT_TRUE(ps->isPaused());
  EXPECT_NEAR(ps->time(), 0.3f, 1e-4);
  ps->Play();  // goes on from the pause
  Step(1, 0.1);
  EXPECT_NEAR(ps->time(), 0.4f, 1e-4);
  // Clear removes the particles and nothing else: the system goes on playing, whereas Stop also
  // puts the clock back to 0.
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isPlaying());
  ps->Stop();
  EXPECT_TRUE(ps->isStopped());
  EXPECT_FLOAT_EQ(ps->time(), 0.0f);
  ps->Play();  // from the start after a stop
  Step(1, 0.1);
  EXPECT_NEAR(ps->time(), 0.1f, 1e-4);
}

TEST_F(ParticleSystemTest, ChildrenFollowUnlessToldOtherwiseAndScaledTimeCounts) {
  ParticleSystem* root = Make("root");
  ParticleSystem* child = Make("child", root->sceneObject());
  // Passing false keeps the call to this one system.
  root->Play(false);
  EXPECT_TRUE(child->isStopped());
  // The root is already playing, yet the second call still starts the child.
  root->Play();
  EXPECT_TRUE(child->isPlaying());
  engine::Time::SetTimeScale(0.5);
  Step(2, 0.1);
  // Two frames of 0.1 s at half time scale make 0.1 s.
  EXPECT_NEAR(child->time(), 0.1f, 1e-4);
  root->Stop();
  EXPECT_TRUE(child->isStopped());
}

}  // namespace
