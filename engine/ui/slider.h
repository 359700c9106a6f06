#pragma once
// Slider: a value between minValue and maxValue (whole numbers only, when asked), set by code or
// by pressing and dragging on the slider: the pointer's place along the slider's rectangle (or
// the handle's container, when a handle is set) gives the value. Arrow keys step it while it is
// selected. onValueChanged gets every new value. A fill and a handle rectangle, when set, follow
// the value through their anchors.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace engine {

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler, public IMoveHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  float minValue() const { return m_minValue; }
  float maxValue() const { return m_maxValue; }
  // Both keep the value inside the new range (reporting the change).
  void SetMinValue(float value);
  void SetMaxValue(float value);
  bool wholeNumbers() const { return m_wholeNumbers; }
  void SetWholeNumbers(bool value);
  Direction direction() const { return m_direction; }
  void SetDirection(Direction direction);

  float value() const { return m_value; }
  // Clamped to the range and rounded when wholeNumbers; onValueChanged when it changed.
  void SetValue(float value) { Set(value, true); }
  void SetValueWithoutNotify(float value) { Set(value, false); }
  float normalizedValue() const;
  void SetNormalizedValue(float value);
  Event<float>& onValueChanged() { return m_onValueChanged; }

  RectTransform* fillRect() const { return m_fillRect.Get(); }
  RectTransform* handleRect() const { return m_handleRect.Get(); }
  void SetFillRect(RectTransform* rect);
  void SetHandleRect(RectTransform* rect);

  void OnPointerDown(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnMove(AxisEventData& eventData) override;

  void OnCreate() override;
  // Fields: those of Selectable, "minValue", "maxValue", "value", "wholeNumbers", "direction"
  // ("LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"), "fillRect", "handleRect"
  // (paths, looked up from this object upwards).
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  void Set(float value, bool sendCallback);
  float ClampValue(float value) const;
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& eventData);
  int axis() const;
  bool reversed() const;

  float m_minValue = 0.0f;
  float m_maxValue = 1.0f;
  float m_value = 0.0f;
  bool m_wholeNumbers = false;
  Direction m_direction = Direction::LeftToRight;
  Ref<RectTransform> m_fillRect;
  Ref<RectTransform> m_handleRect;
  std::string m_fillPath;
  std::string m_handlePath;
  Event<float> m_onValueChanged;
};

}  // namespace engine
