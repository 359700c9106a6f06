// Fish parts read from templates: the animation table, the turret's effect groups, and the path
// converter over the tween paths of an authored tree.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/asset.h"
#include "engine/assets/sprite.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/tween_path.h"
#include "engine/ui/image.h"
#include "fish/fish_property_data.h"
#include "fish/fish_shade.h"
#include "fish/path_data.h"
#include "fish/turret_effect.h"
#include "shell/shell_fixture.h"

using namespace ZvFramework;

namespace {

// Each test builds its objects from inline JSON, so the component fields pass through the same
// template reading as authored assets.
class FishPartsTest : public zvtest::ShellTest {
 protected:
  // Returns null after recording a failure when the JSON makes no asset, so callers assert on the
  // result before using it. The asset stays in the member until the next call replaces it.
  engine::SceneObject* Instantiate(const std::string& json) {
    const std::vector<uint8_t> bytes(json.begin(), json.end());
    std::string why;
    asset = engine::Asset::Create("T", engine::AssetType::Template, bytes, &why);
    EXPECT_NE(asset, nullptr) << why;
    return asset ? static_cast<engine::TemplateAsset*>(asset.get())->Instantiate() : nullptr;
  }
  std::unique_ptr<engine::Asset> asset;
};

// Fields that the template leaves out keep their defaults: Idle gives no speed and gets 1, Hit
// gives no collision and gets false.
TEST_F(FishPartsTest, TheAnimationTableComesFromTheTemplate) {
  auto* fish = Instantiate(R"({"name": "Fish", "components": [{"type": "FishPropertyData", "fields": {"properties": [
      {"name": "Idle", "collision": true, "loop": true},
      {"name": "Hit", "speed": 2, "length": 0.5}]}}]})");
  ASSERT_NE(fish, nullptr);
  auto* data = fish->GetComponent<FishPropertyData>();
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->properties.size(), 2u);
  EXPECT_EQ(data->properties[0].name, "Idle");
  EXPECT_TRUE(data->properties[0].collision);
  EXPECT_TRUE(data->properties[0].loop);
  EXPECT_EQ(data->properties[0].speed, 1.0f);  // defaults where the template says nothing
  EXPECT_EQ(data->properties[1].speed, 2.0f);
  EXPECT_EQ(data->properties[1].length, 0.5f);
  EXPECT_FALSE(data->properties[1].collision);
}

// Create accepts the JSON even though "properties" is a number, because the field's type is
// checked when the component is built. Instantiate then throws, and the partly built Fish must not
// remain in the scene.
TEST_F(FishPartsTest, ABadTableIsRefusedWithTheTemplate) {
  const std::string json =
      R"({"name": "Fish", "components": [{"type": "FishPropertyData", "fields": {"properties": 5}}]})";
  std::string why;
  asset = engine::Asset::Create("T", engine::AssetType::Template, std::vector<uint8_t>(json.begin(), json.end()), &why);
  ASSERT_NE(asset, nullptr) << why;
  try {
    static_cast<engine::TemplateAsset*>(asset.get())->Instantiate();
    // Reached only if Instantiate did not throw, which would otherwise let the test pass
    // unnoticed.
    ADD_FAILURE() << "instantiated";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("\"properties\" needs a list"), std::string::npos) << error.what();
  }
  EXPECT_EQ(engine::SceneObject::Find("Fish"), nullptr);
}

// Effects are named by their path below the turret, so "Fx/Spark" reaches a grandchild. One group
// may hold several effects, as the enter group does.
TEST_F(FishPartsTest, TurretShowsOneEffectGroupAtATime) {
  auto* turret = Instantiate(R"({"name": "Turret",
    "components": [{"type": "TurretEffect", "fields": {
      "idleEffects": ["Idle"], "attackEffects": ["Attack"], "rampageIdleEffects": ["RampageIdle"],
      "rampageAttackEffects": ["RampageAttack"], "switchEffects": ["Switch"], "enterEffects": ["Enter", "Fx/Spark"]}}],
    "children": [{"name": "Idle"}, {"name": "Attack"}, {"name": "RampageIdle"}, {"name": "RampageAttack"},
                 {"name": "Switch"}, {"name": "Enter"}, {"name": "Fx", "children": [{"name": "Spark"}]}]})");
  ASSERT_NE(turret, nullptr);
  auto* effect = turret->GetComponent<TurretEffect>();
  ASSERT_NE(effect, nullptr);
  // Joins the names of the effects that are switched on, in the fixed order of the list, so a
  // whole state compares as one string. It reads activeSelf, so the state of the parent Fx does
  // not matter.
  auto shown = [&] {
    std::string names;
    for (const char* name : {"Idle", "Attack", "RampageIdle", "RampageAttack", "Switch", "Enter", "Fx/Spark"})
      if (turret->transform().Find(name)->sceneObject()->activeSelf())
        names += std::string(names.empty() ? "" : " ") + name;
    return names;
  };
  EXPECT_EQ(shown(), "");  // all hidden at creation
  struct Case {
    int index;
    const char* shown;
  };
  // All cases run on the same turret, so each one also checks that the group shown before it was
  // hidden. Index 3 is the rampage attack and 4 the rampage idle, the reverse of the normal pair's
  // order. Indexes outside 0 to 5 fall back to idle: 9 arrives from Switch and ends at Idle.
  for (const Case& c : {Case{0, "Enter Fx/Spark"}, Case{1, "Idle"}, Case{2, "Attack"}, Case{3, "RampageAttack"},
                        Case{4, "RampageIdle"}, Case{5, "Switch"}, Case{9, "Idle"}, Case{-1, "Idle"}}) {
    effect->UpdateEffect(c.index);
    EXPECT_EQ(shown(), c.shown) << "index " << c.index;
  }
  // The last case left Idle showing, so there is something to hide here.
  effect->HideAllEffect();
  EXPECT_EQ(shown(), "");
}

