/*
 * Each frame casts a ray from the object's position along its forward axis, flattened to x and y,
 * and deactivates the parent of a hit fish collider.
 */
#include "fish/fish_raycast.h"

#include "diag/log.h"
#include "engine/scene/scene_object.h"
#include "fish/bullet_collider.h"

namespace ZvFramework {

void FishRaycast::OnFrame() {
  const engine::Vector3 position = transform().GetPosition();
  const engine::Vector3 ahead = transform().forward();
  origin = {position.x, position.y};
  forward = {ahead.x, ahead.y};
  direction = forward;
  hit = engine::Physics2D::Raycast(origin, direction, distance);
  if (!hit) return;
  engine::SceneObject* other = hit.collider->sceneObject();
  if (!other->CompareTag(BulletCollider::FISH_TAG)) return;
  engine::SceneObject* theirs = other->parent();
  // Colliders under this object's own parent are ignored, so a fish does not deactivate itself.
  if (theirs == nullptr || theirs == sceneObject()->parent()) return;
  LOG::Log("hit  " + theirs->GetName());
  theirs->SetActive(false);
}

}  // namespace ZvFramework
