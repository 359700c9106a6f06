#pragma once
// Casts a short ray ahead of a fish each frame and takes out the other fish it meets.

#include "engine/physics/collider.h"
#include "engine/scene/component.h"
#include "engine/ui/vector2.h"

namespace ZvFramework {

class FishRaycast : public engine::Component {
 public:
  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  void OnFrame() override;

  float distance = 1.0f;
  engine::Vector2 forward;
  engine::Vector2 origin;
  engine::Vector2 direction;
  engine::RaycastHit2D hit;
};

}  // namespace ZvFramework