// The shade copies the target's sprite during a frame, not at the moment SetSprite is called, so
// each change needs a step before it can be seen on the shadow.
TEST_F(FishPartsTest, TheShadowFollowsTheFishImagesSprite) {
  auto* fish = Instantiate(R"({"name": "Fish", "children": [
    {"name": "Body", "components": [{"type": "Image"}]},
    {"name": "Shadow", "components": [{"type": "Image"}, {"type": "FishShade", "fields": {"targetImage": "Body"}}]}]})");
  ASSERT_NE(fish, nullptr);
  auto* body = fish->transform().Find("Body")->sceneObject()->GetComponent<engine::Image>();
  auto* shadow = fish->transform().Find("Shadow")->sceneObject()->GetComponent<engine::Image>();
  auto* shade = fish->transform().Find("Shadow")->sceneObject()->GetComponent<FishShade>();
  ASSERT_NE(shade, nullptr);
  // m_Image is the Image on the shade's own object, although the template does not set it. "Body"
  // is a sibling of Shadow, so the reference is not looked up among Shadow's children.
  EXPECT_EQ(shade->m_Image.Get(), shadow);
  EXPECT_EQ(shade->targetImage.Get(), body);
  engine::Sprite swim("swim", nullptr, {}, 0.5f, 0.5f), bite("bite", nullptr, {}, 0.5f, 0.5f);
  body->SetSprite(&swim);
  StepFrames(1);
  EXPECT_EQ(shadow->sprite(), &swim);
  // This is the transform of the fish's root, the parent of Body, and not that of Body itself.
  EXPECT_EQ(shade->m_TargetTs, &fish->transform());
  body->SetSprite(&bite);
  StepFrames(1);
  EXPECT_EQ(shadow->sprite(), &bite);
  // The images still point at the two sprites, which are locals of this test, so the fish has to
  // go before they do.
  engine::Object::DestroyImmediate(fish);
}

// The tree has loop counts of -1, 3 and 5 at three depths, with the last on an inactive object. B
// has no path and has to be passed over without trouble.
TEST_F(FishPartsTest, PathConvertMakesEveryTweenPathBelowItPlayOnce) {
  auto* paths = Instantiate(R"({"name": "Paths", "components": [{"type": "PathConvert"},
      {"type": "TweenPath", "fields": {"loops": -1, "autoPlay": false}}],
    "children": [
      {"name": "A", "components": [{"type": "TweenPath", "fields": {"loops": 3, "autoPlay": false}}],
       "children": [{"name": "A1", "active": false,
                     "components": [{"type": "TweenPath", "fields": {"loops": 5, "loopType": "Yoyo"}}]}]},
      {"name": "B"}]})");
  ASSERT_NE(paths, nullptr);
  engine::SceneObject* other = engine::SceneObject::Create("Other");
  // A path outside the converter's tree, which shows that Convert does not reach the whole scene.
  auto* outside = other->AddComponent<engine::tween::TweenPath>();
  outside->loops = 4;

  auto* convert = paths->GetComponent<PathConvert>();
  ASSERT_NE(convert, nullptr);
  convert->Convert();
  // The argument true includes inactive objects; without it A1 would be missing from the list.
  const auto found = paths->GetComponentsInChildren<engine::tween::TweenPath>(true);
  ASSERT_EQ(found.size(), 3u);  // itself, a child and an inactive grandchild
  for (const auto* path : found) EXPECT_EQ(path->loops, 1) << path->GetName();
  EXPECT_EQ(found.back()->loopType, engine::tween::LoopType::Yoyo);  // only the count changes
  EXPECT_EQ(outside->loops, 4);
}

}  // namespace
