// Hits: the fish's colliders follow its animations, bullets and attacking fish report what they
// touch to Lua, the ray ahead of a fish takes out another, the video presenter gives the
// colliders back at its loop point, and the camera shake stays in its bounds.

#include <string>

#include <gtest/gtest.h>

#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/physics/collider.h"
#include "engine/runtime/player.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/raw_image.h"
#include "engine/video/video_player.h"
#include "fish/bullet_collider.h"
#include "fish/cam_shake.h"
#include "fish/fish_attack_collider.h"
#include "fish/fish_controller.h"
#include "fish/fish_movies.h"
#include "fish/fish_raycast.h"
#include "shell/luahost/lua_fixture.h"

using namespace ZvFramework;

namespace {

// A fish at `x`: a table with a hittable "Idle" and an unhittable "Hit", a controller, and a body
// tagged "Fish" with a 1 x 1 box.
constexpr const char* kFish = R"({"name": "Fish", "components": [
    {"type": "FishPropertyData", "fields": {"properties": [
      {"name": "Idle", "collision": true, "loop": true, "length": 1},
      {"name": "Hit", "collision": false, "length": 0.5}]}},
    {"type": "FishController"}],
  "children": [
    {"name": "Body", "tag": "Fish", "components": [
      {"type": "BoxCollider2D", "fields": {"size": [1, 1]}},
      {"type": "Animator", "fields": {"states": [{"name": "Idle", "loop": true}, {"name": "Hit", "length": 0.5}]}},
      {"type": "FishAnimator"}]},
    {"name": "Fin", "tag": "Fish", "components": [{"type": "BoxCollider2D", "fields": {"size": [0.2, 0.2]}}]}]})";

class FishHitsTest : public zvtest::LuaShellTest {
 protected:
  void SetUp() override {
    LuaShellTest::SetUp();
    const std::string json = kFish;
    std::string why;
    fishTemplate = engine::Asset::Create("Fish", engine::AssetType::Template,
                                         std::vector<uint8_t>(json.begin(), json.end()), &why);
    ASSERT_NE(fishTemplate, nullptr) << why;
    ASSERT_TRUE(Run("hits = {}; function record(name) table.insert(hits, name) end"));
  }
  engine::SceneObject* Fish(const std::string& name, float x) {
    engine::SceneObject* fish = static_cast<engine::TemplateAsset*>(fishTemplate.get())->Instantiate();
    fish->SetName(name);
    fish->transform().SetPosition({x, 0, 0});
    return fish;
  }
  // A trigger box at `x` with a component of type T.
  template <class T>
  T* Trigger(const std::string& name, float x, float size = 0.5f) {
    engine::SceneObject* object = engine::SceneObject::Create(name);
    object->transform().SetPosition({x, 0, 0});
    auto* box = object->AddComponent<engine::BoxCollider2D>();
    box->SetIsTrigger(true);
    box->SetSize({size, size});
    return object->AddComponent<T>();
  }
  std::string Hits() {
    EXPECT_TRUE(Run("joined = table.concat(hits, ' ')"));
    return Global<std::string>("joined").value_or("?");
  }
  lua::Function Recorder() { return *lua->Vm()->GetGlobal<lua::Function>("record"); }
  static bool CollidersOn(engine::SceneObject* fish) {
    bool on = true;
    for (auto* box : fish->GetComponentsInChildren<engine::BoxCollider2D>(true)) on = on && box->enabled();
    return on;
  }
  static bool CollidersOff(engine::SceneObject* fish) {
    for (auto* box : fish->GetComponentsInChildren<engine::BoxCollider2D>(true))
      if (box->enabled()) return false;
    return true;
  }

  std::unique_ptr<engine::Asset> fishTemplate;
};

TEST_F(FishHitsTest, CollidersFollowTheAnimationsHittableFlag) {
  engine::SceneObject* fish = Fish("Fish_1", 0);
  auto* controller = fish->GetComponent<FishController>();
  ASSERT_EQ(controller->colliders.size(), 2u);  // every box below the fish
  controller->Play("Hit");
  EXPECT_TRUE(CollidersOff(fish));
  EXPECT_EQ(controller->Play("Swim"), -1.0f);  // unknown: the colliders stay as they are
  EXPECT_TRUE(CollidersOff(fish));
  controller->Play("Idle");
  EXPECT_TRUE(CollidersOn(fish));
  controller->EnableCollider(false);
  EXPECT_FALSE(controller->enableCollider);
  EXPECT_TRUE(CollidersOff(fish));
}

