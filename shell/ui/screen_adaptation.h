#pragma once
// Fitting the UI, authored for a 1920 x 1080 landscape screen, to the device's screen.
//
//   FixScreenRatio       the canvas matches the height on screens wider than 16:9, else the width
//   FixScreenRatioShare  the same, and pillarboxes or letterboxes the cameras to 16:9
//   UIStretchAdaptater   scales an object up so that it covers the screen
//   ZvFixedSizeAdapter   keeps a full-screen panel at 16:9 inside the screen, or lets it overflow
//   UIScaler             positions, sizes and scales one rectangle from curves of the aspect ratio
//
// The canvas scaler is the Canvas' reference-resolution mode (matchWidthOrHeight). The canvas'
// camera is the Camera on the canvas' object.

#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/ui/vector2.h"

namespace engine {
class Camera;
class Canvas;
class HorizontalLayoutGroup;
class RectTransform;
}  // namespace engine

namespace ZvFramework {

// A curve of the aspect ratio: keys sorted by time, values interpolated linearly between them and
// held beyond the first and the last key. No keys give 0.
class UiCurve {
 public:
  struct Key {
    float time;
    float value;
  };
  UiCurve() = default;
  UiCurve(std::vector<Key> keys);
  void AddKey(float time, float value);
  float Evaluate(float time) const;
  bool empty() const { return m_keys.empty(); }

 private:
  std::vector<Key> m_keys;
};

// Edges of a rectangle against its anchors, as the adapters set them.
void SetLeftEdge(engine::RectTransform& rect, float value);
void SetRightEdge(engine::RectTransform& rect, float value);
void SetTopEdge(engine::RectTransform& rect, float value);
void SetBottomEdge(engine::RectTransform& rect, float value);

class FixScreenRatio : public engine::Component {
 public:
  static float width;
  static float height;
  static float screenRate;
  static float windowRate;

  float rateW = 1.0f;
  float rateH = 1.0f;
  bool IsUpdatePerFrame = true;
  int cachedWidth = 0;
  int cachedHeight = 0;
  engine::Canvas* canvasScaler = nullptr;
  engine::Camera* camera3D = nullptr;

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void OnCreate() override;
  void OnFrame() override;
  void UpdateRatio();
  static void ResetStatics();
};

class FixScreenRatioShare : public engine::Component {
 public:
  static float width;
  static float height;
  static float screenRate;
  static float windowRate;

  float rateW = 1.0f;
  float rateH = 1.0f;
  engine::Canvas* canvasScaler = nullptr;
  engine::Canvas* canvas = nullptr;
  engine::Camera* camera3D = nullptr;

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void OnFirstActive() override { Apply(); }
  void OnFrame() override { Apply(); }
  void Apply();
  static void ResetStatics();

 private:
  bool m_found = false;
};

class UIStretchAdaptater : public engine::Component {
 public:
  static engine::Vector2 screenRatio;
  static bool bInit;
  static engine::Vector2 cachedScreen;
  bool isUpdatePerFrame = false;

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void OnCreate() override;
  void OnFrame() override;
  void Apply();
  static void ComputeScreenRatio();
  static void ResetStatics();
};

class ZvFixedSizeAdapter : public engine::Component {
 public:
  bool inScreen21 = false;
  bool inScreen11 = false;
  void OnCreate() override { Adapt(); }
  void Adapt();
};

}  // namespace ZvFramework

namespace Slots {

class UIScaler : public engine::Component {
 public:
  engine::RectTransform* rectTransform = nullptr;
  engine::HorizontalLayoutGroup* horizontalLayout = nullptr;
  engine::Canvas* canvasScale = nullptr;
  ZvFramework::UiCurve CurveRectTransformScale;
  bool AdaptRectTransfromScaleEnabled = false;
  ZvFramework::UiCurve CurveRectTransformLeft;
  bool AdaptRectTransformLeftEnabled = false;
  ZvFramework::UiCurve CurveRectTransformTop;
  bool AdaptRectTransformTopEnabled = false;
  ZvFramework::UiCurve CurveRectTransformWidth;
  bool AdaptRectTransformWidthEnabled = false;
  ZvFramework::UiCurve CurveHorizontalLayoutLeft;
  bool AdaptHorizontalLayoutLeftEnabled = false;
  ZvFramework::UiCurve curveTransformAnchorsY;
  engine::SceneObject* promptTrans = nullptr;
  bool openLongScreenAdapt = false;
  float longScreenAdapteX = 40.0f;
  std::vector<engine::RectTransform*> KeepNoramlSizeTrans;

  void OnCreate() override;
  void OnEnable() override { Adapt(); }
  void OnFirstActive() override { Adapt(); }
  void Adapt();
  engine::Vector2 GetCurrentScale() const;
};

}  // namespace Slots
