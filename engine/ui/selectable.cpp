/*
 * Keeps the hover, press and selection flags of a control from pointer and selection events, and
 * derives one visible state from them on request. Selecting goes through the event system:
 * pressing or Select asks it to make this object the selected one, and m_hasSelection changes only
 * in OnSelect and OnDeselect. Requests are skipped while the system is already changing its
 * selection.
 */
#include "engine/ui/selectable.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/field_reader.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void Selectable::SetInteractable(bool value) {
  if (m_interactable == value) return;
  m_interactable = value;
  // A control that can no longer be used gives up the selection, but only if it holds it.
  if (!value) {
    EventSystem* system = EventSystem::Current();
    if (system != nullptr && system->currentSelectedGameObject() == sceneObject() && !system->alreadySelecting()) {
      system->SetSelectedGameObject(nullptr);
    }
  }
}

bool Selectable::IsInteractable() const {
  return m_interactable && isActiveAndEnabled() && CanvasGroup::EffectiveState(sceneObject()).interactable;
}

SelectionState Selectable::currentSelectionState() const {
  // The order is the priority: a selected control under the pointer reports Selected, not
  // Highlighted, and an unusable one reports Disabled whatever its flags say.
  if (!IsInteractable()) return SelectionState::Disabled;
  if (m_pointerDown) return SelectionState::Pressed;
  if (m_hasSelection) return SelectionState::Selected;
  if (m_pointerInside) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

RectTransform* Selectable::rectTransform() const {
  return sceneObject() != nullptr ? sceneObject()->GetComponent<RectTransform>() : nullptr;
}

void Selectable::Select() {
  EventSystem* system = EventSystem::Current();
  if (system == nullptr || system->alreadySelecting()) return;
  system->SetSelectedGameObject(sceneObject());
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
  if (eventData.button != InputButton::Left) return;
  EventSystem* system = eventData.eventSystem();
  if (IsInteractable() && system != nullptr && !system->alreadySelecting()) {
    system->SetSelectedGameObject(sceneObject());
  }
  // The press is recorded even when the control is not interactable; currentSelectionState checks
  // that first and still reports Disabled.
  m_pointerDown = true;
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
  if (eventData.button == InputButton::Left) m_pointerDown = false;
}

void Selectable::OnPointerEnter(PointerEventData&) { m_pointerInside = true; }
void Selectable::OnPointerExit(PointerEventData&) { m_pointerInside = false; }
void Selectable::OnSelect(BaseEventData&) { m_hasSelection = true; }
void Selectable::OnDeselect(BaseEventData&) { m_hasSelection = false; }

void Selectable::OnCreate() { RectTransform::Ensure(sceneObject()); }

void Selectable::OnDisable() {
  // Hover and press are dropped here so that neither is still set when the control is enabled
  // again.
  m_pointerInside = false;
  m_pointerDown = false;
}

void Selectable::ApplyFields(const nlohmann::json& fields) { FieldReader(fields).Read("interactable", m_interactable); }

}  // namespace engine
