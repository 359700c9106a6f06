// Eases, value tweens (delay, loops, callbacks, kill, complete, targets) and path tweens.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/renderer.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene_object.h"
#include "engine/test_support.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"

namespace {

namespace tw = engine::tween;
using engine::SceneObject;
using engine::Vector3;

// Checks the ease curves, then single tweens through their life: start, delay, loops, completion
// and kill, and last the shortcuts and paths that drive scene objects. Most tests make a tween
// whose setter writes a local, step the engine by fixed frames and compare the value with one
// worked out from the elapsed time. The manager advances active tweens and drops finished ones,
// while a TweenPtr held by a test can still be asked for its state afterwards. The ease test needs
// no engine and so does not use the fixture.
class TweenTest : public enginetest::EngineTest {};

TEST(EaseTest, CurvesMeetTheirEndsAndShapes) {
  struct Case {
    tw::Ease ease;
    float at;
    float value;
  };
  // The expected values come from the curve formulas. InOutQuad, for example, is 2t² in its first
  // half, so 0.25 gives 0.125, and mirrors that in the second, so 0.75 gives 0.875.
  const Case cases[] = {
      {tw::Ease::Linear, 0.25f, 0.25f},     {tw::Ease::InQuad, 0.5f, 0.25f},
      {tw::Ease::OutQuad, 0.5f, 0.75f},     {tw::Ease::InOutQuad, 0.25f, 0.125f},
      {tw::Ease::InOutQuad, 0.75f, 0.875f}, {tw::Ease::InCubic, 0.5f, 0.125f},
      {tw::Ease::OutCubic, 0.5f, 0.875f},   {tw::Ease::OutSine, 0.5f, std::sin(3.14159265f / 4.0f)},
      {tw::Ease::InExpo, 0.0f, 0.0f},       {tw::Ease::OutBounce, 1.0f, 1.0f},
      {tw::Ease::OutQuad, 2.0f, 1.0f},  // clamped
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(tw::Evaluate(c.ease, c.at), c.value, 1e-5) << static_cast<int>(c.ease) << " at " << c.at;
  }
  // Walks the enum by number, so it covers only eases declared from Linear to InOutBounce; one
  // added outside that range would not be checked.
  for (int e = static_cast<int>(tw::Ease::Linear); e <= static_cast<int>(tw::Ease::InOutBounce); ++e) {
    EXPECT_NEAR(tw::Evaluate(static_cast<tw::Ease>(e), 0.0f), 0.0f, 1e-5) << e;
    EXPECT_NEAR(tw::Evaluate(static_cast<tw::Ease>(e), 1.0f), 1.0f, 1e-5) << e;
  }
  EXPECT_GT(tw::Evaluate(tw::Ease::OutBack, 0.7f), 1.0f);  // overshoots
}

TEST_F(TweenTest, FloatTweenRunsItsDurationWithCallbacksInOrder) {
  std::vector<std::string> journal;
  float value = 0.0f;
  tw::TweenPtr t = tw::Float(10.0f, 20.0f, 1.0f, [&](float v) { value = v; });
  t->SetEase(tw::Ease::Linear)
      .OnStart([&] { journal.push_back("start"); })
      .OnComplete([&] { journal.push_back("complete"); })
      .OnKill([&] { journal.push_back("kill"); });
  Step(5, 0.1);
  EXPECT_NEAR(value, 15.0f, 1e-4);
  EXPECT_TRUE(t->IsPlaying());
  // Eleven frames make 1.1 s, past the 1 s duration, so rounding in the summed steps cannot leave
  // the tween just short of its end. The value must stop at 20 and not run on to 21.
  Step(6, 0.1);
  EXPECT_FLOAT_EQ(value, 20.0f);
  EXPECT_TRUE(t->IsComplete());
  EXPECT_FALSE(t->IsActive());  // auto-killed
  EXPECT_EQ(journal, (std::vector<std::string>{"start", "complete", "kill"}));
  EXPECT_EQ(tw::TweenManager::Instance().TotalActiveTweens(), 0);
}

TEST_F(TweenTest, DelayLoopsAndTimeScaleShapeTheTimeline) {
  struct Case {
    const char* what;
    float delay;
    int loops;
    tw::LoopType type;
    bool unscaled;
    int frames;  // of 0.1 s, with the engine at half speed
    float value;
  };
  // The unscaled cases ignore the half speed, so 13 frames are 1.3 s, or 0.3 into the second loop.
  // Restart gives 0.3, Yoyo runs backwards to 1 - 0.3 = 0.7, and Incremental continues from the
  // first loop's end to 1.3. The last case runs 3 s, past both loops, and a Yoyo of two loops ends
  // where it began.
  const Case cases[] = {
      {"delay", 0.5f, 1, tw::LoopType::Restart, false, 14, 0.2f},  // 0.7 s scaled: 0.2 after the delay
      {"restart", 0.0f, 3, tw::LoopType::Restart, true, 13, 0.3f},
      {"yoyo", 0.0f, 2, tw::LoopType::Yoyo, true, 13, 0.7f},
      {"incremental", 0.0f, 2, tw::LoopType::Incremental, true, 13, 1.3f},
      {"ends", 0.0f, 2, tw::LoopType::Yoyo, true, 30, 0.0f},
  };
  for (const Case& c : cases) {
    // Each case starts from a reset player, and the time scale is set again after it. The setter
    // refers to this iteration's value, so a tween must not be stepped once its iteration is over.
    engine::Player::ResetForTests();
    engine::Time::SetTimeScale(0.5);
    float value = -1.0f;
    tw::TweenPtr t = tw::Float(0.0f, 1.0f, 1.0f, [&](float v) { value = v; });
    t->SetEase(tw::Ease::Linear).SetDelay(c.delay).SetLoops(c.loops, c.type).SetUpdate(c.unscaled);
    Step(c.frames, 0.1);
    EXPECT_NEAR(value, c.value, 1e-4) << c.what;
  }
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  float value = 0.0f;
  // No pointer is kept: the manager alone keeps the tween running. OutQuad at half time is 1 -
  // 0.5² = 0.75, where Linear would give 0.5.
  tw::Float(0.0f, 1.0f, 1.0f, [&](float v) { value = v; });
  Step(5, 0.1);
  EXPECT_NEAR(value, 0.75f, 1e-4);
}

TEST_F(TweenTest, KillStopsWhereItIsAndKillWithCompleteJumpsToTheEnd) {
  float a = 0.0f, b = 0.0f;
  int completes = 0;
  tw::TweenPtr ta = tw::Float(0.0f, 1.0f, 1.0f, [&](float v) { a = v; });
  tw::TweenPtr tb = tw::Float(0.0f, 1.0f, 1.0f, [&](float v) { b = v; });
  ta->SetEase(tw::Ease::Linear).OnComplete([&] { ++completes; });
  tb->SetEase(tw::Ease::Linear).OnComplete([&] { ++completes; });
  Step(3, 0.1);
  // A plain Kill leaves the value at 0.3 and skips OnComplete. Kill(true) first writes the end
  // value and runs OnComplete, so the count of 1 comes from tb alone.
  ta->Kill();
  tb->Kill(true);
  Step(5, 0.1);
  EXPECT_NEAR(a, 0.3f, 1e-4);
  EXPECT_FLOAT_EQ(b, 1.0f);
  EXPECT_EQ(completes, 1);
  tb->Complete();  // already done: nothing again
  EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, TargetsAreKilledTogetherAndADestroyedTargetEndsItsTweens) {
  SceneObject* fish = SceneObject::Create("fish");
  SceneObject* other = SceneObject::Create("other");
  tw::TweenPtr move = tw::Move(fish, Vector3(10, 0, 0), 1.0f);
  tw::TweenPtr scale = tw::Scale(fish, 2.0f, 1.0f);
  tw::TweenPtr keep = tw::Move(other, Vector3(0, 10, 0), 1.0f);
  move->SetEase(tw::Ease::Linear);
  Step(2, 0.1);
  EXPECT_NEAR(fish->transform().GetPosition().x, 2.0f, 1e-4);
  EXPECT_TRUE(tw::TweenManager::Instance().IsTweening(fish));
  // Kill by target returns how many tweens it ended: the move and the scale of fish, but not the
  // move of other.
  EXPECT_EQ(tw::TweenManager::Instance().Kill(fish), 2);
  EXPECT_FALSE(move->IsActive());
  EXPECT_FALSE(scale->IsActive());
  EXPECT_TRUE(keep->IsActive());

  // DestroyImmediate frees the object at once, while its tween is still registered. The next frame
  // has to notice this and end the tween before writing to the transform.
  engine::Object::DestroyImmediate(other);
  Step(1, 0.1);  // no access to the freed object (the sanitizer build checks)
  EXPECT_FALSE(keep->IsActive());
  EXPECT_EQ(tw::TweenManager::Instance().TotalActiveTweens(), 0);
}

TEST_F(TweenTest, ShortcutsReachTheirValues) {
  SceneObject* root = SceneObject::Create("root");
  SceneObject* child = SceneObject::Create("child", root);
  root->transform().SetPosition(Vector3(100, 0, 0));
  auto* image = child->AddComponent<engine::Image>();
  auto* group = child->AddComponent<engine::CanvasGroup>();
  auto* sprite = root->AddComponent<engine::SpriteRenderer>();
  image->SetFillAmount(0.0f);
  tw::LocalMove(child, Vector3(1, 2, 3), 0.5f);
  tw::FillAmount(image, 0.5f, 0.5f);
  tw::Fade(group, 0.25f, 0.5f);
  tw::Fade(image, 0.0f, 0.5f);
  tw::ColorTo(sprite, engine::Color::red, 0.5f);
  // Six frames are 0.6 s, past the 0.5 s duration, so the checks below see end values.
  Step(6, 0.1);
  EXPECT_EQ(child->transform().GetLocalPosition(), Vector3(1, 2, 3));
  // LocalMove works in the parent's space, so the root's offset of 100 adds to the child's x.
  EXPECT_EQ(child->transform().GetPosition(), Vector3(101, 2, 3));
  EXPECT_FLOAT_EQ(image->fillAmount(), 0.5f);
  EXPECT_FLOAT_EQ(group->alpha(), 0.25f);
  EXPECT_FLOAT_EQ(image->color().a, 0.0f);
  EXPECT_EQ(sprite->color(), engine::Color::red);
  // A null target makes no tween; the caller gets a null pointer back.
  EXPECT_EQ(tw::Move(nullptr, Vector3(), 1.0f), nullptr);
}

TEST_F(TweenTest, PathTweenMovesAtEvenSpeedAndReportsEachWaypointOnce) {
  SceneObject* fish = SceneObject::Create("fish");
  // Start (0,0,0), then 1 unit right, then 3 units up: a 4-unit path.
  auto path = tw::Path(fish, {Vector3(1, 0, 0), Vector3(1, 3, 0)}, 4.0f);
  path->SetEase(tw::Ease::Linear);
  std::vector<int> reached;
  // Index 0 is the start point, so the two given waypoints are 1 and 2.
  path->OnWaypointChange([&](int i) { reached.push_back(i); });
  Step(1, 0.5);
  EXPECT_EQ(fish->transform().GetPosition(), Vector3(0.5f, 0, 0));
  EXPECT_EQ(reached, (std::vector<int>{0}));
  // At 1.5 s the path has covered 1.5 units at 1 unit per second: the whole first leg and 0.5 of
  // the second. Sharing the time equally between legs would still leave it on the first one.
  Step(1, 1.0);
  EXPECT_EQ(fish->transform().GetPosition(), Vector3(1, 0.5f, 0));
  EXPECT_EQ(reached, (std::vector<int>{0, 1}));
  Step(5, 1.0);
  EXPECT_EQ(fish->transform().GetPosition(), Vector3(1, 3, 0));
  EXPECT_EQ(reached, (std::vector<int>{0, 1, 2}));
}

TEST_F(TweenTest, CatmullRomPathPassesThroughItsWaypoints) {
  SceneObject* fish = SceneObject::Create("fish");
  auto path = tw::Path(fish, {Vector3(2, 2, 0), Vector3(4, 0, 0)}, 1.0f, tw::PathType::CatmullRom);
  path->SetEase(tw::Ease::Linear);
  std::vector<Vector3> atWaypoint;
  path->OnWaypointChange([&](int) { atWaypoint.push_back(path->PointAt(0.0f)); });
  // A zero-length frame comes first, then a short one in which the tween starts; the curve depends
  // on the object's position at that moment, so PointAt is checked only afterwards.
  Step(1, 0.0);
  Step(1, 0.1);  // starts: the start point is taken
  // By symmetry the middle of the path is the middle waypoint.
  EXPECT_NEAR(path->PointAt(0.5f).x, 2.0f, 1e-3);
  EXPECT_NEAR(path->PointAt(0.5f).y, 2.0f, 1e-3);
  EXPECT_EQ(path->PointAt(1.0f), Vector3(4, 0, 0));
  // The two chords, (0,0) to (2,2) and (2,2) to (4,0), are each sqrt(8) long, about 5.657
  // together. The 1e-3 leaves room for numeric error in the measured length.
  EXPECT_GT(path->PathLength(), 2.0f * std::sqrt(8.0f) - 1e-3f);  // a curve is no shorter than the polyline
}

}  // namespace
