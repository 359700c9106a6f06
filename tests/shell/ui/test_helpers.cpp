// UI helpers, the guide mask and the panel reset.

#include <cmath>

#include <gtest/gtest.h>

#include "engine/assets/asset.h"
#include "engine/runtime/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/test_support.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "luahost/guide_mask_hook.h"
#include "luahost/util.h"
#include "ui/guide_highlight_mask.h"
#include "ui/reset_scene_object.h"
#include "ui/ui_utility.h"

using namespace ZvFramework;
using Slots::Common::Utility::NexoExtension;

namespace {

// Checks the static UI helpers, the guide mask with its highlighted hole, and the component that
// restores a panel to its recorded state. Helper tests build small object trees and read
// properties back, and the guide tests share one canvas scene and go through Util, which reaches
// the mask by way of installed hooks. Screen size and hooks are global, so the fixture fixes the
// resolution before each test and clears both afterwards. Guide tests must install the hooks
// before they call Util.
class HelperTest : public enginetest::EngineTest {
 protected:
  // The expected hole sizes are worked out from a 1920 x 1080 canvas, whose corners lie 960 and
  // 540 from the centre.
  void SetUp() override {
    EngineTest::SetUp();
    engine::Screen::SetResolution(1920, 1080);
  }
  // The hooks are global slots. Left installed, they would let a later test pass without calling
  // InstallUtilHooks itself.
  void TearDown() override {
    GuideMaskHooks::round() = nullptr;
    GuideMaskHooks::square() = nullptr;
    engine::Screen::Reset();
    EngineTest::TearDown();
  }
};

TEST_F(HelperTest, LookupsReachInactiveDescendantsByExactName) {
  engine::SceneObject* root = engine::SceneObject::Create("Panel");
  engine::SceneObject* box = engine::SceneObject::Create("Box", root);
  engine::SceneObject* title = engine::SceneObject::Create("Title", box);
  auto* text = title->AddComponent<engine::Text>();
  engine::SceneObject::Create("TitleX", box)->AddComponent<engine::Text>();
  // Switched off before the lookups, so they all have to search below an inactive object.
  box->SetActive(false);
  EXPECT_EQ(UIUtility::FindText(root, "Title"), text);
  EXPECT_EQ(UIUtility::FindText(root, "Titl"), nullptr);
  // The name matches, but Title holds a Text and no Image, so the typed lookup returns null.
  EXPECT_EQ(UIUtility::FindImage(root, "Title"), nullptr);
  EXPECT_EQ(UIUtility::FindSceneObject(root, "Box/Title"), title);
  EXPECT_EQ(UIUtility::FindSceneObject(nullptr, "Box"), nullptr);
  EXPECT_EQ(NexoExtension::GetChildSafe(box, -1), nullptr);
  // Box has two children, so 2 is the first index past the end.
  EXPECT_EQ(NexoExtension::GetChildSafe(box, 2), nullptr);
  EXPECT_EQ(NexoExtension::GetChildSafe(box, 0), title);
  EXPECT_EQ(NexoExtension::GetChildSafe(nullptr, 0), nullptr);
}

TEST_F(HelperTest, MissingArgumentsAreLoggedNotFollowed) {
  UIUtility::AddClick(nullptr, "f", "x");
  UIUtility::AddChildClick(engine::SceneObject::Create("p"), "nope", "f", "x");
  UIUtility::AddToggleEvent(engine::SceneObject::Create("q"), {});
  UIUtility::AddDrag(nullptr, {});
  NexoExtension::SetLeft(engine::SceneObject::Create("plain"), 5.0f);
  NexoExtension::SetParent(nullptr, nullptr, true);
  // The messages are listed in the order of the calls above, and streaming the line names the one
  // that was not logged.
  for (const char* line :
       {"Util AddClick go is nil...", "Util AddClick can't find nope", "Util.AddToggleEvent toggleComp is null",
        "Util.AddDrag obj is null", "transform is not RectTransform", "go is invalid ! "})
    EXPECT_TRUE(log().AnyContains(line)) << line;
}

TEST_F(HelperTest, RectangleAndTransformAccessors) {
  engine::SceneObject* root = engine::SceneObject::Create("Canvas");
  root->AddComponent<engine::Canvas>();
  engine::SceneObject* panel = engine::SceneObject::Create("Panel", root);
  engine::RectTransform::Ensure(panel);
  // Anchors from 0 to 1 stretch the panel over its parent, which turns the four offsets into
  // distances from the parent's edges.
  NexoExtension::SetAnchors(panel, 0, 0, 1, 1);
  NexoExtension::SetLeft(panel, 10);
  NexoExtension::SetRight(panel, 20);
  NexoExtension::SetTop(panel, 30);
  NexoExtension::SetBottom(panel, 40);
  auto* rect = panel->GetComponent<engine::RectTransform>();
  EXPECT_FLOAT_EQ(rect->offsetMin().x, 10);
  // Right and top are stored negated, because offsetMax is measured from the upper right corner:
  // an inset of 20 gives -20. Left and bottom keep their sign.
  EXPECT_FLOAT_EQ(rect->offsetMax().x, -20);
  EXPECT_FLOAT_EQ(rect->offsetMax().y, -30);
  EXPECT_FLOAT_EQ(rect->offsetMin().y, 40);
  NexoExtension::SetLocalEulerRotationZ(panel, 90);
  NexoExtension::SetLocalEulerRotationX(panel, 10);
  // Setting X afterwards must leave Z at 90, so each setter changes its own axis and keeps the
  // others.
  EXPECT_NEAR(NexoExtension::GetLocalEulerRotationZ(panel), 90, 1e-3);
  EXPECT_NEAR(NexoExtension::GetLocalEulerRotationX(panel), 10, 1e-3);
  NexoExtension::SetLocalPosition(panel, 1, 2, 3);
  NexoExtension::SetLocalPositionXY(panel, 5, 6);
  NexoExtension::AddLocalPositionY(panel, 1);
  // SetLocalPositionXY put y at 6 and the addition makes it 7, while z keeps the 3 from the first
  // call.
  EXPECT_FLOAT_EQ(NexoExtension::GetLocalPositionY(panel), 7);
  EXPECT_FLOAT_EQ(NexoExtension::GetLocalPositionZ(panel), 3);
  auto* text = panel->AddComponent<engine::Text>();
  text->SetColor({0.2f, 0.4f, 0.6f, 1.0f});
  NexoExtension::SetAlpha(panel, 0.5f);
  EXPECT_FLOAT_EQ(text->color().a, 0.5f);
  EXPECT_FLOAT_EQ(text->color().g, 0.4f);
}

// A canvas filling the 1920 x 1080 screen, a mask over it and a 100 x 100 button at (400, 300)
// from the canvas centre.
struct GuideScene {
  // Mask and button are children of this object, so destroying it removes the whole scene.
  engine::SceneObject* canvasObject;
  engine::SceneObject* maskObject;
  engine::SceneObject* button;
  GuideHighlightMask* mask;
};

// The mask object gets its Image before the mask component, and the button needs an Image as well
// because Execute takes one as its target. The hooks are left to the caller.
GuideScene MakeGuideScene() {
  GuideScene s{};
  s.canvasObject = engine::SceneObject::Create("Canvas");
  s.canvasObject->AddComponent<engine::Canvas>();
  s.maskObject = engine::SceneObject::Create("Mask", s.canvasObject);
  engine::RectTransform::Ensure(s.maskObject)->SetSizeDelta({1920, 1080});
  s.maskObject->AddComponent<engine::Image>();
  s.mask = s.maskObject->AddComponent<GuideHighlightMask>();
  s.button = engine::SceneObject::Create("Button", s.canvasObject);
  auto* rect = engine::RectTransform::Ensure(s.button);
  rect->SetAnchoredPosition({400, 300});
  s.button->AddComponent<engine::Image>();
  return s;
}

TEST_F(HelperTest, RoundHoleStartsOverTheCanvasAndShrinksToItsSize) {
  GuideScene s = MakeGuideScene();
  // Switched off first, so the activeSelf check proves that SetGuideUI turns the mask on.
  s.maskObject->SetActive(false);
  GuideHighlightMask::InstallUtilHooks();
  Util::SetGuideUI(s.maskObject, s.button, s.canvasObject, 0, 0, 0);
  EXPECT_TRUE(s.maskObject->activeSelf());
  const engine::Vector2 centre = s.mask->HoleCentre();
  EXPECT_NEAR(centre.x, 400, 1e-3);
  EXPECT_NEAR(centre.y, 300, 1e-3);
  // With zeros passed for the second hole, its switch stays off.
  EXPECT_EQ(s.mask->material.GetInt("_IsSetCenter2"), 0);
  // The farthest canvas corner is the bottom-left one.
  const float start = std::hypot(960.0f + 400.0f, 540.0f + 300.0f);
  // From (400, 300) to the corner at (-960, -540) is hypot(1360, 840), about 1598.5, so at the
  // start the hole takes in the whole canvas.
  EXPECT_NEAR(s.mask->material.GetFloat("_Silder"), start, 1e-2);
  float previous = start;
  // 120 frames of 1/30 s give the hole 4 s to settle. Each frame is compared with the one before,
  // with a little slack for rounding, so that growth at any point fails.
  for (int i = 0; i < 120; ++i) {
    Step(1, 1.0 / 30);
    const float now = s.mask->material.GetFloat("_Silder");
    ASSERT_LE(now, previous + 1e-3);
    previous = now;
  }
  EXPECT_NEAR(s.mask->material.GetFloat("_Silder"), 115.0f, 0.5f);
  // The dimming image's material carries the same values for its shader.
  engine::Material* shaderMaterial = s.maskObject->GetComponent<engine::Image>()->material();
  // The pointer is dereferenced below, so a null has to end the test here.
  ASSERT_NE(shaderMaterial, nullptr);
  EXPECT_EQ(shaderMaterial->shader(), GuideHighlightMask::kShader);
  EXPECT_NEAR(shaderMaterial->GetFloat("_Silder"), 115.0f, 0.5f);
  // The centre travels to the shader as a colour, with x in the red channel.
  EXPECT_NEAR(shaderMaterial->GetColor("_Center").r, 400.0f, 1e-3);
  EXPECT_FALSE(log().AnyContains("GuideHighlightMask is null"));

  // A second centre is converted and switched on.
  s.mask->Execute(s.button->GetComponent<engine::Image>(), s.canvasObject->GetComponent<engine::Canvas>(), {10, 0},
                  {100, 50}, 80);
  EXPECT_EQ(s.mask->material.GetInt("_IsSetCenter2"), 1);
  EXPECT_NEAR(s.mask->material.GetVector("_Center2").x, 100, 1e-3);
  // The offset of {10, 0} is added to the button's own centre: 400 + 10 = 410.
  EXPECT_NEAR(s.mask->HoleCentre().x, 410, 1e-3);
}

TEST_F(HelperTest, SquareHoleShrinksToTheAreaOrTheDefaults) {
  // The first pair is the size given to the button, the second the size the hole should end at.
  struct Case {
    float w, h, endW, endH;
  };
  // A sized button gets a hole of its own size, while a 0 x 0 button falls back to 1500 x 200.
  for (const Case& c : {Case{300, 120, 300, 120}, Case{0, 0, 1500, 200}}) {
    GuideScene s = MakeGuideScene();
    s.button->GetComponent<engine::RectTransform>()->SetSizeDelta({c.w, c.h});
    GuideHighlightMask::InstallUtilHooks();
    Util::SetSquareGuideUI(s.maskObject, s.button, s.canvasObject);
    EXPECT_TRUE(s.mask->isSquare);
    // The starting width lies above both expected end widths, so the hole has to shrink in either
    // case.
    EXPECT_GT(s.mask->material.GetFloat("_Width"), 1500);
    // 60 frames of 1/30 s are 2 s of shrinking.
    Step(60, 1.0 / 30);
    EXPECT_NEAR(s.mask->material.GetFloat("_Width"), c.endW, 0.5f);
    EXPECT_NEAR(s.mask->material.GetFloat("_Height"), c.endH, 0.5f);
    // Destroyed at once and not at the end of the frame, so the next case starts without this
    // canvas and mask.
    engine::Object::DestroyImmediate(s.canvasObject);
  }
}

TEST_F(HelperTest, GuideOnAnObjectWithoutMaskStillSaysSo) {
  GuideScene s = MakeGuideScene();
  GuideHighlightMask::InstallUtilHooks();
  // The button stands in for the mask object. It has an Image but no GuideHighlightMask, so the
  // installed hook finds nothing to run and logs that.
  Util::SetGuideUI(s.button, s.button, s.canvasObject, 0, 0, 0);
  EXPECT_TRUE(log().AnyContains("GuideErrror::GuideHighlightMask is null"));
}

TEST_F(HelperTest, ResetRestoresEveryRecordedPart) {
  engine::SceneObject* panel = engine::SceneObject::Create("Panel");
  engine::SceneObject* part = engine::SceneObject::Create("Part", panel);
  part->transform().SetLocalPosition({1, 2, 3});
  auto* group = part->AddComponent<engine::CanvasGroup>();
  group->SetAlpha(0.8f);
  auto* image = part->AddComponent<engine::Image>();
  image->SetColor({1, 0, 0, 1});
  auto* toggle = part->AddComponent<engine::Toggle>();
  engine::SceneObject* hidden = engine::SceneObject::Create("Hidden", panel);
  hidden->SetActive(false);
  // The panel is off while the component is added and its lists are filled. Recording happens on
  // activation, so activating it earlier would record empty lists.
  panel->SetActive(false);
  auto* reset = panel->AddComponent<Slots::ResetSceneObject>();
  reset->transforms = {part};
  reset->canvasGroups = {group};
  reset->graphics = {image};
  // The image is in two lists because its colour and its enabled flag are recorded separately.
  reset->behaviours = {image};
  // One object is recorded as active and one as inactive, so the restore is tested in both
  // directions.
  reset->sceneObjects = {part, hidden};
  reset->seletables = {toggle};
  panel->SetActive(true);

  part->transform().SetLocalPosition({9, 9, 9});
  part->transform().SetLocalScale({2, 2, 2});
  group->SetAlpha(0.1f);
  image->SetColor({0, 1, 0, 0.5f});
  image->SetEnabled(false);
  toggle->SetInteractable(false);
  hidden->SetActive(true);
  // Part is inactive when Reset runs, so its values have to be restored on an object that is
  // switched off.
  part->SetActive(false);
  reset->Reset();
  EXPECT_FLOAT_EQ(part->transform().GetLocalPosition().y, 2);
  // The scale was not set before recording, so the value restored is the default of 1.
  EXPECT_FLOAT_EQ(part->transform().GetLocalScale().x, 1);
  EXPECT_FLOAT_EQ(group->alpha(), 0.8f);
  EXPECT_FLOAT_EQ(image->color().r, 1);
  EXPECT_TRUE(image->enabled());
  EXPECT_TRUE(toggle->interactable());
  EXPECT_TRUE(part->activeSelf());
  EXPECT_FALSE(hidden->activeSelf());

  // Empty lists record nothing and reset nothing.
  engine::SceneObject* other = engine::SceneObject::Create("Other");
  auto* empty = other->AddComponent<Slots::ResetSceneObject>();
  part->transform().SetLocalPosition({5, 5, 5});
  empty->Reset();
  EXPECT_FLOAT_EQ(part->transform().GetLocalPosition().x, 5);
  // With nothing listed, the cache is not even allocated, and Reset has to cope with a null one.
  EXPECT_EQ(empty->transformCaches, nullptr);
}

}  // namespace
