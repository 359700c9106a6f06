// Components and helpers built on materials, animators, particle systems and tweens.

#include <string>

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/assets/asset.h"
#include "engine/render/particle_system.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/test_support.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/rect_transform.h"
#include "ui/small_components.h"
#include "ui/ui_utility.h"
#include "ui/view_classes.h"

using namespace ZvFramework;
using Slots::Common::Utility::NexoExtension;

namespace {

// Exercises UI effect components and helpers on scene objects built in each test, then reads the
// outcome back from materials, animator states, transforms and particle settings. Work that runs
// over time is advanced with Step, while material swaps and pointer handlers are checked straight
// after the call. The spare materials of Gray sit in a static list shared by its components, so
// the fixture empties it after each test.
class EffectsTest : public enginetest::EngineTest {
 protected:
  // The spare list is static and would otherwise carry materials into the next test, where an
  // exact size is expected. It is emptied before the base class tears the engine down.
  void TearDown() override {
    Gray::materials.clear();
    EngineTest::TearDown();
  }
};

TEST_F(EffectsTest, GrayMaterialsAreSharedThroughTheQueue) {
  engine::SceneObject* a = engine::SceneObject::Create("a");
  auto* imageA = a->AddComponent<engine::Image>();
  auto* grayA = a->AddComponent<Gray>();
  engine::SceneObject* b = engine::SceneObject::Create("b");
  b->AddComponent<engine::Image>();
  auto* grayB = b->AddComponent<Gray>();
  // Counted once both components exist, so the equality after the off and on cycle shows that the
  // materials were reused and no further one was created.
  const int made = engine::Material::RuntimeCount();
  grayA->EnableGray();
  EXPECT_EQ(imageA->material()->shader(), Gray::kShader);
  EXPECT_TRUE(imageA->material()->IsKeywordEnabled(Gray::kGreyKeyword));
  engine::Material* first = grayA->material;
  // Disabling a component hands its material to the shared list and takes it off the image, which
  // gives two spares and a null material on imageA.
  grayA->SetEnabled(false);
  grayB->SetEnabled(false);
  EXPECT_EQ(Gray::materials.size(), 2u);
  EXPECT_EQ(imageA->material(), nullptr);
  grayA->SetEnabled(true);  // takes a spare, keeps its grey state
  grayB->SetEnabled(true);
  EXPECT_TRUE(Gray::materials.empty());
  EXPECT_EQ(engine::Material::RuntimeCount(), made);
  // The grey keyword belongs to the component's state and not to the material: whichever spare
  // each one took, grayA's must be grey and grayB's must not.
  EXPECT_TRUE(grayA->material->IsKeywordEnabled(Gray::kGreyKeyword));
  EXPECT_FALSE(grayB->material->IsKeywordEnabled(Gray::kGreyKeyword));
  // Either component may end up with the first material, because the test leaves open the order in
  // which spares are handed out.
  EXPECT_TRUE(grayA->material == first || grayB->material == first);
}

TEST_F(EffectsTest, ButtonAnimationPlaysItsStates) {
  engine::SceneObject* button = engine::SceneObject::Create("Button");
  auto* animator = button->AddComponent<engine::Animator>();
  // These names have to match the states that ButtonAnimation plays, as the checks below compare
  // the current state by name.
  for (const char* name : {"Normal", "Jump", "Down", "Up"}) {
    engine::Animator::StateDef state;
    state.name = name;
    state.loop = true;
    animator->AddState(state);
  }
  auto* animation = button->AddComponent<ButtonAnimation>();
  engine::SceneObject* clicked = nullptr;
  animation->Click = [&clicked](engine::SceneObject* o) { clicked = o; };
  // One frame lets the component start, after which the animator is in Normal.
  Step();
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Normal");
  animation->SetIsJump(true);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Jump");
  engine::PointerEventData data(nullptr);
  animation->OnPointerDown(data);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Down");
  // Where a release leads depends on the jump flag: back to Jump while it is set, to Up once it is
  // cleared.
  animation->OnPointerUp(data);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Jump");
  animation->SetIsJump(false);
  animation->OnPointerUp(data);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Up");
  animation->OnPointerClick(data);
  EXPECT_EQ(clicked, button);
  // Without an animator nothing happens.
  engine::SceneObject* plain = engine::SceneObject::Create("Plain");
  plain->AddComponent<ButtonAnimation>()->OnPointerDown(data);
}

TEST_F(EffectsTest, TweenShortcutsReachTheirEnds) {
  engine::SceneObject* panel = engine::SceneObject::Create("Panel");
  auto* rect = engine::RectTransform::Ensure(panel);
  NexoExtension::DOLocalScaleXY(panel, 2.0f, 3.0f, 0.5f);
  // The last argument snaps the end to whole units, so 10.4 becomes 10 and -20.6 becomes -21.
  UIUtility::DoMoveAnchorPos(panel, {10.4f, -20.6f, 99.0f}, 0.5f, true);
  NexoExtension::DOSizeDeltaX(panel, 300.0f, 0.5f);
  // 40 frames of 0.02 s make 0.8 s, well past the 0.5 s that each tween lasts.
  Step(40, 0.02);
  const engine::Vector3 scale = panel->transform().GetLocalScale();
  EXPECT_FLOAT_EQ(scale.x, 2.0f);
  EXPECT_FLOAT_EQ(scale.y, 3.0f);
  // The helper takes x and y alone, and z ends at 0 instead of keeping its earlier scale.
  EXPECT_FLOAT_EQ(scale.z, 0.0f);
  EXPECT_FLOAT_EQ(rect->anchoredPosition().x, 10.0f);
  EXPECT_FLOAT_EQ(rect->anchoredPosition().y, -21.0f);
  EXPECT_FLOAT_EQ(rect->sizeDelta().x, 300.0f);
  // Height was not tweened, so it still has the value it started with.
  EXPECT_FLOAT_EQ(rect->sizeDelta().y, 100.0f);
  // An object without a RectTransform yields no tween, and callers have to expect null.
  EXPECT_EQ(UIUtility::DoMoveAnchorPos(engine::SceneObject::Create("NoRect"), {}, 1.0f), nullptr);

  // A punch swings out and comes back to the start.
  panel->transform().SetLocalPosition({5.0f, 0.0f, 0.0f});
  NexoExtension::DOPunchPositionX(panel, 20.0f, 0.5f, 4, 1.0f, false);
  float farthest = 0.0f;
  // 30 frames of 0.02 s cover the 0.5 s punch. The peak is sampled on each frame because the end
  // position equals the start and would not reveal any movement.
  for (int i = 0; i < 30; ++i) {
    Step(1, 0.02);
    farthest = std::max(farthest, panel->transform().GetLocalPosition().x - 5.0f);
  }
  EXPECT_GT(farthest, 5.0f);
  EXPECT_FLOAT_EQ(panel->transform().GetLocalPosition().x, 5.0f);
}

TEST_F(EffectsTest, ParticlesScaleWithTheObject) {
  engine::SceneObject* effect = engine::SceneObject::Create("Effect");
  engine::SceneObject* sparks = engine::SceneObject::Create("Sparks", effect);
  auto* particles = sparks->AddComponent<engine::ParticleSystem>();
  particles->main().startSize = 2.0f;
  engine::SceneObject* hidden = engine::SceneObject::Create("Hidden", effect);
  hidden->AddComponent<engine::ParticleSystem>();
  hidden->SetActive(false);
  UIUtility::ScaleParticles(effect, 2.0f);
  EXPECT_FLOAT_EQ(sparks->transform().GetLocalScale().x, 2.0f);
  EXPECT_FLOAT_EQ(hidden->transform().GetLocalScale().y, 2.0f);
  // The factors multiply the scale that is already there: from 2, y becomes 2 * 0.5 = 1 and z
  // becomes 2 * 3 = 6.
  UIUtility::ScaleParticlesWithSize(effect, 1.0f, 0.5f, 3.0f);
  EXPECT_FLOAT_EQ(sparks->transform().GetLocalScale().y, 1.0f);
  EXPECT_FLOAT_EQ(sparks->transform().GetLocalScale().z, 6.0f);

  auto* scaler = effect->AddComponent<ParticleScaler>();
  Step();
  // Sparks itself is scaled to (2, 1, 6) by now, yet its start size stays 2, since the object
  // holding the scaler has not been resized.
  EXPECT_FLOAT_EQ(particles->main().startSize, 2.0f);
  effect->transform().SetLocalScale({3.0f, 3.0f, 3.0f});
  Step();
  EXPECT_FLOAT_EQ(scaler->currentFactor(), 3.0f);
  // The recorded size of 2 times the factor of 3 gives 6.
  EXPECT_FLOAT_EQ(particles->main().startSize, 6.0f);
}

TEST_F(EffectsTest, GreyImagesAndInvisibleTargets) {
  engine::SceneObject* icon = engine::SceneObject::Create("Icon");
  auto* image = icon->AddComponent<engine::Image>();
  NexoExtension::ToGrey(image);
  EXPECT_TRUE(image->grey());
  const int made = engine::Material::RuntimeCount();
  NexoExtension::ToGrey(image);  // already grey: no new material
  EXPECT_EQ(engine::Material::RuntimeCount(), made);
  NexoExtension::ToColor(image);
  EXPECT_EQ(image->material(), nullptr);
  // SetGrey goes through one shared material, so the pointer can be compared with GreyMaterial().
  image->SetGrey(true);
  EXPECT_EQ(image->material(), engine::Image::GreyMaterial());

  engine::SceneObject* area = engine::SceneObject::Create("Area");
  engine::RectTransform::Ensure(area);
  auto* target = area->AddComponent<Empty4Raycast>();
  // The graphic receives raycasts although its alpha is 0, which makes it an invisible touch area.
  EXPECT_TRUE(target->raycastTarget());
  EXPECT_FLOAT_EQ(target->color().a, 0.0f);
}

}  // namespace
