/*
 * Moves the lower left corner of the camera's viewport at random while a shake runs and puts it
 * back at the end. shake only sets a flag; OnFrame counts shakeTime down, and Restore reloads time
 * and rate from the configured fields for the next shake.
 */
#include "fish/cam_shake.h"

#include "engine/runtime/time.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/field_reader.h"
#include "luahost/util.h"

namespace ZvFramework {

void CamShake::ApplyFields(const nlohmann::json& fields) {
  const engine::FieldReader reader(fields);
  reader.Read("shakeLevel", shakeLevel);
  reader.Read("setShakeTime", setShakeTime);
  reader.Read("shakeFps", shakeFps);
}

void CamShake::OnCreate() {
  selfCamera = sceneObject()->GetComponent<engine::Camera>();
  changeRect = {0.0f, 0.0f, 1.0f, 1.0f};
}

void CamShake::OnFirstActive() { Restore(); }

void CamShake::Restore() {
  fps = shakeFps;
  shakeTime = setShakeTime;
  frameTime = 0.03f;
  shakeDelta = 0.005f;
}

// Moves the left and bottom edges to the given places; the right and top edges stay.
void CamShake::SetLeftBottom(float left, float bottom) {
  const float right = changeRect.xMax();
  const float top = changeRect.yMax();
  changeRect = {left, bottom, right - left, top - bottom};
  if (engine::Camera* camera = selfCamera.Get()) camera->SetRect(changeRect);
}

void CamShake::OnFrame() {
  if (!isshakeCamera || shakeTime <= 0) return;
  const float dt = static_cast<float>(engine::Time::deltaTime());
  shakeTime -= dt;
  if (shakeTime <= 0) {
    SetLeftBottom(0.0f, 0.0f);
    isshakeCamera = false;
    Restore();
    return;
  }
  frameTime += dt;
  // At 45 moves a second the gap is about 0.022 s. Restore sets frameTime to 0.03, already above
  // that, so a shake moves the viewport without waiting a gap first.
  if (frameTime > 1.0f / fps) {
    frameTime = 0;
    // With shakeLevel 3 and shakeDelta 0.005 each edge lands between -0.005 and 0.01.
    SetLeftBottom(shakeDelta * (shakeLevel * Util::Random(0.0f, 1.0f) - 1),
                  shakeDelta * (shakeLevel * Util::Random(0.0f, 1.0f) - 1));
  }
}

}  // namespace ZvFramework
