// Screen adaptation on the reference screen, wider screens and narrower ones.

#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/runtime/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/test_support.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "ui/screen_adaptation.h"

using namespace ZvFramework;

namespace {

// Checks how the screen adapters answer to screens at, above and below 16:9. Each test sets
// engine::Screen, builds a small object tree, adds the component and compares ratios, scales or
// rectangles with worked values. The resolution has to be set before the component is added,
// because several results are read back without a frame in between. Three of the adapters keep
// static state, so SetUp resets it before the base fixture's work is used, and TearDown gives the
// screen back.
class ScreenAdaptationTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    FixScreenRatio::ResetStatics();
    FixScreenRatioShare::ResetStatics();
    UIStretchAdaptater::ResetStatics();
  }
  void TearDown() override {
    engine::Screen::Reset();
    EngineTest::TearDown();
  }
  // A root canvas with a reference resolution of 1920 x 1080 and a camera.
  static engine::SceneObject* MakeCanvas() {
    engine::SceneObject* root = engine::SceneObject::Create("Canvas");
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->SetReferenceResolution({1920.0f, 1080.0f});
    root->AddComponent<engine::Camera>();
    return root;
  }
};

// rateW is width / 1920 and rateH is height / 1080; windowRate is the smaller of the two. For 1024
// x 768 that is 0.5333 and 0.7111, so windowRate is 0.5333. match is 1 on a wider screen and 0
// otherwise. The view is the centred 16:9 part of the screen: 0.5333 / 0.7111 = 0.75 of the
// height, starting at (1 - 0.75) / 2 = 0.125.
struct ScreenCase {
  int width, height;
  float rateW, rateH, windowRate, match;
  float viewX, viewY, viewW, viewH;
};

TEST_F(ScreenAdaptationTest, RatiosMatchModesAndCameraViewports) {
  const ScreenCase cases[] = {
      {1920, 1080, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f},
      {2340, 1080, 1.21875f, 1.0f, 1.0f, 1.0f, 0.0897436f, 0.0f, 0.8205128f, 1.0f},
      {1024, 768, 0.5333333f, 0.7111111f, 0.5333333f, 0.0f, 0.0f, 0.125f, 1.0f, 0.75f},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    engine::Screen::SetResolution(c.width, c.height);
    engine::SceneObject* root = MakeCanvas();
    auto* fix = root->AddComponent<FixScreenRatio>();
    EXPECT_FLOAT_EQ(fix->rateW, c.rateW);
    EXPECT_FLOAT_EQ(fix->rateH, c.rateH);
    EXPECT_FLOAT_EQ(FixScreenRatio::windowRate, c.windowRate);
    EXPECT_FLOAT_EQ(root->GetComponent<engine::Canvas>()->matchWidthOrHeight(), c.match);

    engine::SceneObject* share = MakeCanvas();
    share->AddComponent<FixScreenRatioShare>();
    // The shared variant's camera viewport is read after a frame, while the values of
    // FixScreenRatio above are expected straight after AddComponent.
    Step();
    const engine::Rect view = share->GetComponent<engine::Camera>()->rect();
    EXPECT_NEAR(view.x, c.viewX, 1e-5);
    EXPECT_NEAR(view.y, c.viewY, 1e-5);
    EXPECT_NEAR(view.width, c.viewW, 1e-5);
    EXPECT_NEAR(view.height, c.viewH, 1e-5);
    EXPECT_FLOAT_EQ(FixScreenRatioShare::windowRate, c.windowRate);
    engine::Object::DestroyImmediate(root);
    engine::Object::DestroyImmediate(share);
  }
}

