// A fish template as the games build it: its controller plays animations through the frame
// animator presenter, which switches materials and hit colliders per animation.

#include <string>

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "engine/anim/animator.h"
#include "engine/assets/asset.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_object.h"
#include "fish/fish_animator.h"
#include "fish/fish_controller.h"
#include "shell/shell_fixture.h"

using namespace ZvFramework;

namespace {

// The fish of the demo game, reduced: an animation table, a controller, and a body with an
// animator, a sprite renderer and the presenter; "Hit" returns to "Idle" with an event at its end.
constexpr const char* kFish = R"({"name": "Fish", "components": [
    {"type": "FishPropertyData", "fields": {"properties": [
      {"name": "Idle", "collision": true, "loop": true, "length": 1},
      {"name": "Hit", "collision": false, "length": 0.5, "speed": 2}]}},
    {"type": "FishController"}],
  "children": [{"name": "Body", "components": [
    {"type": "Animator", "fields": {"states": [
      {"name": "Idle", "loop": true, "length": 1},
      {"name": "Hit", "length": 0.5, "next": "Idle", "events": [{"time": 1, "function": "OnAnimationEnd", "string": "Hit"}]}]}},
    {"type": "SpriteRenderer"},
    {"type": "FishAnimator"}]}]})";

class FishActorsTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    AppConst::Environment = "DEV";
    const std::string json = kFish;
    std::string why;
    asset = engine::Asset::Create("Fish", engine::AssetType::Template, std::vector<uint8_t>(json.begin(), json.end()),
                                  &why);
    ASSERT_NE(asset, nullptr) << why;
    fish = static_cast<engine::TemplateAsset*>(asset.get())->Instantiate();
    ASSERT_NE(fish, nullptr);
    controller = fish->GetComponent<FishController>();
    body = fish->transform().Find("Body")->sceneObject();
    presenter = body->GetComponent<FishAnimator>();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(presenter, nullptr);
  }
  std::unique_ptr<engine::Material> MakeMaterial(const std::string& name) {
    return std::make_unique<engine::Material>(name, std::vector<uint8_t>{}, "Fish/" + name,
                                              std::map<std::string, std::string>{});
  }

  std::unique_ptr<engine::Asset> asset;
  engine::SceneObject* fish = nullptr;
  engine::SceneObject* body = nullptr;
  FishController* controller = nullptr;
  FishAnimator* presenter = nullptr;
};

TEST_F(FishActorsTest, TheControllerFindsItsPresenterAndTable) {
  EXPECT_EQ(controller->controller.Get(), presenter);
  EXPECT_EQ(controller->property.Get(), fish->GetComponent<FishPropertyData>());
  EXPECT_EQ(presenter->clips().size(), 2u);
  EXPECT_EQ(presenter->animator.Get(), body->GetComponent<engine::Animator>());
  EXPECT_EQ(presenter->stateInfo.name, "Idle");  // recorded at creation
  EXPECT_EQ(presenter->Current(), "Idle");
}

TEST_F(FishActorsTest, PlayStartsTheStateAtItsSpeedAndAnswersItsLength) {
  EXPECT_FLOAT_EQ(controller->Play("Hit"), 0.5f);
  auto* animator = body->GetComponent<engine::Animator>();
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Hit");
  EXPECT_EQ(animator->speed(), 2.0f);
  EXPECT_EQ(presenter->curPlayName, "Hit");
  EXPECT_TRUE(controller->IsPlaying("Hit"));
  EXPECT_FALSE(controller->IsPlaying("Idle"));
  EXPECT_FALSE(controller->IsPlaying(""));
  EXPECT_FALSE(controller->enableCollider);  // "Hit" cannot be hit
  controller->Speed(0.5f);
  EXPECT_EQ(animator->speed(), 0.5f);
}

TEST_F(FishActorsTest, AnUnknownAnimationChangesNothing) {
  controller->EnableCollider(true);
  EXPECT_EQ(controller->Play("Jump"), -1.0f);
  EXPECT_TRUE(controller->enableCollider);
  EXPECT_EQ(body->GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo(0).name, "Idle");
  FishController bare;  // no presenter: nothing to play
  EXPECT_EQ(bare.Play("Idle"), 0.0f);
  EXPECT_FALSE(bare.IsPlaying("Idle"));
}

TEST_F(FishActorsTest, MaterialsFollowTheAnimationAndComeBackAtItsEnd) {
  auto idle = MakeMaterial("idle"), hit = MakeMaterial("hit");
  auto* table = fish->GetComponent<FishPropertyData>();
  table->properties[0].mat = idle.get();
  table->properties[1].mat = hit.get();
  controller->OnCreate();  // the table is read at creation; read it again
  auto* renderer = body->GetComponent<engine::SpriteRenderer>();
  controller->Play("Hit");
  EXPECT_EQ(renderer->sharedMaterial(), hit.get());
  StepFrames(20);  // "Hit" lasts 0.25 s at speed 2; its end event hands back the idle material
  EXPECT_EQ(body->GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo(0).name, "Idle");
  EXPECT_EQ(renderer->sharedMaterial(), idle.get());
  engine::Object::DestroyImmediate(fish);
}

TEST_F(FishActorsTest, DisablingThePresenterStopsTheAnimator) {
  auto* animator = body->GetComponent<engine::Animator>();
  presenter->SetEnabled(false);
  EXPECT_FALSE(animator->enabled());
  presenter->SetEnabled(true);
  EXPECT_TRUE(animator->enabled());
}

TEST_F(FishActorsTest, CurrentSaysIdleWithoutAnAnimator) {
  zvtest::LogCapture log;
  engine::Object::DestroyImmediate(body->GetComponent<engine::Animator>());
  EXPECT_EQ(presenter->Current(), "Idle");
  EXPECT_TRUE(log.Contains("FishAnimator current animator is null"));
  EXPECT_EQ(controller->Play("Hit"), 0.5f);  // still answers, with nothing to animate
}

}  // namespace
