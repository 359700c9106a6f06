#include "fish/bullet_collider.h"

#include "engine/physics/collider.h"
#include "engine/scene/scene_object.h"
#include "fish/fish_controller.h"

namespace ZvFramework {

void BulletCollider::AttachColliderListener(const lua::Function& func, bool stay) {
  luaFunc = func;
  stayCollider = stay;
}

void BulletCollider::OnTriggerEnter2D(engine::Collider2D& other) {
  if (!luaFunc || !other.sceneObject()->CompareTag(FISH_TAG)) return;
  auto* fish = other.sceneObject()->GetComponentInParent<FishController>();
  if (fish == nullptr) return;
  // The listener may destroy this bullet or attach another one: take it out first.
  lua::Function listener = luaFunc;
  if (!stayCollider) luaFunc.Reset();
  listener.Call(fish->sceneObject()->GetName());
}

}  // namespace ZvFramework
