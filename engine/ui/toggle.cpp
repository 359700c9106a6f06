/*
 * Flips an on/off state on a left click, a submit or a setter call, and keeps it in step with an
 * optional group. Set carries each such change; the group answers by calling Set on the other
 * members. OnCreate just finds the group; joining waits for OnEnable, and OnDisable leaves it
 * again.
 */
#include "engine/ui/toggle.h"

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/field_reader.h"
#include "engine/ui/toggle_group.h"

namespace engine {

void Toggle::Set(bool value, bool sendCallback) {
  if (m_isOn == value) return;
  const bool before = m_isOn;
  // Stored before the group is asked: the members it turns off then find this one on and stay off.
  // Turning off the last one on finds none on, so m_isOn goes back to true and no callback
  // follows.
  m_isOn = value;
  ToggleGroup* group = m_group.Get();
  if (group != nullptr && group->isActiveAndEnabled() && isActiveAndEnabled()) {
    if (m_isOn || (!group->AnyTogglesOn() && !group->allowSwitchOff())) {
      m_isOn = true;
      group->NotifyToggleOn(*this, sendCallback);
    }
  }
  // A member the group keeps on did not change after all.
  if (sendCallback && m_isOn != before) m_onValueChanged.Invoke(m_isOn);
}

void Toggle::InternalToggle() {
  if (!IsInteractable()) return;
  Set(!m_isOn, true);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != InputButton::Left) return;
  InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

void Toggle::SetGroup(ToggleGroup* group) {
  ToggleGroup* old = m_group.Get();
  if (old == group) return;
  if (old != nullptr) old->UnregisterToggle(*this);
  m_group = group;
  if (group != nullptr && isActiveAndEnabled()) {
    // NotifyToggleOn refuses a toggle that is not registered, so joining comes first.
    group->RegisterToggle(*this);
    if (m_isOn) group->NotifyToggleOn(*this);
  }
}

void Toggle::OnCreate() {
  Selectable::OnCreate();
  if (m_groupPath.empty()) return;
  SceneObject* holder = ResolveFieldReference(*this, m_groupPath);
  ToggleGroup* group = holder != nullptr ? holder->GetComponent<ToggleGroup>() : nullptr;
  if (group == nullptr) {
    Log::Error("Toggle: no ToggleGroup at \"" + m_groupPath + "\" from '" + GetName() +
               "'; give the path of the object that carries the group");
    return;
  }
  m_group = group;
}

void Toggle::OnEnable() {
  if (ToggleGroup* group = m_group.Get()) {
    group->RegisterToggle(*this);
    if (m_isOn && group->isActiveAndEnabled()) group->NotifyToggleOn(*this);
  }
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  if (ToggleGroup* group = m_group.Get()) group->UnregisterToggle(*this);
}

void Toggle::OnDestroy() {
  if (ToggleGroup* group = m_group.Get()) group->UnregisterToggle(*this);
}

void Toggle::ApplyFields(const nlohmann::json& fields) {
  Selectable::ApplyFields(fields);
  FieldReader f(fields);
  // Written directly, with no callback or group notice; OnEnable settles it with the group.
  f.Read("isOn", m_isOn);
  f.Read("group", m_groupPath);
}

}  // namespace engine
