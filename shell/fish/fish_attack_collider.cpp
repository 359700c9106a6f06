/*
 * Filters trigger contacts down to other fish and passes the touched fish's object name to one Lua
 * function. A contact counts when the other collider has the fish tag and a different parent
 * object.
 */
#include "fish/fish_attack_collider.h"

#include "diag/log.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene_object.h"
#include "fish/bullet_collider.h"

namespace ZvFramework {

namespace {

engine::SceneObject* ParentOf(engine::SceneObject* object) { return object != nullptr ? object->parent() : nullptr; }
std::string NameOf(engine::SceneObject* object) { return object != nullptr ? object->GetName() : std::string(); }

}  // namespace

void FishAttackCollider::OnCreate() { attacCollider = sceneObject()->GetComponent<engine::Collider2D>(); }

void FishAttackCollider::EnableAttack(bool state) {
  if (engine::Collider2D* collider = attacCollider.Get()) collider->SetEnabled(state);
}

void FishAttackCollider::OnTriggerEnter2D(engine::Collider2D& other) {
  if (!other.sceneObject()->CompareTag(BulletCollider::FISH_TAG)) return;
  engine::SceneObject* own = ParentOf(sceneObject());
  engine::SceneObject* theirs = ParentOf(other.sceneObject());
  // Two colliders without a parent compare equal as well, both parents being null, and are
  // skipped.
  if (own == theirs) return;  // the fish's own colliders
  LOG::Log("collider success " + NameOf(own) + ", collider " + NameOf(theirs));
  if (!luaFunc) return;
  LOG::Log("collider fish" + NameOf(theirs));
  // The name is empty when the other collider has no parent.
  luaFunc.Call(NameOf(theirs));
}

}  // namespace ZvFramework
