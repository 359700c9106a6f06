#pragma once
// Toggle: an on/off switch. A click (or submit) flips it while interactable; onValueChanged gets
// the new state on every change. In a toggle group at most one member is on, and, unless the
// group allows switching off, clicking the member that is on leaves it on.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/selectable.h"
#include "engine/ui/toggle_group.h"

namespace engine {

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  bool isOn() const { return m_isOn; }
  void SetIsOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }
  Event<bool>& onValueChanged() { return m_onValueChanged; }

  ToggleGroup* group() const { return m_group.Get(); }
  // Leaves the old group and joins the new one (null: none).
  void SetGroup(ToggleGroup* group);

  void OnPointerClick(PointerEventData& eventData) override;
  void OnSubmit(BaseEventData& eventData) override;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // Fields: those of Selectable, "isOn", "group" (path of the object with the ToggleGroup,
  // looked up from this object upwards).
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  friend class ToggleGroup;
  void Set(bool value, bool sendCallback);
  void InternalToggle();

  bool m_isOn = true;
  Ref<ToggleGroup> m_group;
  std::string m_groupPath;
  Event<bool> m_onValueChanged;
};

}  // namespace engine