TEST_F(ScreenAdaptationTest, FixScreenRatioFollowsAResizedScreen) {
  engine::Screen::SetResolution(1920, 1080);
  engine::SceneObject* root = MakeCanvas();
  auto* fix = root->AddComponent<FixScreenRatio>();
  // The screen changes after the component was added, so the frame has to notice it: 2400 / 1920 =
  // 1.25, and the match mode moves from 0 to 1.
  engine::Screen::SetResolution(2400, 1080);
  Step();
  EXPECT_FLOAT_EQ(fix->rateW, 1.25f);
  EXPECT_EQ(fix->cachedWidth, 2400);
  EXPECT_FLOAT_EQ(root->GetComponent<engine::Canvas>()->matchWidthOrHeight(), 1.0f);
}

TEST_F(ScreenAdaptationTest, StretchCoversTheScreen) {
  // The scale is the factor between the screen's aspect and 16:9, taken so that it is at least 1.
  // For 1440 x 1080 it is 1.7778 / 1.3333 = 1.3333; for 2340 x 1080 it is 2.1667 / 1.7778 =
  // 1.21875.
  const std::tuple<int, int, float> cases[] = {{1920, 1080, 1.0f}, {1440, 1080, 1.3333334f}, {2340, 1080, 1.21875f}};
  for (const auto& [w, h, scale] : cases) {
    engine::Screen::SetResolution(w, h);
    engine::SceneObject* object = engine::SceneObject::Create("Background");
    object->AddComponent<UIStretchAdaptater>();
    const engine::Vector3 s = object->transform().GetLocalScale();
    EXPECT_NEAR(s.x, scale, 1e-4) << w << "x" << h;
    EXPECT_NEAR(s.y, scale, 1e-4) << w << "x" << h;
    EXPECT_FLOAT_EQ(s.z, 1.0f);
  }
  // Per frame, a changed screen is picked up.
  engine::SceneObject* object = engine::SceneObject::Create("Live");
  object->AddComponent<UIStretchAdaptater>()->isUpdatePerFrame = true;
  // The component was added while the last case's 2340 x 1080 was still set, so a scale of 1 shows
  // that the frame worked it out anew.
  engine::Screen::SetResolution(1920, 1080);
  Step();
  EXPECT_NEAR(object->transform().GetLocalScale().x, 1.0f, 1e-5);
}

struct PanelCase {
  int width, height;
  bool inScreen21, inScreen11;
  // The panel's rectangle in canvas units, relative to the canvas centre.
  float x, y, w, h;
};

TEST_F(ScreenAdaptationTest, FixedSizePanelsStay16By9OrOverflow) {
  // Without a flag the 16:9 panel covers the screen: 2400 wide needs 2400 * 9 / 16 = 1350 of
  // height, and 768 high needs 768 * 16 / 9 = 1365.33 of width. With the flag that fits the
  // screen's shape it stays inside: 1080 * 16 / 9 = 1920 wide, or 1024 * 9 / 16 = 576 high.
  const PanelCase cases[] = {
      {1920, 1080, false, false, -960, -540, 1920, 1080},
      {2400, 1080, true, false, -960, -540, 1920, 1080},    // inset 240 on each side
      {2400, 1080, false, false, -1200, -675, 2400, 1350},  // overflows above and below
      {2340, 1080, true, false, -960, -540, 1920, 1080},
      {1024, 768, false, true, -512, -288, 1024, 576},  // letterboxed inside
      {1024, 768, false, false, -682.6667f, -384, 1365.3334f, 768},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.inScreen21 ? " 21" : "") +
                 (c.inScreen11 ? " 11" : ""));
    engine::Screen::SetResolution(c.width, c.height);
    engine::SceneObject* root = engine::SceneObject::Create("Canvas");
    root->AddComponent<engine::Canvas>();
    // A full-screen panel, inactive until its adapter is set up as a template would have it.
    engine::SceneObject* panel = engine::SceneObject::Create("Panel", root);
    engine::RectTransform::Ensure(panel)->SetSizeDelta({0.0f, 0.0f});
    panel->SetActive(false);
    auto* adapter = panel->AddComponent<ZvFixedSizeAdapter>();
    adapter->inScreen21 = c.inScreen21;
    adapter->inScreen11 = c.inScreen11;
    // Activation applies the flags, and the rectangle is read right after it without a frame, so
    // both flags must be set by now.
    panel->SetActive(true);
    const engine::Rect rect = panel->GetComponent<engine::RectTransform>()->rect();
    const engine::Vector3 centre = panel->transform().GetLocalPosition();
    EXPECT_NEAR(centre.x + rect.x, c.x, 1e-2);
    EXPECT_NEAR(centre.y + rect.y, c.y, 1e-2);
    EXPECT_NEAR(rect.width, c.w, 1e-2);
    EXPECT_NEAR(rect.height, c.h, 1e-2);
    engine::Object::DestroyImmediate(root);
  }
}

