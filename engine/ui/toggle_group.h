#pragma once
// ToggleGroup: keeps at most one of its toggles on. Turning one on turns the others off (each
// reporting the change); without allowSwitchOff one toggle stays on once any was, and the first
// member is turned on when the group starts with none on.

#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/ref.h"
#include "engine/scene/component.h"

namespace engine {

class Toggle;

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff() const { return m_allowSwitchOff; }
  void SetAllowSwitchOff(bool value) { m_allowSwitchOff = value; }

  // Turns every other member off.
  void NotifyToggleOn(Toggle& toggle, bool sendCallback = true);
  void RegisterToggle(Toggle& toggle);
  void UnregisterToggle(Toggle& toggle);
  // Without allowSwitchOff: turns the first member on when none is.
  void EnsureValidState();
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  Toggle* GetFirstActiveToggle() const;
  // Turns all members off, even without allowSwitchOff.
  void SetAllTogglesOff(bool sendCallback = true);
  std::vector<Toggle*> toggles() const;

  void OnFirstActive() override;
  void OnEnable() override;
  // Fields: "allowSwitchOff".
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  std::vector<Ref<Toggle>> m_toggles;
  bool m_allowSwitchOff = false;
};

}  // namespace engine
