#pragma once
// On a bullet: reports the fish its trigger collider touches to a Lua listener, by the fish's
// object name. Without the stay flag only the first fish is reported: the listener is released
// after that call.

#include "engine/scene/component.h"
#include "lua/function.h"

namespace engine {
class Collider2D;
}

namespace ZvFramework {

class BulletCollider : public engine::Component {
 public:
  static constexpr const char* FISH_TAG = "Fish";

  void AttachColliderListener(const lua::Function& func, bool stay);
  void OnTriggerEnter2D(engine::Collider2D& other) override;
  void OnDestroy() override { luaFunc.Reset(); }

  lua::Function luaFunc;
  bool stayCollider = false;
};

}  // namespace ZvFramework
