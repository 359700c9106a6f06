#pragma once
// Selectable: the base of the controls a user operates (button, toggle, slider, input field).
// It tracks hover, press and selection, selects itself when pressed, and answers whether it
// can be used now: interactable, enabled on an active object, and not under a canvas group that
// turns interaction off.

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/component.h"
#include "engine/ui/event_handlers.h"

namespace engine {

class RectTransform;

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  bool interactable() const { return m_interactable; }
  void SetInteractable(bool value);
  bool IsInteractable() const;
  SelectionState currentSelectionState() const;
  bool isPointerInside() const { return m_pointerInside; }
  bool isPointerDown() const { return m_pointerDown; }
  bool hasSelection() const { return m_hasSelection; }
  RectTransform* rectTransform() const;

  // Makes this the current event system's selected object.
  void Select();

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;
  void OnSelect(BaseEventData& eventData) override;
  void OnDeselect(BaseEventData& eventData) override;

  void OnCreate() override;
  void OnDisable() override;
  // Fields: "interactable".
  void ApplyFields(const nlohmann::json& fields) override;

 protected:
  Selectable() = default;

 private:
  bool m_interactable = true;
  bool m_pointerInside = false;
  bool m_pointerDown = false;
  bool m_hasSelection = false;
};

}  // namespace engine
