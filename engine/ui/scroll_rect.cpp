/*
 * Scrolls a content rectangle behind a viewport by drag, wheel, inertia or normalised position.
 * The handlers and OnAfterFrame work out a wanted anchored position, CalculateOffset says how far
 * that strays past the edges, and SetContentAnchoredPosition applies it and reports changes
 * through NotifyIfChanged. Bounds are compared in the viewport's local space. ApplyFields only
 * stores the paths of content and viewport, so it has to run before OnCreate, which resolves them.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/runtime/time.h"
#include "engine/scene/math.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/field_reader.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

// How far content pulled `overStretching` past the edge of a view `viewSize` long moves: less
// and less the farther it is pulled.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0.0f) return 0.0f;
  const float sign = overStretching < 0.0f ? -1.0f : 1.0f;
  // The result approaches viewSize but never reaches it: a pull of 100 on a view of 200 gives
  // about 43.
  return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

}  // namespace

RectTransform* ScrollRect::viewport() const {
  if (RectTransform* v = m_viewport.Get()) return v;
  return sceneObject() != nullptr ? sceneObject()->GetComponent<RectTransform>() : nullptr;
}

void ScrollRect::SetContent(RectTransform* content) {
  // Clearing both flags keeps the jump from the old content to the new one from being measured as
  // drag speed or reported as a scroll.
  m_content = content;
  m_havePrevious = false;
  m_notified = false;
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
  const RectTransform* view = viewport();
  if (view == nullptr) return {};
  const Rect r = view->rect();
  return {r.min(), r.max()};
}

ScrollRect::Bounds ScrollRect::ContentBounds() const {
  const RectTransform* content = m_content.Get();
  const RectTransform* view = viewport();
  if (content == nullptr || view == nullptr) return {};
  const Transform& viewTransform = view->sceneObject()->transform();
  Vector2 low(1e30f, 1e30f);
  Vector2 high(-1e30f, -1e30f);
  for (const Vector3& corner : content->GetWorldCorners()) {
    // Going through world corners takes the content's own scale and rotation into account; the
    // result is the box around all four corners.
    const Vector3 p = viewTransform.InverseTransformPoint(corner);
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  Vector2 size = high - low;
  Vector2 centre = (low + high) * 0.5f;
  const Vector2 viewSize = ViewBounds().size();
  const Vector2 pivot = content->pivot();
  // Content smaller than the view is treated as if it filled it, growing away from its pivot. With
  // a view of 200, content of 120 and pivot 1, the centre moves down by 40, so the upper edge
  // stays put and all 80 extra units go below.
  for (int a = 0; a < 2; ++a) {
    const float excess = viewSize[a] - size[a];
    if (excess > 0.0f) {
      centre[a] -= excess * (pivot[a] - 0.5f);
      size[a] = viewSize[a];
    }
  }
  return {centre - size * 0.5f, centre + size * 0.5f};
}

// Returns the extra shift that closes any gap between content and view edges once the content has
// moved by `delta`. For a view of 0 to 200, content at 20 to 420 gives -20, and content at -230 to
// 170 gives 30. Since ContentBounds is at least as large as the view, both gaps cannot be open at
// once.
Vector2 ScrollRect::CalculateOffset(const Vector2& delta) const {
  Vector2 offset;
  if (m_movementType == MovementType::Unrestricted) return offset;
  const Bounds view = ViewBounds();
  Bounds content = ContentBounds();
  const bool axes[2] = {m_horizontal, m_vertical};
  for (int a = 0; a < 2; ++a) {
    if (!axes[a]) continue;
    const float low = content.min[a] + delta[a];
    const float high = content.max[a] + delta[a];
    const float minOffset = view.min[a] - low;
    const float maxOffset = view.max[a] - high;
    if (minOffset < -0.001f) {
      offset[a] = minOffset;
    } else if (maxOffset > 0.001f) {
      offset[a] = maxOffset;
    }
  }
  return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* content = m_content.Get();
  if (content == nullptr) return;
  if (!m_notified) NotifyIfChanged();  // where it starts from, before it moves
  const Vector2 current = content->anchoredPosition();
  // A locked axis keeps its present value, whatever the caller worked out for it.
  if (!m_horizontal) position.x = current.x;
  if (!m_vertical) position.y = current.y;
  if (position.x != current.x || position.y != current.y) content->SetAnchoredPosition(position);
  NotifyIfChanged();
}

void ScrollRect::NotifyIfChanged() {
  const RectTransform* content = m_content.Get();
  if (content == nullptr) return;
  const Vector2 position = content->anchoredPosition();
  const Vector2 contentSize = content->rect().size();
  const Vector2 viewSize = ViewBounds().size();
  // Sizes are compared too, because a resize changes the normalised position even when the content
  // stays where it is.
  if (m_notified && position == m_notifiedPosition && contentSize == m_notifiedContentSize &&
      viewSize == m_notifiedViewSize) {
    return;
  }
  const bool first = !m_notified;
  // Stored before the event is raised, so a handler that scrolls the content again is compared
  // with this state and not the previous one.
  m_notified = true;
  m_notifiedPosition = position;
  m_notifiedContentSize = contentSize;
  m_notifiedViewSize = viewSize;
  // The first look only records where the content starts.
  if (!first) m_onValueChanged.Invoke(normalizedPosition());
}

// 0 means the minimum edges meet, 1 the maximum edges. For a view of 0 to 200 and content at -150
// to 350, 300 units are hidden and the result is 150 / 300 = 0.5.
float ScrollRect::NormalizedOnAxis(int axis) const {
  const Bounds view = ViewBounds();
  const Bounds content = ContentBounds();
  const float hidden = content.size()[axis] - view.size()[axis];
  // With nothing hidden there is no range to divide by, so the answer is one end or the other.
  if (hidden <= 0.001f) return view.min[axis] > content.min[axis] ? 1.0f : 0.0f;
  return (view.min[axis] - content.min[axis]) / hidden;
}

float ScrollRect::horizontalNormalizedPosition() const { return NormalizedOnAxis(0); }
float ScrollRect::verticalNormalizedPosition() const { return NormalizedOnAxis(1); }
Vector2 ScrollRect::normalizedPosition() const { return {NormalizedOnAxis(0), NormalizedOnAxis(1)}; }

void ScrollRect::SetNormalizedPosition(const Vector2& position) {
  SetNormalizedPositionOnAxis(position.x, 0);
  SetNormalizedPositionOnAxis(position.y, 1);
}

void ScrollRect::SetNormalizedPositionOnAxis(float value, int axis) {
  RectTransform* content = m_content.Get();
  if (content == nullptr) return;
  const Bounds view = ViewBounds();
  const Bounds bounds = ContentBounds();
  const float hidden = bounds.size()[axis] - view.size()[axis];
  // Inverts NormalizedOnAxis: value 0.5 with 300 hidden wants the content's minimum edge 150 below
  // the view's. The value is not clamped, so one outside 0 to 1 moves the content past its edge.
  const float delta = (view.min[axis] - value * hidden) - bounds.min[axis];
  if (std::fabs(delta) <= 0.01f) return;
  if (!m_notified) NotifyIfChanged();
  Vector2 anchored = content->anchoredPosition();
  anchored[axis] += delta;
  content->SetAnchoredPosition(anchored);
  m_velocity[axis] = 0.0f;
  NotifyIfChanged();
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
  if (eventData.button == InputButton::Left) m_velocity = Vector2::zero;
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
  if (eventData.button != InputButton::Left || !isActiveAndEnabled() || m_content.Get() == nullptr) return;
  RectTransform* view = viewport();
  if (view == nullptr || !view->ScreenPointToLocalPoint(eventData.position, m_pointerStartLocal)) return;
  // OnDrag works from this pair of starting points. The flag is set last, so a drag that failed a
  // check above is ignored there.
  m_contentStartPosition = m_content->anchoredPosition();
  m_dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
  if (!m_dragging || eventData.button != InputButton::Left || !isActiveAndEnabled()) return;
  RectTransform* content = m_content.Get();
  RectTransform* view = viewport();
  Vector2 local;
  if (content == nullptr || view == nullptr || !view->ScreenPointToLocalPoint(eventData.position, local)) return;
  // Measured from the start of the drag and not from the last event, so the rubber band's
  // reduction does not pile up.
  Vector2 position = m_contentStartPosition + (local - m_pointerStartLocal);
  const Vector2 offset = CalculateOffset(position - content->anchoredPosition());
  position += offset;
  if (m_movementType == MovementType::Elastic) {
    const Vector2 viewSize = ViewBounds().size();
    // The offset has already put the content back at the edge; this gives part of the pull back.
    // Pulled 100 past a view of 200, it rests about 43 past the edge.
    if (offset.x != 0.0f) position.x -= RubberDelta(offset.x, viewSize.x);
    if (offset.y != 0.0f) position.y -= RubberDelta(offset.y, viewSize.y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
  // The velocity is kept, so OnAfterFrame can let the content coast on.
  if (eventData.button == InputButton::Left) m_dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
  RectTransform* content = m_content.Get();
  if (!isActiveAndEnabled() || content == nullptr) return;
  Vector2 delta = eventData.scrollDelta;
  // A wheel turned down scrolls the content up the screen, so it shows what lies below.
  delta.y = -delta.y;
  // With one axis enabled, the stronger wheel direction drives it, so a sideways wheel still
  // scrolls a vertical list.
  if (m_vertical && !m_horizontal) {
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0.0f;
  }
  if (m_horizontal && !m_vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0.0f;
  }
  Vector2 position = content->anchoredPosition() + delta * m_scrollSensitivity;
  // Elastic content may overshoot here; OnAfterFrame then eases it back.
  if (m_movementType == MovementType::Clamped) position += CalculateOffset(position - content->anchoredPosition());
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnAfterFrame() {
  RectTransform* content = m_content.Get();
  if (content == nullptr) return;
  const float dt = static_cast<float>(Time::unscaledDeltaTime());
  // A zero step would divide by zero in the speed measurement below.
  if (dt > 0.0f) {
    const Vector2 offset = CalculateOffset(Vector2::zero);
    if (!m_dragging && (offset.sqrMagnitude() > 0.0f || m_velocity.sqrMagnitude() > 0.0f)) {
      const Vector2 current = content->anchoredPosition();
      Vector2 position = current;
      for (int a = 0; a < 2; ++a) {
        if (m_movementType == MovementType::Elastic && offset[a] != 0.0f) {
          float speed = m_velocity[a];
          // SmoothDamp updates `speed` as it eases towards the edge, and the result carries over
          // to the next frame. Speeds under 1 are dropped to zero so the motion settles.
          position[a] = SmoothDamp(current[a], current[a] + offset[a], speed, m_elasticity, dt);
          m_velocity[a] = std::fabs(speed) < 1.0f ? 0.0f : speed;
        } else if (m_inertia) {
          // Raising the rate to dt makes the slowdown independent of frame rate: at a rate of 0.1,
          // a speed of 200 is 20 after one second, however many frames that took.
          m_velocity[a] *= std::pow(m_decelerationRate, dt);
          if (std::fabs(m_velocity[a]) < 1.0f) m_velocity[a] = 0.0f;
          position[a] += m_velocity[a] * dt;
        } else {
          m_velocity[a] = 0.0f;
        }
      }
      if (m_movementType == MovementType::Clamped) position += CalculateOffset(position - current);
      SetContentAnchoredPosition(position);
    }
    if (m_dragging && m_inertia && m_havePrevious) {
      const Vector2 measured = (content->anchoredPosition() - m_previousPosition) / dt;
      // Blending smooths out uneven pointer movement: a frame of 0.02 s moves the speed a fifth of
      // the way to the measured one.
      m_velocity = Vector2::Lerp(m_velocity, measured, dt * 10.0f);
    }
  }
  m_previousPosition = content->anchoredPosition();
  m_havePrevious = true;
  // Also catches moves and resizes made by other code since the last look.
  NotifyIfChanged();
}

void ScrollRect::OnCreate() {
  RectTransform::Ensure(sceneObject());
  auto resolve = [this](const std::string& path, Ref<RectTransform>& out, const char* field) {
    // An empty path leaves the reference alone; without a viewport, viewport() falls back to this
    // object's own rectangle.
    if (path.empty()) return;
    SceneObject* object = ResolveFieldReference(*this, path);
    if (object == nullptr) {
      Log::Error(std::string("ScrollRect: \"") + field + "\" path \"" + path + "\" matches nothing from '" + GetName() +
                 "'; give a path below the scroll area or one of its ancestors");
      return;
    }
    out = RectTransform::Ensure(object);
  };
  resolve(m_contentPath, m_content, "content");
  resolve(m_viewportPath, m_viewport, "viewport");
}

void ScrollRect::OnDisable() {
  // Once enabled again, the content stays still until a new drag begins.
  m_dragging = false;
  m_velocity = Vector2::zero;
}

void ScrollRect::ApplyFields(const nlohmann::json& fields) {
  FieldReader f(fields);
  f.Read("content", m_contentPath);
  f.Read("viewport", m_viewportPath);
  f.Read("horizontal", m_horizontal);
  f.Read("vertical", m_vertical);
  int movement = static_cast<int>(m_movementType);
  if (f.ReadChoice("movementType", {"Unrestricted", "Elastic", "Clamped"}, movement)) {
    // The number is cast directly, so the names above must follow the order of MovementType's
    // values.
    m_movementType = static_cast<MovementType>(movement);
  }
  f.Read("elasticity", m_elasticity);
  f.Read("inertia", m_inertia);
  f.Read("decelerationRate", m_decelerationRate);
  f.Read("scrollSensitivity", m_scrollSensitivity);
}

}  // namespace engine
