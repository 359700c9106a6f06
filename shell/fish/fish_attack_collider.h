#pragma once
// On an attacking fish: reports the other fish its collider touches to a Lua listener, by the
// name of that fish's object (the parent of its collider).

#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "lua/function.h"

namespace engine {
class Collider2D;
}

namespace ZvFramework {

class FishAttackCollider : public engine::Component {
 public:
  void OnCreate() override;
  void OnDestroy() override { luaFunc.Reset(); }
  void AddAttackListener(const lua::Function& func) { luaFunc = func; }
  void EnableAttack(bool state);
  void OnTriggerEnter2D(engine::Collider2D& other) override;

  lua::Function luaFunc;
  engine::Ref<engine::Collider2D> attacCollider;
};

}  // namespace ZvFramework
