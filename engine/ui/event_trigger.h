#pragma once
// EventTrigger: receives every UI event and calls the callbacks registered for its type. As it
// handles drags too, it takes them from any scroll area above it (pass them on by hand when a
// list must still scroll). Derived components may override the handlers; call the base to keep
// the entries working.

#include <functional>
#include <vector>

#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/ui/event_handlers.h"

namespace engine {

enum class EventTriggerType {
  PointerEnter,
  PointerExit,
  PointerDown,
  PointerUp,
  PointerClick,
  Drag,
  Drop,
  Scroll,
  UpdateSelected,
  Select,
  Deselect,
  Move,
  InitializePotentialDrag,
  BeginDrag,
  EndDrag,
  Submit,
  Cancel,
};

class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public IUpdateSelectedHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IMoveHandler,
                     public ISubmitHandler,
                     public ICancelHandler {
 public:
  // The callback gets the event's data: a PointerEventData for pointer events, an AxisEventData
  // for Move, a BaseEventData for the rest.
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerClick;
    Event<BaseEventData&> callback;
  };

  std::vector<Entry>& triggers() { return m_triggers; }
  // Adds `callback` to the first entry of `type` (a new entry when there is none); returns its
  // listener id within that entry's callback.
  int AddListener(EventTriggerType type, std::function<void(BaseEventData&)> callback);

  void OnPointerEnter(PointerEventData& eventData) override { Execute(EventTriggerType::PointerEnter, eventData); }
  void OnPointerExit(PointerEventData& eventData) override { Execute(EventTriggerType::PointerExit, eventData); }
  void OnPointerDown(PointerEventData& eventData) override { Execute(EventTriggerType::PointerDown, eventData); }
  void OnPointerUp(PointerEventData& eventData) override { Execute(EventTriggerType::PointerUp, eventData); }
  void OnPointerClick(PointerEventData& eventData) override { Execute(EventTriggerType::PointerClick, eventData); }
  void OnInitializePotentialDrag(PointerEventData& eventData) override {
    Execute(EventTriggerType::InitializePotentialDrag, eventData);
  }
  void OnBeginDrag(PointerEventData& eventData) override { Execute(EventTriggerType::BeginDrag, eventData); }
  void OnDrag(PointerEventData& eventData) override { Execute(EventTriggerType::Drag, eventData); }
  void OnEndDrag(PointerEventData& eventData) override { Execute(EventTriggerType::EndDrag, eventData); }
  void OnDrop(PointerEventData& eventData) override { Execute(EventTriggerType::Drop, eventData); }
  void OnScroll(PointerEventData& eventData) override { Execute(EventTriggerType::Scroll, eventData); }
  void OnUpdateSelected(BaseEventData& eventData) override { Execute(EventTriggerType::UpdateSelected, eventData); }
  void OnSelect(BaseEventData& eventData) override { Execute(EventTriggerType::Select, eventData); }
  void OnDeselect(BaseEventData& eventData) override { Execute(EventTriggerType::Deselect, eventData); }
  void OnMove(AxisEventData& eventData) override { Execute(EventTriggerType::Move, eventData); }
  void OnSubmit(BaseEventData& eventData) override { Execute(EventTriggerType::Submit, eventData); }
  void OnCancel(BaseEventData& eventData) override { Execute(EventTriggerType::Cancel, eventData); }

 protected:
  void Execute(EventTriggerType type, BaseEventData& eventData);

 private:
  std::vector<Entry> m_triggers;
};

}  // namespace engine
