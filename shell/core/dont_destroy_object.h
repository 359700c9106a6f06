#pragma once
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace ZvFramework {

// Keeps its scene object across scene changes; placed on objects in templates.
class DontDestroyObject : public engine::Component {
 protected:
  void OnCreate() override { sceneObject()->DontDestroyOnLoad(); }
};

}  // namespace ZvFramework
