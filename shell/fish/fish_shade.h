#pragma once
// Keeps a fish's shadow image showing the same sprite as the fish image it follows.

#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/ui/image.h"

namespace ZvFramework {

class FishShade : public engine::Component {
 public:
  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  // The own image, unless one was given.
  void OnCreate() override;
  void OnFrame() override;
  // Fields: "targetImage", the path of the scene object whose image the shadow copies.
  void ApplyFields(const nlohmann::json& fields) override;

  engine::Ref<engine::Image> m_Image;
  engine::Ref<engine::Image> targetImage;
  engine::Transform* m_TargetTs = nullptr;  // the target image's parent, taken on the first copy

 private:
  std::string m_targetPath;
};

}  // namespace ZvFramework
