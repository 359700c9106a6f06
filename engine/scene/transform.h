#pragma once
// Position, rotation and scale of a scene object, and its place in the hierarchy. Every scene
// object has exactly one; it lives inside the scene object and is not an Object of its own.
// World values are derived from the parent chain on every read (no caching): hierarchies here
// are shallow and reads are few compared to the cost of keeping caches right.

#include <string_view>
#include <vector>

#include "engine/scene/math.h"

namespace engine {

class SceneObject;

class Transform {
 public:
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject* sceneObject() const { return m_owner; }

  Vector3 GetLocalPosition() const { return m_localPosition; }
  void SetLocalPosition(const Vector3& position) { m_localPosition = position; }
  Quaternion GetLocalRotation() const { return m_localRotation; }
  // Stored normalised (a rotation already of exactly unit length is stored as it is, which is
  // what normalising it gives).
  void SetLocalRotation(const Quaternion& rotation) {
    m_localRotation = Quaternion::Dot(rotation, rotation) == 1.0f ? rotation : rotation.normalized();
  }
  // For a rotation the caller has just normalised itself (per-frame movers): stored as it is,
  // without a second normalisation.
  void SetLocalRotationNormalized(const Quaternion& unitRotation) { m_localRotation = unitRotation; }
  Vector3 GetLocalScale() const { return m_localScale; }
  void SetLocalScale(const Vector3& scale) { m_localScale = scale; }
  Vector3 GetLocalEulerAngles() const { return m_localRotation.eulerAngles(); }
  void SetLocalEulerAngles(const Vector3& degrees) { m_localRotation = Quaternion::Euler(degrees); }

  Vector3 GetPosition() const;
  void SetPosition(const Vector3& position);
  Quaternion GetRotation() const;
  void SetRotation(const Quaternion& rotation);
  Vector3 GetEulerAngles() const { return GetRotation().eulerAngles(); }
  void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }
  // World scale as the product of the local scales. Exact without rotations; with rotated,
  // non-uniformly scaled parents a world scale is a skew and this is its closest axis-aligned
  // reading.
  Vector3 GetLossyScale() const;

  Vector3 forward() const { return GetRotation() * Vector3::forward; }
  Vector3 right() const { return GetRotation() * Vector3::right; }
  Vector3 up() const { return GetRotation() * Vector3::up; }

  Vector3 TransformPoint(const Vector3& localPoint) const;
  Vector3 InverseTransformPoint(const Vector3& worldPoint) const;
  Vector3 TransformDirection(const Vector3& localDirection) const { return GetRotation() * localDirection; }
  Vector3 InverseTransformDirection(const Vector3& worldDirection) const {
    return Quaternion::Inverse(GetRotation()) * worldDirection;
  }

  Transform* parent() const { return m_parent; }
  Transform* root();
  // Moves this object under `parent` (null: to the scene's roots), as the last child. With
  // `worldPositionStays` the world position, rotation and scale are kept; otherwise the local
  // values are. Refused (with an error) for a parent inside this object's own subtree.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too

  int childCount() const { return static_cast<int>(m_children.size()); }
  Transform* GetChild(int index) const;  // null when out of range
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);  // clamped to the valid range
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // Descendant by relative path "a/b/c" (names of children, inactive ones included).
  Transform* Find(std::string_view path) const;

 private:
  friend class SceneObject;
  explicit Transform(SceneObject* owner) : m_owner(owner) {}
  std::vector<Transform*>& Siblings() const;

  SceneObject* m_owner;
  Transform* m_parent = nullptr;
  std::vector<Transform*> m_children;
  Vector3 m_localPosition;
  Quaternion m_localRotation;
  Vector3 m_localScale = Vector3::one;
};

}  // namespace engine