TEST_F(ScreenAdaptationTest, ScalerDrivesTheRectangleFromItsCurves) {
  engine::Screen::SetResolution(2340, 1080);  // k = 2.1667
  engine::SceneObject* root = engine::SceneObject::Create("Canvas");
  root->AddComponent<engine::Canvas>();
  engine::SceneObject* bar = engine::SceneObject::Create("Bar", root);
  auto* rect = engine::RectTransform::Ensure(bar);
  // Stretched over its parent with no size delta, the bar starts with zero offsets; the offsets
  // checked below therefore come from Adapt().
  rect->SetAnchorMin({0.0f, 0.0f});
  rect->SetAnchorMax({1.0f, 1.0f});
  rect->SetSizeDelta({0.0f, 0.0f});
  engine::SceneObject* prompt = engine::SceneObject::Create("Prompt", root);
  engine::RectTransform::Ensure(prompt);
  engine::Screen::SetSafeArea({100.0f, 0.0f, 2140.0f, 1080.0f});
  auto* scaler = bar->AddComponent<Slots::UIScaler>();
  scaler->CurveRectTransformScale = UiCurve({{1.7777778f, 1.0f}, {2.3333333f, 0.9f}});
  scaler->AdaptRectTransfromScaleEnabled = true;
  scaler->CurveRectTransformTop = UiCurve({{1.0f, 10.0f}, {3.0f, 30.0f}});
  scaler->AdaptRectTransformTopEnabled = true;
  // A curve with a single key gives that key's value elsewhere too: -50, although k is 2.1667 and
  // the key lies at 2.
  scaler->curveTransformAnchorsY = UiCurve({{2.0f, -50.0f}});
  scaler->promptTrans = prompt;
  scaler->openLongScreenAdapt = true;
  scaler->Adapt();
  const float k = 2340.0f / 1080.0f;
  // The curve is linear between its keys. k lies 0.3889 / 0.5556 = 0.7 of the way, so the scale is
  // 1 - 0.1 * 0.7 = 0.93.
  const float c = 1.0f + (0.9f - 1.0f) * (k - 1.7777778f) / (2.3333333f - 1.7777778f);
  EXPECT_NEAR(scaler->GetCurrentScale().x, c, 1e-4);
  // The top curve gives 10 + 20 * 1.1667 / 2 = 21.667. A top inset moves the upper edge down,
  // hence the negative offset.
  EXPECT_NEAR(rect->offsetMax().y, -(10.0f + 20.0f * (k - 1.0f) / 2.0f), 1e-3);
  EXPECT_FLOAT_EQ(prompt->GetComponent<engine::RectTransform>()->anchoredPosition().y, -50.0f);
  // 200 pixels of notches: both sides are pulled in by longScreenAdapteX.
  EXPECT_FLOAT_EQ(rect->offsetMin().x, 40.0f);
  EXPECT_FLOAT_EQ(rect->offsetMax().x, -40.0f);

  // A prompt without a rectangle is reported.
  scaler->promptTrans = engine::SceneObject::Create("Plain");
  scaler->Adapt();
  EXPECT_TRUE(log().AnyContains("transform is not RectTransform"));
}

}  // namespace
