#pragma once
// The guide highlight mask lives in a higher layer (the UI toolkit); it installs these at start-up
// so that Util.SetGuideUI and Util.SetSquareGuideUI can reach it. Each returns false when `go`
// carries no mask.

#include <functional>

namespace engine {
class SceneObject;
}

namespace ZvFramework {

struct GuideMaskHooks {
  using Round = std::function<bool(engine::SceneObject* go, engine::SceneObject* target, engine::SceneObject* canvas,
                                   float cen, float cen2, float silder)>;
  using Square = std::function<bool(engine::SceneObject* go, engine::SceneObject* target, engine::SceneObject* canvas)>;
  static Round& round() {
    static Round hook;
    return hook;
  }
  static Square& square() {
    static Square hook;
    return hook;
  }
};

}  // namespace ZvFramework
