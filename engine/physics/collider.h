#pragma once
// Colliders and ray casts.
//
// Collider2D / BoxCollider2D: a box of `size` around the object's position plus `offset`, in the
// xy plane, scaled and turned with the object (its world box is the bounding box of the turned
// corners). Physics2D::Simulate, run by the frame loop after every fixed step, finds the pairs
// of enabled colliders on active objects that overlap where at least one is a trigger, and sends
// OnTriggerEnter2D when a pair starts to touch, OnTriggerStay2D while it goes on and
// OnTriggerExit2D when it ends (a collider disabled or destroyed ends its pairs), to every
// component of both objects. No bodies are needed. Physics2D::Raycast finds the nearest collider
// a ray meets within a distance (a ray of length 0 finds one containing its origin).
//
// BoxCollider / Physics::Raycast: the same box in three dimensions, for 3D ray casts only.
//
// Left out: rigid bodies, forces, collisions that push, other shapes, contact points and
// continuous detection. Main thread only.

#include <limits>
#include <map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/component.h"
#include "engine/scene/math.h"
#include "engine/ui/rect.h"
#include "engine/ui/vector2.h"

namespace engine {

class Collider2D : public Component {
 public:
  bool isTrigger() const { return m_isTrigger; }
  void SetIsTrigger(bool trigger) { m_isTrigger = trigger; }
  Vector2 offset() const { return m_offset; }
  void SetOffset(const Vector2& offset) { m_offset = offset; }
  // The world box in the xy plane.
  virtual Rect WorldBounds() const = 0;
  bool OverlapPoint(const Vector2& point) const { return WorldBounds().Contains(point); }

  void OnEnable() override;
  void OnDisable() override;
  // Fields: "isTrigger", "offset" ([x, y]).
  void ApplyFields(const nlohmann::json& fields) override;

 protected:
  Collider2D() = default;

 private:
  bool m_isTrigger = false;
  Vector2 m_offset;
};

class BoxCollider2D : public Collider2D {
 public:
  Vector2 size() const { return m_size; }
  void SetSize(const Vector2& size) { m_size = size; }
  Rect WorldBounds() const override;
  // Fields: those of Collider2D, "size" ([w, h]).
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  Vector2 m_size{1.0f, 1.0f};
};

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vector2 point;
  Vector2 normal;
  float distance = 0.0f;
  float fraction = 0.0f;
  explicit operator bool() const { return collider != nullptr; }
};

class Physics2D {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  static RaycastHit2D Raycast(const Vector2& origin, const Vector2& direction, float distance = kInfinity,
                              int layerMask = -1);
  static Collider2D* OverlapPoint(const Vector2& point, int layerMask = -1);
  // The trigger pass (the frame loop runs it after each fixed step).
  static void Simulate();
  // Colliders taking part now (enabled, on active objects).
  static const std::vector<Collider2D*>& colliders();
  // Forgets every contact (Player::ResetForTests).
  static void Reset();

 private:
  friend class Collider2D;
  static void Register(Collider2D* collider);
  static void Unregister(Collider2D* collider);
};

class BoxCollider : public Component {
 public:
  Vector3 center() const { return m_center; }
  void SetCenter(const Vector3& center) { m_center = center; }
  Vector3 size() const { return m_size; }
  void SetSize(const Vector3& size) { m_size = size; }
  bool isTrigger() const { return m_isTrigger; }
  void SetIsTrigger(bool trigger) { m_isTrigger = trigger; }
  // World bounds as min and max corners.
  std::pair<Vector3, Vector3> WorldBounds() const;
  // Fields: "center" ([x, y, z]), "size" ([x, y, z]), "isTrigger".
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  Vector3 m_center;
  Vector3 m_size = Vector3::one;
  bool m_isTrigger = false;
};

struct Ray {
  Vector3 origin;
  Vector3 direction;  // normalised
  Ray() = default;
  Ray(const Vector3& o, const Vector3& d) : origin(o), direction(d.normalized()) {}
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct RaycastHit {
  BoxCollider* collider = nullptr;
  Vector3 point;
  float distance = 0.0f;
  explicit operator bool() const { return collider != nullptr; }
};

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // The nearest enabled box collider on an active object of the masked layers the ray meets.
  static RaycastHit Raycast(const Ray& ray, float maxDistance = kInfinity, int layerMask = -1);
};

}  // namespace engine
