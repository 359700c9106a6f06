/*
 * Maps a value in a range to the anchors of a fill and a handle, and maps pointer and navigation
 * input back to a value. Set is where a new value is clamped, compared, stored, shown and
 * reported, in that order. Pointer input passes through UpdateDrag, which turns a screen point
 * into a fraction of the track. ApplyFields only stores settings and paths, so OnCreate has to run
 * afterwards to find the parts and place them.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/field_reader.h"
#include "engine/ui/rect_transform.h"

namespace engine {

// The result indexes Vector2 components: 0 is x, 1 is y.
int Slider::axis() const {
  return m_direction == Direction::LeftToRight || m_direction == Direction::RightToLeft ? 0 : 1;
}

bool Slider::reversed() const { return m_direction == Direction::RightToLeft || m_direction == Direction::TopToBottom; }

float Slider::ClampValue(float value) const {
  // The limits may be given in either order, while std::clamp needs the lower one first.
  const float low = std::min(m_minValue, m_maxValue);
  const float high = std::max(m_minValue, m_maxValue);
  float v = std::clamp(value, low, high);
  if (m_wholeNumbers) v = std::round(v);
  return v;
}

void Slider::Set(float value, bool sendCallback) {
  // NaN would pass through the clamp and never compare equal to the stored value, so non-finite
  // input is dropped.
  if (!std::isfinite(value)) return;
  const float next = ClampValue(value);
  // Comparing after clamping means that dragging on beyond an end raises no further events.
  if (next == m_value) return;
  m_value = next;
  UpdateVisuals();
  if (sendCallback) m_onValueChanged.Invoke(m_value);
}

void Slider::SetMinValue(float value) {
  m_minValue = value;
  Set(m_value, true);
  // Set redraws only when the value changes, but a new limit shifts the fraction anyway: 5 in 0 to
  // 10 sits at 0.5, and with a minimum of 4 at about 0.17.
  UpdateVisuals();
}

void Slider::SetMaxValue(float value) {
  m_maxValue = value;
  Set(m_value, true);
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool value) {
  m_wholeNumbers = value;
  Set(m_value, true);
}

void Slider::SetDirection(Direction direction) {
  m_direction = direction;
  UpdateVisuals();
}

float Slider::normalizedValue() const {
  if (m_maxValue == m_minValue) return 0.0f;
  // This also works for a range that runs downwards: from 10 to 0, a value of 7 gives -3 / -10 =
  // 0.3.
  return std::clamp((m_value - m_minValue) / (m_maxValue - m_minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float value) {
  SetValue(m_minValue + (m_maxValue - m_minValue) * std::clamp(value, 0.0f, 1.0f));
}

void Slider::SetFillRect(RectTransform* rect) {
  m_fillRect = rect;
  UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* rect) {
  m_handleRect = rect;
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  const int a = axis();
  const float n = normalizedValue();
  if (RectTransform* fill = m_fillRect.Get()) {
    Vector2 low = fill->anchorMin();
    Vector2 high = fill->anchorMax();
    // Only the slider's own axis is changed; the anchors on the other axis are kept. At n = 0.3
    // the fill covers 0 to 0.3, or 0.7 to 1 when reversed, and the handle sits at 0.3 or 0.7, on
    // the fill's moving edge.
    low[a] = reversed() ? 1.0f - n : 0.0f;
    high[a] = reversed() ? 1.0f : n;
    fill->SetAnchorMin(low);
    fill->SetAnchorMax(high);
  }
  if (RectTransform* handle = m_handleRect.Get()) {
    Vector2 low = handle->anchorMin();
    Vector2 high = handle->anchorMax();
    low[a] = high[a] = reversed() ? 1.0f - n : n;
    handle->SetAnchorMin(low);
    handle->SetAnchorMax(high);
  }
}

void Slider::UpdateDrag(const PointerEventData& eventData) {
  // The handle moves inside its parent, so that is the track; without a handle, the fill's
  // parent; without either, the slider itself.
  RectTransform* track = rectTransform();
  RectTransform* part = m_handleRect.Get() != nullptr ? m_handleRect.Get() : m_fillRect.Get();
  if (part != nullptr && part->sceneObject()->parent() != nullptr) {
    if (RectTransform* parent = part->sceneObject()->parent()->GetComponent<RectTransform>()) track = parent;
  }
  if (track == nullptr) return;
  const Rect r = track->rect();
  const int a = axis();
  Vector2 local;
  // A track without length would divide by zero below, so it is ignored.
  if (r.size()[a] <= 0.0f || !track->ScreenPointToLocalPoint(eventData.position, local)) return;
  // The rectangle is relative to the track's pivot, so its low corner is subtracted first. On a
  // 200 wide track starting at -100, a pointer at 50 gives 150 / 200 = 0.75, or 0.25 when
  // reversed.
  float n = std::clamp((local[a] - r.position()[a]) / r.size()[a], 0.0f, 1.0f);
  if (reversed()) n = 1.0f - n;
  SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
  if (eventData.button != InputButton::Left) return;
  // The base class selects the control and records the press before the value jumps to the
  // pointer.
  Selectable::OnPointerDown(eventData);
  if (IsInteractable()) UpdateDrag(eventData);
}

void Slider::OnDrag(PointerEventData& eventData) {
  if (eventData.button != InputButton::Left || !IsInteractable()) return;
  UpdateDrag(eventData);
}

// Without the threshold the handle follows the first small movement.
void Slider::OnInitializePotentialDrag(PointerEventData& eventData) { eventData.useDragThreshold = false; }

void Slider::OnMove(AxisEventData& eventData) {
  if (!IsInteractable()) return;
  // Whole-number sliders move by one, others by a tenth of the range.
  const float step = m_wholeNumbers ? 1.0f : (m_maxValue - m_minValue) * 0.1f;
  const bool horizontal = axis() == 0;
  float sign = 0.0f;
  switch (eventData.moveDir) {
    case MoveDirection::Left:
      sign = horizontal ? -1.0f : 0.0f;
      break;
    case MoveDirection::Right:
      sign = horizontal ? 1.0f : 0.0f;
      break;
    case MoveDirection::Up:
      sign = horizontal ? 0.0f : 1.0f;
      break;
    case MoveDirection::Down:
      sign = horizontal ? 0.0f : -1.0f;
      break;
    case MoveDirection::None:
      break;
  }
  // A move across the slider's axis changes nothing and is left unused. One along it is used even
  // when the value is already at its end.
  if (sign == 0.0f) return;
  if (reversed()) sign = -sign;
  SetValue(m_value + sign * step);
  eventData.Use();
}

void Slider::OnCreate() {
  Selectable::OnCreate();
  auto resolve = [this](const std::string& path, Ref<RectTransform>& out, const char* field) {
    if (path.empty()) return;
    SceneObject* object = ResolveFieldReference(*this, path);
    RectTransform* rect = object != nullptr ? RectTransform::Ensure(object) : nullptr;
    if (rect == nullptr) {
      Log::Error(std::string("Slider: \"") + field + "\" path \"" + path + "\" matches nothing from '" + GetName() +
                 "'; give a path below the slider or one of its ancestors");
      return;
    }
    out = rect;
  };
  resolve(m_fillPath, m_fillRect, "fillRect");
  resolve(m_handlePath, m_handleRect, "handleRect");
  // The parts are known only now, so the value loaded by ApplyFields is first shown here.
  UpdateVisuals();
}

void Slider::ApplyFields(const nlohmann::json& fields) {
  Selectable::ApplyFields(fields);
  FieldReader f(fields);
  f.Read("minValue", m_minValue);
  f.Read("maxValue", m_maxValue);
  f.Read("wholeNumbers", m_wholeNumbers);
  int direction = static_cast<int>(m_direction);
  if (f.ReadChoice("direction", {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"}, direction)) {
    m_direction = static_cast<Direction>(direction);
  }
  float value = m_value;
  f.Read("value", value);
  // The limits and rounding are read before this because ClampValue depends on them. Without a
  // "value" field the present value is fitted to the new range. The assignment is direct, so no
  // event is raised.
  m_value = ClampValue(value);
  f.Read("fillRect", m_fillPath);
  f.Read("handleRect", m_handlePath);
}

}  // namespace engine
