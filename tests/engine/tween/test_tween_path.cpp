// The tween-path component: settings from template fields, playing when first active, pausing
// while disabled, and refusing malformed fields.

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/scene_object.h"
#include "engine/scene/template_object.h"
#include "engine/test_support.h"
#include "engine/tween/tween_path.h"

namespace {

namespace tw = engine::tween;
using engine::SceneObject;

// Checks the component that moves its object along waypoints given as template fields. Make wraps
// a JSON object of fields in a one-component template and instantiates it, and the tests then step
// frames of 0.1 s and compare the object's position with distances worked out by hand. The
// component makes its tween late, so tween() is null before the first run and again after the end.
class TweenPathTest : public enginetest::EngineTest {
 protected:
  static SceneObject* Make(const std::string& fields) {
    auto templ = engine::TemplateObject::Parse(R"({"name": "fish", "components": [{"type": "TweenPath", "fields": )" +
                                               fields + "}]}");
    // An ASSERT macro needs a void function, so a failed parse is recorded here and the caller
    // gets null.
    EXPECT_TRUE(templ.has_value());
    return templ ? templ->Instantiate() : nullptr;
  }
};

TEST_F(TweenPathTest, TemplateSettingsDriveThePathTween) {
  SceneObject* fish = Make(R"({"waypoints": [[4, 0, 0], [4, 2]], "duration": 3, "loops": 2, "loopType": "Yoyo",
                               "ease": "Linear", "delay": 0.5})");
  ASSERT_NE(fish, nullptr);
  auto* path = fish->GetComponent<tw::TweenPath>();
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->loops, 2);
  EXPECT_EQ(path->loopType, tw::LoopType::Yoyo);
  EXPECT_EQ(path->pathType, tw::PathType::Linear);
  EXPECT_EQ(path->waypoints.size(), 2u);
  EXPECT_EQ(path->tween(), nullptr);  // made when the component first runs

  struct Sample {
    int frames;  // of 0.1 s each, counted from the start
    float x, y;
  };
  // 6 units of path in 3 s after a 0.5 s delay, then back again.
  const Sample samples[] = {{5, 0, 0}, {15, 2, 0}, {25, 4, 0}, {33, 4, 1.6f}, {40, 4, 1}, {50, 3, 0}};
  // The samples count frames from the start, so only the difference is stepped. Frame 33 is 3.3 -
  // 0.5 = 2.8 s into the tween, 5.6 units at 2 units per second: 4 across and 1.6 up. Frame 40 is
  // 0.5 s into the way back, 5 units from the start, so y is 1.
  int done = 0;
  for (const Sample& s : samples) {
    Step(s.frames - done, 0.1);
    done = s.frames;
    SCOPED_TRACE(s.frames);
    EXPECT_NEAR(fish->transform().GetPosition().x, s.x, 1e-3);
    EXPECT_NEAR(fish->transform().GetPosition().y, s.y, 1e-3);
  }
  ASSERT_NE(path->tween(), nullptr);
  // The delay and both loops take 0.5 + 2 x 3 = 6.5 s, or 65 frames; this reaches frame 70.
  Step(20, 0.1);
  EXPECT_NEAR(fish->transform().GetPosition().x, 0.0f, 1e-3);  // back at the start and done
  EXPECT_EQ(path->tween(), nullptr);
}

TEST_F(TweenPathTest, DisablingPausesAndEnablingResumes) {
  SceneObject* fish = Make(R"({"waypoints": [[10, 0, 0]], "duration": 1, "ease": "Linear"})");
  auto* path = fish->GetComponent<tw::TweenPath>();
  Step(3, 0.1);
  const float x = fish->transform().GetPosition().x;
  EXPECT_NEAR(x, 3.0f, 1e-3);
  path->SetEnabled(false);
  Step(3, 0.1);
  EXPECT_FLOAT_EQ(fish->transform().GetPosition().x, x);
  path->SetEnabled(true);
  // At 10 units per second, two frames add 2 to the 3 already covered. A tween that had kept
  // running while disabled would be at 8.
  Step(2, 0.1);
  EXPECT_NEAR(fish->transform().GetPosition().x, 5.0f, 1e-3);

  // A tween the scripts paused stays paused across a disable and enable.
  path->Pause();
  path->SetEnabled(false);
  path->SetEnabled(true);
  Step(2, 0.1);
  EXPECT_NEAR(fish->transform().GetPosition().x, 5.0f, 1e-3);
  path->Play();
  Step(1, 0.1);
  EXPECT_NEAR(fish->transform().GetPosition().x, 6.0f, 1e-3);
}

TEST_F(TweenPathTest, WithoutAutoPlayNothingMovesUntilPlayed) {
  SceneObject* fish = Make(R"({"waypoints": [[0, 5, 0]], "duration": 1, "ease": "Linear", "autoPlay": false})");
  auto* path = fish->GetComponent<tw::TweenPath>();
  Step(3, 0.1);
  EXPECT_EQ(path->tween(), nullptr);
  EXPECT_FLOAT_EQ(fish->transform().GetPosition().y, 0.0f);
  // With autoPlay off, the frames before made no tween at all. Play starts one from the beginning,
  // so 0.2 s of a 5-unit path gives 1.
  path->Play();
  Step(2, 0.1);
  EXPECT_NEAR(fish->transform().GetPosition().y, 1.0f, 1e-3);
}

TEST_F(TweenPathTest, MalformedFieldsRefuseTheTemplate) {
  // In order: too few coordinates, a coordinate that is not a number, waypoints that are not an
  // array, two unknown names, and a number where a name is expected.
  const char* bad[] = {
      R"({"waypoints": [[1]]})", R"({"waypoints": [[1, "a", 0]]})", R"({"waypoints": 3})",
      R"({"ease": "Fast"})",     R"({"loopType": "Twice"})",        R"({"pathType": 1})",
  };
  for (const char* fields : bad) {
    SCOPED_TRACE(fields);
    EXPECT_THROW(Make(fields), std::runtime_error);
    // The refusal must not leave a partly built object behind in the scene.
    EXPECT_EQ(SceneObject::Find("fish"), nullptr);
  }
}

}  // namespace