TEST_F(FishHitsTest, ABulletReportsTheFirstFishItTouchesOnly) {
  Fish("Fish_1", 0);
  Fish("Fish_2", 0.6f);  // both within the bullet's box at 0.3
  auto* bullet = Trigger<BulletCollider>("Bullet", 0.3f, 0.8f);
  bullet->AttachColliderListener(Recorder(), false);
  StepFrames(3);
  const std::string hits = Hits();
  EXPECT_TRUE(hits == "Fish_1" || hits == "Fish_2") << hits;
  EXPECT_FALSE(bullet->luaFunc.IsValid());  // released after the first report
}

TEST_F(FishHitsTest, AStayingBulletReportsEveryFishAndIgnoresOtherTags) {
  Fish("Fish_1", 0);
  Fish("Fish_2", 0.6f);
  engine::SceneObject* rock = engine::SceneObject::Create("Rock");  // a box that is no fish
  rock->AddComponent<engine::BoxCollider2D>();
  engine::SceneObject* stray = engine::SceneObject::Create("Stray");  // tagged, but no fish
  stray->SetTag("Fish");
  stray->AddComponent<engine::BoxCollider2D>();
  auto* bullet = Trigger<BulletCollider>("Bullet", 0.3f, 0.8f);
  bullet->AttachColliderListener(Recorder(), true);
  StepFrames(3);
  // Each fish once per collider it has in reach: Fish_1's body and fin, Fish_2's body.
  std::string hits = Hits();
  EXPECT_NE(hits.find("Fish_1"), std::string::npos) << hits;
  EXPECT_NE(hits.find("Fish_2"), std::string::npos) << hits;
  EXPECT_EQ(hits.find("Rock"), std::string::npos) << hits;
  EXPECT_EQ(hits.find("Stray"), std::string::npos) << hits;
  EXPECT_TRUE(bullet->luaFunc.IsValid());
  ASSERT_TRUE(Run("hits = {}"));
  StepFrames(3);  // staying inside is no new hit
  EXPECT_EQ(Hits(), "");
}

TEST_F(FishHitsTest, AFishThatCannotBeHitIsNotReported) {
  engine::SceneObject* fish = Fish("Fish_1", 0);
  fish->GetComponent<FishController>()->Play("Hit");
  auto* bullet = Trigger<BulletCollider>("Bullet", 0, 0.5f);
  bullet->AttachColliderListener(Recorder(), false);
  StepFrames(3);
  EXPECT_EQ(Hits(), "");
  fish->GetComponent<FishController>()->Play("Idle");
  StepFrames(3);
  EXPECT_EQ(Hits(), "Fish_1");
}

TEST_F(FishHitsTest, AnAttackingFishReportsOtherFishNotItself) {
  zvtest::LogCapture log;
  engine::SceneObject* shark = Fish("Shark", 0);
  Fish("Fish_2", 1.2f);
  engine::SceneObject* mouth = engine::SceneObject::Create("Mouth", shark);
  mouth->transform().SetLocalPosition({0.8f, 0, 0});
  auto* box = mouth->AddComponent<engine::BoxCollider2D>();
  box->SetIsTrigger(true);
  box->SetSize({0.6f, 0.6f});  // reaches the shark's own body and Fish_2's body
  auto* attack = mouth->AddComponent<FishAttackCollider>();
  EXPECT_EQ(attack->attacCollider.Get(), box);
  attack->AddAttackListener(Recorder());
  StepFrames(3);
  EXPECT_EQ(Hits(), "Fish_2");
  EXPECT_TRUE(log.Contains("collider success Shark, collider Fish_2"));
  EXPECT_TRUE(log.Contains("collider fishFish_2"));
  attack->EnableAttack(false);
  EXPECT_FALSE(box->enabled());
}

