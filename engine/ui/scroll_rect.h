#pragma once
// ScrollRect: a viewport onto a larger content rectangle that the user drags (or scrolls)
// around. Dragging moves the content with the pointer, along the enabled axes. Movement types:
// Unrestricted (anywhere), Clamped (the content never leaves a gap at the viewport's edges) and
// Elastic (it may be pulled past them, with growing resistance, and springs back after the
// drag). With inertia the content keeps moving after a drag at the speed it had, slowing down
// by decelerationRate per second. normalizedPosition is (0, 0) with the content's bottom-left
// corner at the viewport's, (1, 1) with its top-right; onValueChanged gets it whenever the
// content moves or the sizes change.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/rect.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };

  FrameHooks hooks() const override { return FrameHooks::AfterFrame; }

  RectTransform* content() const { return m_content.Get(); }
  void SetContent(RectTransform* content);
  // The viewport: its own rectangle when none is set.
  RectTransform* viewport() const;
  void SetViewport(RectTransform* viewport) { m_viewport = viewport; }
  bool horizontal() const { return m_horizontal; }
  void SetHorizontal(bool value) { m_horizontal = value; }
  bool vertical() const { return m_vertical; }
  void SetVertical(bool value) { m_vertical = value; }
  MovementType movementType() const { return m_movementType; }
  void SetMovementType(MovementType type) { m_movementType = type; }
  float elasticity() const { return m_elasticity; }
  void SetElasticity(float seconds) { m_elasticity = seconds; }
  bool inertia() const { return m_inertia; }
  void SetInertia(bool value) { m_inertia = value; }
  float decelerationRate() const { return m_decelerationRate; }
  void SetDecelerationRate(float rate) { m_decelerationRate = rate; }
  float scrollSensitivity() const { return m_scrollSensitivity; }
  void SetScrollSensitivity(float value) { m_scrollSensitivity = value; }
  Vector2 velocity() const { return m_velocity; }
  void SetVelocity(const Vector2& velocity) { m_velocity = velocity; }
  void StopMovement() { m_velocity = Vector2::zero; }
  bool dragging() const { return m_dragging; }

  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(const Vector2& position);
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float value) { SetNormalizedPositionOnAxis(value, 0); }
  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float value) { SetNormalizedPositionOnAxis(value, 1); }
  Event<Vector2>& onValueChanged() { return m_onValueChanged; }

  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void OnScroll(PointerEventData& eventData) override;

  void OnCreate() override;
  void OnDisable() override;
  void OnAfterFrame() override;
  // Fields: "content", "viewport" (paths, looked up from this object upwards), "horizontal",
  // "vertical", "movementType" ("Unrestricted", "Elastic", "Clamped"), "elasticity", "inertia",
  // "decelerationRate", "scrollSensitivity".
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  struct Bounds {
    Vector2 min;
    Vector2 max;
    Vector2 size() const { return max - min; }
  };
  Bounds ViewBounds() const;
  // The content's bounds in the viewport's space, grown to the viewport's size where smaller.
  Bounds ContentBounds() const;
  Vector2 CalculateOffset(const Vector2& delta) const;
  void SetContentAnchoredPosition(Vector2 position);
  void SetNormalizedPositionOnAxis(float value, int axis);
  float NormalizedOnAxis(int axis) const;
  // Raises onValueChanged when the content or the sizes changed since it last did.
  void NotifyIfChanged();

  Ref<RectTransform> m_content;
  Ref<RectTransform> m_viewport;
  std::string m_contentPath;
  std::string m_viewportPath;
  bool m_horizontal = true;
  bool m_vertical = true;
  MovementType m_movementType = MovementType::Elastic;
  float m_elasticity = 0.1f;
  bool m_inertia = true;
  float m_decelerationRate = 0.135f;
  float m_scrollSensitivity = 1.0f;
  Vector2 m_velocity;
  bool m_dragging = false;
  Vector2 m_pointerStartLocal;
  Vector2 m_contentStartPosition;
  Vector2 m_previousPosition;  // content position at the end of the last frame, for velocity
  bool m_havePrevious = false;
  // What onValueChanged last reported on.
  Vector2 m_notifiedPosition;
  Vector2 m_notifiedContentSize;
  Vector2 m_notifiedViewSize;
  bool m_notified = false;
  Event<Vector2> m_onValueChanged;
};

}  // namespace engine
