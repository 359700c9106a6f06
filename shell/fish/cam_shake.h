#pragma once
// Shakes a camera for a moment: its viewport's left and bottom edges jump by a small random
// amount a few dozen times a second, then go back.

#include "engine/camera/camera.h"
#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/ui/rect.h"

namespace ZvFramework {

class CamShake : public engine::Component {
 public:
  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void OnCreate() override;
  void OnFirstActive() override;
  void OnFrame() override;
  // Fields: "shakeLevel", "setShakeTime", "shakeFps".
  void ApplyFields(const nlohmann::json& fields) override;

  void shake() { isshakeCamera = true; }

  bool isshakeCamera = false;
  float shakeLevel = 3.0f;
  float setShakeTime = 0.2f;
  float shakeFps = 45.0f;
  float fps = 45.0f;
  float shakeTime = 0.2f;
  float frameTime = 0.03f;
  float shakeDelta = 0.005f;
  engine::Ref<engine::Camera> selfCamera;
  engine::Rect changeRect{0.0f, 0.0f, 1.0f, 1.0f};

 private:
  void Restore();
  void SetLeftBottom(float left, float bottom);
};

}  // namespace ZvFramework