TEST_F(FishHitsTest, TheRayAheadTakesOutTheFishItMeets) {
  zvtest::LogCapture log;
  engine::SceneObject* hunter = Fish("Hunter", 0);
  engine::SceneObject* prey = Fish("Prey", 1.4f);  // its body starts 0.9 ahead
  engine::SceneObject* eye = engine::SceneObject::Create("Eye", hunter);
  eye->transform().SetLocalPosition({0.6f, 0, 0});  // outside the hunter's own boxes
  eye->transform().SetEulerAngles({0, 90, 0});      // forward is +x
  auto* ray = eye->AddComponent<FishRaycast>();
  ray->distance = 0.2f;
  StepFrames(1);
  EXPECT_TRUE(prey->activeSelf());  // 0.3 away, out of reach
  ray->distance = 1;
  StepFrames(1);
  EXPECT_FALSE(prey->activeSelf());
  EXPECT_TRUE(log.Contains("hit  Prey"));
}

TEST_F(FishHitsTest, TheVideoPresenterGivesTheCollidersBackAtItsLoopPoint) {
  engine::SceneObject* fish = Fish("Fish_1", 0);
  engine::SceneObject* screen = engine::SceneObject::Create("Screen", fish);
  engine::VideoClip idle("idle", 30, 30), hit("hit", 15, 30);  // 1 s and 0.5 s
  auto* video = screen->AddComponent<engine::VideoPlayer>();
  video->SetPlayOnAwake(false);
  video->SetClip(&idle);
  auto* image = screen->AddComponent<engine::RawImage>();
  auto* movies = screen->AddComponent<FishMovies>();
  EXPECT_FALSE(image->enabled());  // hidden until the player is prepared
  movies->movies = {{"Idle", &idle}, {"Hit", &hit}};
  auto* controller = fish->GetComponent<FishController>();
  controller->controller = movies;
  controller->OnCreate();  // hands the table to the video presenter
  StepFrames(2);
  EXPECT_TRUE(movies->prepareCompleted);
  EXPECT_TRUE(image->enabled());

  EXPECT_EQ(movies->Play(controller, "Jump"), -1.0f);
  EXPECT_FLOAT_EQ(controller->Play("Hit"), 0.5f);
  EXPECT_EQ(video->clip(), &hit);
  EXPECT_TRUE(movies->IsPlaying("Hit"));
  EXPECT_EQ(controller->Play("Hit"), -1.0f);  // already playing
  EXPECT_TRUE(CollidersOff(fish));
  StepFrames(20);  // past the 0.5 s clip: its loop point, then back to "Idle"
  EXPECT_TRUE(CollidersOn(fish));
  EXPECT_EQ(movies->current, "Idle");
  EXPECT_EQ(video->clip(), &idle);
  engine::Object::DestroyImmediate(fish);
}

TEST_F(FishHitsTest, AShakeMovesOnlyTheLowerLeftEdgesWithinItsBoundsThenEnds) {
  engine::SceneObject* eye = engine::SceneObject::Create("Camera");
  auto* camera = eye->AddComponent<engine::Camera>();
  auto* shaker = eye->AddComponent<CamShake>();
  StepFrames(1);  // first active: the settings are taken
  shaker->shake();
  int changes = 0;
  engine::Rect last = camera->rect();
  for (int frame = 0; frame < 5; ++frame) {  // 0.167 s of the 0.2 s shake
    engine::Player::Instance().StepFrame(1.0 / 30);
    const engine::Rect r = camera->rect();
    EXPECT_GE(r.xMin(), -0.005f - 1e-6f);
    EXPECT_LE(r.xMin(), 0.01f + 1e-6f);
    EXPECT_GE(r.yMin(), -0.005f - 1e-6f);
    EXPECT_LE(r.yMin(), 0.01f + 1e-6f);
    EXPECT_NEAR(r.xMax(), 1.0f, 1e-6f);
    EXPECT_NEAR(r.yMax(), 1.0f, 1e-6f);
    changes += r.x != last.x || r.y != last.y;
    last = r;
  }
  EXPECT_GE(changes, 3);
  EXPECT_TRUE(shaker->isshakeCamera);
  StepFrames(2);
  EXPECT_FALSE(shaker->isshakeCamera);
  EXPECT_EQ(camera->rect().x, 0.0f);
  EXPECT_EQ(camera->rect().y, 0.0f);
  EXPECT_NEAR(camera->rect().width, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(shaker->shakeTime, 0.2f);  // ready for the next shake
}

}  // namespace
