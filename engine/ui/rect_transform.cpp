/*
 * Lays an element out against its parent's rectangle and converts between its local space, the
 * world and the screen. The local position is a reference point derived from anchors and pivot,
 * plus the anchored position. Nothing is pushed down the hierarchy: Sync runs when a value is read
 * or set, asks the parent for its rectangle, which syncs the parent in turn, and reconciles the
 * Transform with the anchored position. An object with an enabled root canvas is left out of this
 * and takes its size from the canvas.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/field_reader.h"

namespace engine {

// Returns the rectangle already there rather than adding a second, so components sharing an object
// can each call it on creation.
RectTransform* RectTransform::Ensure(SceneObject* object) {
  if (object == nullptr) return nullptr;
  if (RectTransform* existing = object->GetComponent<RectTransform>()) return existing;
  return object->AddComponent<RectTransform>();
}

bool RectTransform::DrivenByCanvas() const {
  const SceneObject* owner = sceneObject();
  if (owner == nullptr) return false;
  for (const Canvas* c : owner->GetComponents<Canvas>()) {
    if (c->enabled() && c->isRootCanvas()) return true;
  }
  return false;
}

Rect RectTransform::ParentRect() const {
  const SceneObject* parent = sceneObject() != nullptr ? sceneObject()->parent() : nullptr;
  const RectTransform* parentRect = parent != nullptr ? parent->GetComponent<RectTransform>() : nullptr;
  // Under a plain scene object the element lays out against an empty rectangle at the parent's
  // origin: anchors then mean nothing and the anchored position is the local position.
  return parentRect != nullptr ? parentRect->rect() : Rect();
}

// The point between the two anchors at the pivot's fraction, in the parent's local space. For a
// parent spanning -100 to 100 with anchors 0 and 0.5 and pivot 0.5, that is halfway from -100 to
// 0: -50.
Vector2 RectTransform::AnchorReference(const Rect& parentRect) const {
  const Vector2 low = parentRect.PointAt(m_anchorMin);
  const Vector2 high = parentRect.PointAt(m_anchorMax);
  return {low.x + (high.x - low.x) * m_pivot.x, low.y + (high.y - low.y) * m_pivot.y};
}

void RectTransform::WriteLocal(const Vector2& local) const {
  Transform& t = sceneObject()->transform();
  const Vector3 current = t.GetLocalPosition();
  // z is kept, since layout only owns x and y, and an unchanged position is not written again.
  if (current.x != local.x || current.y != local.y) t.SetLocalPosition({local.x, local.y, current.z});
  // Remembered so that the next Sync can tell this write from a move made by other code.
  m_seenLocal = local;
}

// Works in both directions. With reference 50 and anchored position 10 the local position is 60;
// if other code moves it to 80, the anchored position becomes 30, but if the parent's layout
// shifts the reference to 100, the transform is moved to 110.
void RectTransform::Sync() const {
  if (sceneObject() == nullptr || DrivenByCanvas()) return;
  const Vector2 reference = AnchorReference(ParentRect());
  const Vector3 local = sceneObject()->transform().GetLocalPosition();
  if (!m_synced) {
    // A new element: the transform's local x/y (a template's "position", or a place set before
    // the element got its rectangle) is taken as its anchored position.
    m_synced = true;
    m_anchoredPosition = Vector2(local.x, local.y);
    WriteLocal(reference + m_anchoredPosition);
    return;
  }
  // Exact comparison on purpose: the values are the very floats written last time, so any
  // difference means someone else moved the transform.
  const bool movedElsewhere = local.x != m_seenLocal.x || local.y != m_seenLocal.y;
  if (movedElsewhere) {
    m_anchoredPosition = Vector2(local.x, local.y) - reference;
    m_seenLocal = Vector2(local.x, local.y);
  } else {
    WriteLocal(reference + m_anchoredPosition);
  }
}

Vector2 RectTransform::anchoredPosition() const {
  Sync();
  return m_anchoredPosition;
}

void RectTransform::SetAnchoredPosition(const Vector2& value) {
  // Uses up the first-time adoption of the transform's place. Otherwise a later Sync would take
  // the position written below for an anchored one and add the reference twice.
  Sync();
  m_anchoredPosition = value;
  if (sceneObject() != nullptr && !DrivenByCanvas()) WriteLocal(AnchorReference(ParentRect()) + value);
}

void RectTransform::SetAnchorMin(const Vector2& value) {
  // Must precede the change, so that a move made by other code is measured against the old
  // anchors. The anchored position is then kept and the element moves with its new reference; the
  // other anchor and the pivot work alike.
  Sync();
  m_anchorMin = value;
  SetAnchoredPosition(m_anchoredPosition);
}

void RectTransform::SetAnchorMax(const Vector2& value) {
  Sync();
  m_anchorMax = value;
  SetAnchoredPosition(m_anchoredPosition);
}

void RectTransform::SetPivot(const Vector2& value) {
  Sync();
  m_pivot = value;
  SetAnchoredPosition(m_anchoredPosition);
}

// Needs no write: the element's own position does not depend on its size, and children read the
// new size at their next Sync.
void RectTransform::SetSizeDelta(const Vector2& value) { m_sizeDelta = value; }

Vector2 RectTransform::offsetMin() const { return anchoredPosition() - Vector2::Scale(m_sizeDelta, m_pivot); }

Vector2 RectTransform::offsetMax() const {
  return anchoredPosition() + Vector2::Scale(m_sizeDelta, Vector2::one - m_pivot);
}

// Moves the minimum corner and leaves the maximum where it is. With anchored position 10, size
// delta 40 and pivot 0.25 the offsets are 0 and 40; setting the minimum to 8 gives size delta 32
// and position 16, so the offsets are 8 and 40.
void RectTransform::SetOffsetMin(const Vector2& value) {
  const Vector2 offset = value - offsetMin();
  m_sizeDelta -= offset;
  SetAnchoredPosition(anchoredPosition() + Vector2::Scale(offset, Vector2::one - m_pivot));
}

void RectTransform::SetOffsetMax(const Vector2& value) {
  const Vector2 offset = value - offsetMax();
  m_sizeDelta += offset;
  // The mirror case: the position moves by the pivot's share of the growth, which keeps the
  // minimum corner in place.
  SetAnchoredPosition(anchoredPosition() + Vector2::Scale(offset, m_pivot));
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const int i = static_cast<int>(axis);
  const float parentSize = ParentRect().size()[i];
  // Solves the size formula of rect() for the size delta: with a parent of 200, anchors 0 and 0.5
  // and a wanted size of 120, it is 20. With anchors apart, a later change of the parent still
  // changes the size.
  m_sizeDelta[i] = size - parentSize * (m_anchorMax[i] - m_anchorMin[i]);
}

Rect RectTransform::rect() const {
  Vector2 size;
  Vector2 pivot = m_pivot;
  if (DrivenByCanvas()) {
    for (const Canvas* c : sceneObject()->GetComponents<Canvas>()) {
      if (c->enabled() && c->isRootCanvas()) {
        size = c->size();
        break;
      }
    }
    pivot = {0.5f, 0.5f};
  } else {
    Sync();
    const Vector2 parentSize = ParentRect().size();
    size = Vector2::Scale(parentSize, m_anchorMax - m_anchorMin) + m_sizeDelta;
  }
  // The pivot is the local origin: a width of 100 with pivot 0.25 spans -25 to 75.
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  // Comes before the corners are transformed, because its Sync may still move the transform. The
  // corners run min/min, min/max, max/max, max/min.
  const Rect r = rect();
  const Transform& t = sceneObject()->transform();
  return {t.TransformPoint({r.xMin(), r.yMin(), 0.0f}), t.TransformPoint({r.xMin(), r.yMax(), 0.0f}),
          t.TransformPoint({r.xMax(), r.yMax(), 0.0f}), t.TransformPoint({r.xMax(), r.yMin(), 0.0f})};
}

Canvas* RectTransform::canvas() const { return Canvas::Of(sceneObject()); }

Canvas* RectTransform::rootCanvas() const {
  Canvas* nearest = canvas();
  return nearest != nullptr ? nearest->rootCanvas() : nullptr;
}

Vector2 RectTransform::WorldToScreenPoint(const Vector3& worldPoint) const {
  Canvas* root = rootCanvas();
  // Without a canvas, world x and y serve as screen pixels; the conversions back assume the same.
  if (root == nullptr) return {worldPoint.x, worldPoint.y};
  const Vector3 inCanvas = root->sceneObject()->transform().InverseTransformPoint(worldPoint);
  return root->CanvasToScreenPoint({inCanvas.x, inCanvas.y});
}

// The upright box around the corners, so for a rotated element it is larger than the element
// itself.
Rect RectTransform::screenRect() const {
  const auto corners = GetWorldCorners();
  Vector2 low = WorldToScreenPoint(corners[0]);
  Vector2 high = low;
  for (const Vector3& corner : corners) {
    const Vector2 p = WorldToScreenPoint(corner);
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  return Rect::MinMax(low, high);
}

bool RectTransform::ScreenPointToWorldPoint(const Vector2& screenPoint, Vector3& worldPoint) const {
  Canvas* root = rootCanvas();
  if (root == nullptr) {
    worldPoint = {screenPoint.x, screenPoint.y, sceneObject()->transform().GetPosition().z};
    return true;
  }
  const Vector2 inCanvas = root->ScreenToCanvasPoint(screenPoint);
  const Transform& canvasTransform = root->sceneObject()->transform();
  // The canvas' plane, then onto this element's plane (its local z = 0).
  Vector3 world = canvasTransform.TransformPoint({inCanvas.x, inCanvas.y, 0.0f});
  const Transform& own = sceneObject()->transform();
  Vector3 local = own.InverseTransformPoint(world);
  // A scale of zero can make the inverse infinite or NaN; worldPoint is then left as it was.
  if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
  local.z = 0.0f;
  worldPoint = own.TransformPoint(local);
  return true;
}

bool RectTransform::ScreenPointToLocalPoint(const Vector2& screenPoint, Vector2& localPoint) const {
  Canvas* root = rootCanvas();
  Vector3 world;
  if (root == nullptr) {
    world = {screenPoint.x, screenPoint.y, 0.0f};
  } else {
    const Vector2 inCanvas = root->ScreenToCanvasPoint(screenPoint);
    world = root->sceneObject()->transform().TransformPoint({inCanvas.x, inCanvas.y, 0.0f});
  }
  const Transform& own = sceneObject()->transform();
  const Vector3 scale = own.GetLossyScale();
  if (scale.x == 0.0f || scale.y == 0.0f) return false;  // a flattened element has no inside
  const Vector3 local = own.InverseTransformPoint(world);
  if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
  localPoint = {local.x, local.y};
  return true;
}

// Tested in local space, so a rotated or scaled element is hit by its true shape and not by its
// screenRect.
bool RectTransform::ContainsScreenPoint(const Vector2& screenPoint) const {
  Vector2 local;
  return ScreenPointToLocalPoint(screenPoint, local) && rect().Contains(local);
}

void RectTransform::ApplyFields(const nlohmann::json& fields) {
  FieldReader f(fields);
  f.Read("anchorMin", m_anchorMin);
  f.Read("anchorMax", m_anchorMax);
  f.Read("pivot", m_pivot);
  f.Read("sizeDelta", m_sizeDelta);
  Vector2 anchored;
  // Read last, because the position written depends on the anchors and pivot above. Without this
  // key the next Sync brings the transform up to date.
  if (f.Read("anchoredPosition", anchored)) SetAnchoredPosition(anchored);
}

}  // namespace engine
