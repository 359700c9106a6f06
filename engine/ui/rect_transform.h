#pragma once
// RectTransform: the rectangle of a UI element, laid out against its parent's rectangle.
//
// Units are canvas units: a root canvas spans the screen, its size being the screen size divided
// by its scale factor, with its centre at the canvas' origin. Each element has anchors (a
// normalised rectangle of the parent), a size delta added to the anchored size, and a pivot (a
// normalised point of its own rectangle). The anchored position is the pivot's offset from the
// anchor reference point (the anchors' corners blended by the pivot).
//
// The scene object's Transform keeps the pivot's local position, so moving the transform (a
// tween, a script, a reparent) moves the element, and the anchored position follows; the
// element's own setters write the transform. When the parent's rectangle changes size, the next
// read re-places the element from its anchored position, as layout would.
//
// Screen pixels: (0, 0) is the bottom-left corner of the screen, y up.

#include <array>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/component.h"
#include "engine/ui/rect.h"
#include "engine/ui/vector2.h"

namespace engine {

class Canvas;
class SceneObject;

class RectTransform : public Component {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };

  // The object's RectTransform, added when missing; null for a null object.
  static RectTransform* Ensure(SceneObject* object);

  Vector2 anchorMin() const { return m_anchorMin; }
  Vector2 anchorMax() const { return m_anchorMax; }
  Vector2 pivot() const { return m_pivot; }
  Vector2 sizeDelta() const { return m_sizeDelta; }
  Vector2 anchoredPosition() const;
  // Anchors and pivot keep the anchored position (the element moves when they change).
  void SetAnchorMin(const Vector2& value);
  void SetAnchorMax(const Vector2& value);
  void SetPivot(const Vector2& value);
  void SetSizeDelta(const Vector2& value);
  void SetAnchoredPosition(const Vector2& value);
  // Lower-left and upper-right corners relative to the anchors.
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  void SetOffsetMin(const Vector2& value);
  void SetOffsetMax(const Vector2& value);
  // Sets the width or height the element ends up with, keeping its anchors.
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The element's rectangle in its own local space, relative to its pivot.
  Rect rect() const;
  // World-space corners: bottom-left, top-left, top-right, bottom-right.
  std::array<Vector3, 4> GetWorldCorners() const;
  // The smallest screen rectangle holding the element's corners, in pixels.
  Rect screenRect() const;

  // The nearest enabled canvas at or above this element, and the top-most one (which maps
  // canvas units to the screen). Null when the element is not under a canvas.
  Canvas* canvas() const;
  Canvas* rootCanvas() const;

  // Screen pixels <-> this element's local space, through the root canvas (world x/y taken as
  // pixels when there is none). False when the element's transform cannot be inverted.
  bool ScreenPointToLocalPoint(const Vector2& screenPoint, Vector2& localPoint) const;
  // The world point on the element's plane under `screenPoint`.
  bool ScreenPointToWorldPoint(const Vector2& screenPoint, Vector3& worldPoint) const;
  Vector2 WorldToScreenPoint(const Vector3& worldPoint) const;
  bool ContainsScreenPoint(const Vector2& screenPoint) const;

  // Fields: "anchorMin", "anchorMax", "pivot", "sizeDelta", "anchoredPosition" (each [x, y]).
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  // A root canvas' rectangle is the screen's, whatever its own fields say.
  bool DrivenByCanvas() const;
  Rect ParentRect() const;
  Vector2 AnchorReference(const Rect& parentRect) const;
  // Brings the anchored position and the transform's local position in line (see the top).
  void Sync() const;
  void WriteLocal(const Vector2& local) const;

  Vector2 m_anchorMin{0.5f, 0.5f};
  Vector2 m_anchorMax{0.5f, 0.5f};
  Vector2 m_pivot{0.5f, 0.5f};
  Vector2 m_sizeDelta{100.0f, 100.0f};
  mutable Vector2 m_anchoredPosition;
  // The transform's local x/y as this component last saw or wrote it.
  mutable Vector2 m_seenLocal;
  mutable bool m_synced = false;
};

}  // namespace engine
