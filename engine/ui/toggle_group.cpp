#include "engine/ui/toggle_group.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/ui/field_reader.h"
#include "engine/ui/toggle.h"

namespace engine {

std::vector<Toggle*> ToggleGroup::toggles() const {
  std::vector<Toggle*> live;
  for (const auto& ref : m_toggles) {
    if (Toggle* t = ref.Get()) live.push_back(t);
  }
  return live;
}

void ToggleGroup::RegisterToggle(Toggle& toggle) {
  std::erase_if(m_toggles, [](const Ref<Toggle>& t) { return t.Get() == nullptr; });
  for (const auto& ref : m_toggles) {
    if (ref.Get() == &toggle) return;
  }
  m_toggles.emplace_back(&toggle);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
  std::erase_if(m_toggles, [&](const Ref<Toggle>& t) { return t.Get() == nullptr || t.Get() == &toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback) {
  if (std::none_of(m_toggles.begin(), m_toggles.end(), [&](const Ref<Toggle>& t) { return t.Get() == &toggle; })) {
    Log::Error("ToggleGroup::NotifyToggleOn: toggle '" + toggle.GetName() + "' is not in group '" + GetName() +
               "'; join it with Toggle::SetGroup first");
    return;
  }
  for (Toggle* other : toggles()) {
    if (other == &toggle) continue;
    if (sendCallback) {
      other->SetIsOn(false);
    } else {
      other->SetIsOnWithoutNotify(false);
    }
  }
}

bool ToggleGroup::AnyTogglesOn() const { return GetFirstActiveToggle() != nullptr; }

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> on;
  for (Toggle* t : toggles()) {
    if (t->isOn()) on.push_back(t);
  }
  return on;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
  for (Toggle* t : toggles()) {
    if (t->isOn()) return t;
  }
  return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  const bool allow = m_allowSwitchOff;
  m_allowSwitchOff = true;
  for (Toggle* t : toggles()) t->Set(false, sendCallback);
  m_allowSwitchOff = allow;
}

void ToggleGroup::EnsureValidState() {
  const std::vector<Toggle*> members = toggles();
  if (!m_allowSwitchOff && !AnyTogglesOn() && !members.empty()) {
    members.front()->SetIsOn(true);
  }
  // More than one on (members set up in a template, say): the first stays on.
  const std::vector<Toggle*> on = ActiveToggles();
  if (on.size() > 1) NotifyToggleOn(*on.front());
}

void ToggleGroup::OnFirstActive() { EnsureValidState(); }

void ToggleGroup::OnEnable() {
  // Members that joined while the group was off may have been switched on together: the first
  // one on wins. (Turning one on when none is waits for the first frame, OnFirstActive, so
  // members enabled after the group in the same activation count.)
  if (Toggle* first = GetFirstActiveToggle()) NotifyToggleOn(*first);
}

void ToggleGroup::ApplyFields(const nlohmann::json& fields) {
  FieldReader(fields).Read("allowSwitchOff", m_allowSwitchOff);
}

}  // namespace engine
