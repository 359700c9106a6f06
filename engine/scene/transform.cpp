/*
 * Keeps each node's position, rotation and scale relative to its parent and derives world values
 * on demand by walking up m_parent. No world value is cached, so moving a node needs no update
 * below it, while a world read costs a step per ancestor. The child lists are also what
 * SceneObject deletes its children through, so m_parent and the list a node sits in must change
 * together, as they do in SetParent.
 */
#include "engine/scene/transform.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"

namespace engine {
namespace {

// Only an exact zero is special: an axis scaled to 0 has no inverse, and 0 keeps infinities and
// NaN out of the transforms.
float SafeDivide(float value, float by) { return by == 0.0f ? 0.0f : value / by; }

// No rotation and unit scale: the local frame is a plain offset. Rotating by the identity and
// dividing by 1 change no finite value, so this shortcut gives what the full formula gives. Told
// from the bits, which takes a few wide compares instead of seven float ones on every move of a
// child; a rotation with a -0 component goes the full way, to the same values.
bool IsOffsetOnly(const Quaternion& rotation, const Vector3& scale) {
  // memcmp would also compare padding bytes, so both types must be nothing but tightly packed
  // floats.
  static_assert(sizeof(Quaternion) == 4 * sizeof(float) && sizeof(Vector3) == 3 * sizeof(float));
  return std::memcmp(&rotation, &Quaternion::identity, sizeof rotation) == 0 &&
         std::memcmp(&scale, &Vector3::one, sizeof scale) == 0;
}

}  // namespace

// Scales, rotates, then offsets, level by level up to the root. With position (5,0,0), scale 2 and
// no rotation, local (1,0,0) becomes (7,0,0).
Vector3 Transform::TransformPoint(const Vector3& localPoint) const {
  Vector3 inParent = IsOffsetOnly(m_localRotation, m_localScale)
                         ? m_localPosition + localPoint
                         : m_localPosition + m_localRotation * Vector3::Scale(m_localScale, localPoint);
  return m_parent != nullptr ? m_parent->TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint in reverse, ancestors first and then this node's own offset, rotation and
// scale: (7,0,0) gives (7-5)/2 = 1 on x. An axis with zero scale comes back as 0.
Vector3 Transform::InverseTransformPoint(const Vector3& worldPoint) const {
  Vector3 inParent = m_parent != nullptr ? m_parent->InverseTransformPoint(worldPoint) : worldPoint;
  if (IsOffsetOnly(m_localRotation, m_localScale)) return inParent - m_localPosition;
  Vector3 unrotated = Quaternion::Inverse(m_localRotation) * (inParent - m_localPosition);
  return {SafeDivide(unrotated.x, m_localScale.x), SafeDivide(unrotated.y, m_localScale.y),
          SafeDivide(unrotated.z, m_localScale.z)};
}

Vector3 Transform::GetPosition() const {
  return m_parent != nullptr ? m_parent->TransformPoint(m_localPosition) : m_localPosition;
}

void Transform::SetPosition(const Vector3& position) {
  m_localPosition = m_parent != nullptr ? m_parent->InverseTransformPoint(position) : position;
}

// Normalized at each level so rounding errors do not build up along the chain.
Quaternion Transform::GetRotation() const {
  return m_parent != nullptr ? (m_parent->GetRotation() * m_localRotation).normalized() : m_localRotation;
}

void Transform::SetRotation(const Quaternion& rotation) {
  // World rotation is parent times local, so the parent's inverse has to be applied on the left.
  m_localRotation = m_parent != nullptr ? (Quaternion::Inverse(m_parent->GetRotation()) * rotation).normalized()
                                        : rotation.normalized();
}

// Multiplies axis by axis and ignores rotation between levels, so it cannot express the skew of a
// rotated child under an unevenly scaled parent.
Vector3 Transform::GetLossyScale() const {
  return m_parent != nullptr ? Vector3::Scale(m_parent->GetLossyScale(), m_localScale) : m_localScale;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->m_parent != nullptr) t = t->m_parent;
  return t;
}

// A transform counts as a child of itself, which is how SetParent also refuses a node as its own
// parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->m_parent) {
    if (t == &ancestor) return true;
  }
  return false;
}

std::vector<Transform*>& Transform::Siblings() const {
  return m_parent != nullptr ? m_parent->m_children : detail::RootTransforms();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == m_parent) return;
  if (parent != nullptr && parent->IsChildOf(*this)) {
    Log::Error("Transform::SetParent: '" + m_owner->GetName() +
               "' cannot become a child of itself or of its own descendant; pick a parent outside its subtree");
    return;
  }
  if (parent != nullptr && parent->m_owner->IsInDestroyedSubtree()) {
    Log::Error("Transform::SetParent: the new parent of '" + m_owner->GetName() +
               "' is being destroyed; pick a live parent");
    return;
  }
  // World values are derived through m_parent, so they must be read before it changes.
  const Vector3 worldPosition = GetPosition();
  const Quaternion worldRotation = GetRotation();
  const Vector3 worldScale = GetLossyScale();

  // Siblings() follows m_parent: this call means the old list, the one after the assignment the
  // new list. Swapping the steps would leave the node in the old one.
  std::erase(Siblings(), this);
  m_parent = parent;
  Siblings().push_back(this);

  if (worldPositionStays) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    Vector3 parentScale = parent != nullptr ? parent->GetLossyScale() : Vector3::one;
    // World scale 4 under a parent of scale 2 gives local 2; where the parent's axis is 0, the
    // local scale becomes 0.
    m_localScale = {SafeDivide(worldScale.x, parentScale.x), SafeDivide(worldScale.y, parentScale.y),
                    SafeDivide(worldScale.z, parentScale.z)};
  }
  // Last, because hooks may run here and should find the links and local values already settled.
  m_owner->UpdateActiveInHierarchy();
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return m_children[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  const auto& siblings = Siblings();
  auto it = std::find(siblings.begin(), siblings.end(), this);
  return it == siblings.end() ? 0 : static_cast<int>(it - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
  auto& siblings = Siblings();
  // Removed before clamping, so the top index is the count of the others. Moving A to 2 in A, B, C
  // leaves B, C and then gives B, C, A; larger values end up there too, and negative ones go
  // first.
  std::erase(siblings, this);
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(Siblings().size())); }

// Unlike SceneObject::Find, this also matches inactive children. Each level strips leading
// slashes, so "a//b" works like "a/b", and an empty path gives this transform.
Transform* Transform::Find(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return const_cast<Transform*>(this);
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  // Several children may share a name: try each, so "a/b" finds b under any child named a.
  for (Transform* child : m_children) {
    if (child->m_owner->GetName() != head) continue;
    if (rest.empty()) return child;
    if (Transform* found = child->Find(rest)) return found;
  }
  return nullptr;
}

}  // namespace engine
