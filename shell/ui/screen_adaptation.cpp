/*
 * Compares the screen size with a 1920 x 1080 reference and turns the result into canvas matching,
 * camera viewports, scales and edge offsets. The components work independently, each reading
 * engine::Screen itself. Some keep their reference size or ratio in statics shared by all
 * instances, which ResetStatics puts back to the starting values. UiCurve and the four edge
 * helpers serve the adapters at the end, where UIScaler evaluates its curves at the screen's
 * aspect ratio.
 */
#include "ui/screen_adaptation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "diag/zv_debug.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/runtime/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"

namespace ZvFramework {

namespace {

// 1920 / 1080 as a float.
constexpr float kReferenceAspect = 1.7777778f;

float ScreenWidth() { return static_cast<float>(engine::Screen::width()); }
float ScreenHeight() { return static_cast<float>(engine::Screen::height()); }

// Height match (1) on screens wider than the reference, width match (0) otherwise.
void MatchCanvas(engine::Canvas* scaler, bool wider) {
  // The values are exactly 1 and 0, which lets UIScaler::Adapt test for a height match with a
  // plain comparison.
  if (scaler != nullptr) scaler->SetMatchWidthOrHeight(wider ? 1.0f : 0.0f);
}

}  // namespace

// Evaluate walks neighbouring keys and takes the first and last as the ends, so the keys must be
// in time order, whatever order they were given in.
UiCurve::UiCurve(std::vector<Key> keys) : m_keys(std::move(keys)) {
  std::sort(m_keys.begin(), m_keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

void UiCurve::AddKey(float time, float value) {
  m_keys.push_back({time, value});
  std::sort(m_keys.begin(), m_keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// With keys (1.5, 10) and (2.0, 30), time 1.75 gives 10 + 20 * 0.25 / 0.5 = 20, while 1.2 gives 10
// and 2.5 gives 30.
float UiCurve::Evaluate(float time) const {
  if (m_keys.empty()) return 0.0f;
  if (time <= m_keys.front().time) return m_keys.front().value;
  if (time >= m_keys.back().time) return m_keys.back().value;
  for (size_t i = 1; i < m_keys.size(); ++i) {
    const Key& a = m_keys[i - 1];
    const Key& b = m_keys[i];
    if (time <= b.time) {
      const float span = b.time - a.time;
      return span > 0.0f ? a.value + (b.value - a.value) * (time - a.time) / span : b.value;
    }
  }
  // A NaN time ends up here, since all the comparisons above are false for it.
  return m_keys.back().value;
}

// In all four helpers a positive value moves the edge inwards from its anchor and a negative one
// pushes it outwards. offsetMax grows to the right and upwards, hence the minus sign for the right
// and top edges: 40 on the right gives offsetMax.x = -40. The other axis is written back
// unchanged.
void SetLeftEdge(engine::RectTransform& rect, float value) { rect.SetOffsetMin({value, rect.offsetMin().y}); }
void SetRightEdge(engine::RectTransform& rect, float value) { rect.SetOffsetMax({-value, rect.offsetMax().y}); }
void SetTopEdge(engine::RectTransform& rect, float value) { rect.SetOffsetMax({rect.offsetMax().x, -value}); }
void SetBottomEdge(engine::RectTransform& rect, float value) { rect.SetOffsetMin({rect.offsetMin().x, value}); }

// ---- FixScreenRatio ----

float FixScreenRatio::width = 1920.0f;
float FixScreenRatio::height = 1080.0f;
float FixScreenRatio::screenRate = 1.0f;
float FixScreenRatio::windowRate = 1.0f;

void FixScreenRatio::ResetStatics() {
  width = 1920.0f;
  height = 1080.0f;
  screenRate = 1.0f;
  windowRate = 1.0f;
}

void FixScreenRatio::OnCreate() {
  // The application runs in landscape only; this player has no automatic rotation to turn off.
  canvasScaler = sceneObject()->GetComponent<engine::Canvas>();
  camera3D = sceneObject()->GetComponent<engine::Camera>();
  // The aspect ratio of the reference size, 1.7778 with the default values, not that of the
  // device.
  screenRate = width / height;
  UpdateRatio();
}

// On a 2400 x 1080 screen rateW is 1.25 and rateH is 1, so windowRate becomes 1 and the canvas
// matches the height. The pixel size is stored first, so that OnFrame can tell when the screen has
// changed.
void FixScreenRatio::UpdateRatio() {
  cachedWidth = engine::Screen::width();
  cachedHeight = engine::Screen::height();
  rateW = ScreenWidth() / width;
  rateH = ScreenHeight() / height;
  windowRate = std::min(rateW, rateH);
  MatchCanvas(canvasScaler, rateW > rateH);
}

// Only the screen size is compared. New values in the static width or height take effect at the
// next resize or direct call of UpdateRatio.
void FixScreenRatio::OnFrame() {
  if (IsUpdatePerFrame && (engine::Screen::width() != cachedWidth || engine::Screen::height() != cachedHeight))
    UpdateRatio();
}

// ---- FixScreenRatioShare ----

float FixScreenRatioShare::width = 1920.0f;
float FixScreenRatioShare::height = 1080.0f;
float FixScreenRatioShare::screenRate = 1.0f;
float FixScreenRatioShare::windowRate = 1.0f;

void FixScreenRatioShare::ResetStatics() {
  width = 1920.0f;
  height = 1080.0f;
  screenRate = 1.0f;
  windowRate = 1.0f;
}

// Runs on every frame without comparing sizes, so a new screen size or reference size is picked up
// on the next frame.
void FixScreenRatioShare::Apply() {
  // The lookup is done once, even if it finds nothing, so a canvas or camera added later is not
  // noticed.
  if (!m_found) {
    canvasScaler = sceneObject()->GetComponent<engine::Canvas>();
    canvas = engine::Canvas::Of(sceneObject());
    camera3D = sceneObject()->GetComponent<engine::Camera>();
    m_found = true;
  }
  rateW = ScreenWidth() / width;
  rateH = ScreenHeight() / height;
  engine::Camera* canvasCamera = canvas != nullptr ? canvas->sceneObject()->GetComponent<engine::Camera>() : nullptr;
  float x = 0.0f, y = 0.0f, w = 1.0f, h = 1.0f;
  if (rateW > rateH) {  // wider than 16:9: bars at the sides
    // For 2400 x 1080, w is 1 / 1.25 = 0.8 and x is 0.1, which leaves a bar of a tenth of the
    // screen on either side.
    windowRate = rateH;
    w = rateH / rateW;
    x = (1.0f - w) / 2.0f;
  } else {  // narrower: bars above and below
    // For 1440 x 1080 the rates are 0.75 and 1, so h is 0.75 and y is 0.125.
    windowRate = rateW;
    h = rateW / rateH;
    y = (1.0f - h) / 2.0f;
  }
  MatchCanvas(canvasScaler, rateW > rateH);
  const engine::Rect viewport{x, y, w, h};
  if (canvasCamera != nullptr) canvasCamera->SetRect(viewport);
  // Both lookups can return the same camera, which then needs its viewport set only once.
  if (camera3D != nullptr && camera3D != canvasCamera) camera3D->SetRect(viewport);
}

// ---- UIStretchAdaptater ----

engine::Vector2 UIStretchAdaptater::screenRatio{1.0f, 1.0f};
bool UIStretchAdaptater::bInit = false;
engine::Vector2 UIStretchAdaptater::cachedScreen{1.0f, 1.0f};

void UIStretchAdaptater::ResetStatics() {
  screenRatio = {1.0f, 1.0f};
  bInit = false;
  cachedScreen = {1.0f, 1.0f};
}

// One component stays 1 and the other holds the enlargement: 2400 x 1080 gives {1.25, 1} and 1440
// x 1080 gives {1, 1.3333}. bInit marks the shared ratio as valid for instances created later.
void UIStretchAdaptater::ComputeScreenRatio() {
  const float aspect = ScreenWidth() / ScreenHeight();
  if (aspect > kReferenceAspect)
    screenRatio = {aspect / kReferenceAspect, 1.0f};
  else if (aspect < kReferenceAspect)
    screenRatio = {1.0f, kReferenceAspect / aspect};
  else
    screenRatio = {1.0f, 1.0f};
  cachedScreen = {ScreenWidth(), ScreenHeight()};
  bInit = true;
}

void UIStretchAdaptater::OnCreate() {
  // The sizes are whole pixels held as floats, so a tolerance of 0.5 still catches a change of one
  // pixel.
  if (!bInit || std::fabs(cachedScreen.x - ScreenWidth()) > 0.5f || std::fabs(cachedScreen.y - ScreenHeight()) > 0.5f)
    ComputeScreenRatio();
  Apply();
}

void UIStretchAdaptater::Apply() {
  // The larger component is used on both axes, so the object keeps its proportions and overflows
  // on one axis instead of leaving a gap.
  const float m = std::max(screenRatio.x, screenRatio.y);
  transform().SetLocalScale({m, m, 1.0f});
}

void UIStretchAdaptater::OnFrame() {
  if (!isUpdatePerFrame) return;
  if (std::fabs(cachedScreen.x - ScreenWidth()) > 0.5f || std::fabs(cachedScreen.y - ScreenHeight()) > 0.5f) {
    ComputeScreenRatio();
    Apply();
  }
}

// ---- ZvFixedSizeAdapter ----

void ZvFixedSizeAdapter::Adapt() {
  engine::RectTransform* rect = engine::RectTransform::Ensure(sceneObject());
  // With the anchors at the parent's corners, the offsets set below are distances from the
  // parent's edges.
  rect->SetAnchorMin({0.0f, 0.0f});
  rect->SetAnchorMax({1.0f, 1.0f});
  rect->SetPivot({0.5f, 0.5f});
  const float w = ScreenWidth();
  const float h = ScreenHeight();
  engine::Log::Info("Screen width: " + std::to_string(engine::Screen::width()));
  engine::Log::Info("Screen height: " + std::to_string(engine::Screen::height()));
  const float aspect = w / h;
  // Of these two values one is positive and the other negative unless the screen is 16:9. For 2400
  // x 1080, sides is (2400 - 1920) / 2 = 240 and topAndBottom is (1080 - 1350) / 2 = -135.
  const float sides = (w - h * kReferenceAspect) / 2.0f;
  const float topAndBottom = (h - w / kReferenceAspect) / 2.0f;
  // On a wider screen inScreen21 picks the 240 inset at the sides; without it the panel grows by
  // 135 at top and bottom. On a narrower one inScreen11 picks the inset at top and bottom, and
  // without it the sides overflow. At exactly the reference aspect both flags are false and the
  // offsets stay as they are.
  const bool sideInset = aspect > kReferenceAspect ? inScreen21 : (aspect < kReferenceAspect && !inScreen11);
  const bool verticalInset = aspect > kReferenceAspect ? !inScreen21 : (aspect < kReferenceAspect && inScreen11);
  if (sideInset) {
    SetLeftEdge(*rect, sides);
    SetRightEdge(*rect, sides);
  } else if (verticalInset) {
    SetTopEdge(*rect, topAndBottom);
    SetBottomEdge(*rect, topAndBottom);
  }
}

}  // namespace ZvFramework

namespace Slots {

void UIScaler::OnCreate() {
  rectTransform = sceneObject()->GetComponent<engine::RectTransform>();
  horizontalLayout = sceneObject()->GetComponent<engine::HorizontalLayoutGroup>();
}

engine::Vector2 UIScaler::GetCurrentScale() const {
  const engine::Vector3 scale = transform().GetLocalScale();
  return {scale.x, scale.y};
}

void UIScaler::Adapt() {
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  // The curves are read at long side over short side, so 1080 x 1920 gives the same 1.7778 as 1920
  // x 1080.
  float k = w / h;
  if (k < 1.0f) k = 1.0f / k;
  if (AdaptRectTransfromScaleEnabled) {
    // A curve without keys evaluates to 0, so enabling this without filling the curve shrinks the
    // object to nothing.
    const float c = CurveRectTransformScale.Evaluate(k);
    transform().SetLocalScale({c, c, c});
  }
  if (rectTransform != nullptr) {
    if (AdaptRectTransformLeftEnabled) ZvFramework::SetLeftEdge(*rectTransform, CurveRectTransformLeft.Evaluate(k));
    if (AdaptRectTransformTopEnabled) ZvFramework::SetTopEdge(*rectTransform, CurveRectTransformTop.Evaluate(k));
    if (AdaptRectTransformWidthEnabled)
      rectTransform->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal,
                                               CurveRectTransformWidth.Evaluate(k));
  }
  if (AdaptHorizontalLayoutLeftEnabled && horizontalLayout != nullptr)
    horizontalLayout->padding.left = static_cast<int>(CurveHorizontalLayoutLeft.Evaluate(k));
  // No flag guards this step: once promptTrans is set its y is overwritten, with 0 if the curve
  // has no keys.
  if (promptTrans != nullptr) {
    if (auto* prompt = promptTrans->GetComponent<engine::RectTransform>()) {
      prompt->SetAnchoredPosition({prompt->anchoredPosition().x, curveTransformAnchorsY.Evaluate(k)});
    } else {
      ZvGame::ZvLogger::Error("transform is not RectTransform");
    }
  }
  // Uses w / h and not k, so a portrait screen does not qualify. It comes after the curves and
  // replaces the left edge they set.
  if (openLongScreenAdapt && w / h > 2.0f && rectTransform != nullptr) {
    const float d = w - engine::Screen::safeArea().width;
    engine::Log::Info("Screen: width:" + std::to_string(engine::Screen::width()) +
                      "  height:" + std::to_string(engine::Screen::height()) + "  adaptX :" + std::to_string(d));
    // d is only a threshold. With a safe area 90 narrower than the screen and longScreenAdapteX at
    // 40, both edges move in by 40, not by 90.
    if (d > longScreenAdapteX) {
      ZvFramework::SetLeftEdge(*rectTransform, longScreenAdapteX);
      ZvFramework::SetRightEdge(*rectTransform, longScreenAdapteX);
    }
  }
  if (KeepNoramlSizeTrans.empty()) return;
  engine::Canvas* scaler = nullptr;
  // The search starts at the parent, so a canvas on this object itself is not considered.
  for (engine::Transform* t = transform().parent(); t != nullptr && scaler == nullptr; t = t->parent())
    scaler = t->sceneObject()->GetComponent<engine::Canvas>();
  if (scaler == nullptr) return;
  const float s = AdaptRectTransfromScaleEnabled ? CurveRectTransformScale.Evaluate(w / h) : 1.0f;
  const bool matchHeight = scaler->matchWidthOrHeight() == 1.0f;
  // B and C are the canvas size in its own units. A height match at 2400 x 1080 gives 2400 x 1080;
  // a width match at 1440 x 1080 gives 1920 x 1440.
  const float B = matchHeight ? w / (h / 1080.0f) : 1920.0f;
  const float C = matchHeight ? 1080.0f : h / (w / 1920.0f);
  for (engine::RectTransform* keep : KeepNoramlSizeTrans) {
    if (keep == nullptr) continue;
    // A curve scale of 0.8 gives 1.25, which cancels it; 0 has no inverse and gives 1.
    const float inverse = s != 0.0f ? 1.0f / s : 1.0f;
    engine::Vector3 scale{inverse, inverse, inverse};
    // The sprite's own size is applied before rect() is read, because the factor below is worked
    // out from that rectangle.
    if (auto* image = keep->sceneObject()->GetComponent<engine::Image>();
        image != nullptr && image->sprite() != nullptr)
      keep->SetSizeDelta({image->sprite()->rect().width, image->sprite()->rect().height});
    const engine::Rect r = keep->rect();
    // A 1920 x 1080 rectangle on a 2400 x 1080 canvas gets a factor of 2400 / 1920 = 1.25 on all
    // axes. Empty rectangles are left out, as they would cause a division by zero.
    if ((r.width < B || r.height < C) && r.width > 0.0f && r.height > 0.0f) {
      const float factor = matchHeight ? B / r.width : C / r.height;
      scale = {scale.x * factor, scale.y * factor, scale.z * factor};
    }
    keep->transform().SetLocalScale(scale);
  }
}

}  // namespace Slots
