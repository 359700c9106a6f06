#pragma once
// EventSystem: turns pointer and keyboard input into UI events. Each frame the current event
// system (the first enabled one) reads Input: the mouse (when it moved or a button changed) and
// the touches, ray-casts each pointer through the UI and sends the events to the handler
// interfaces (event_handlers.h) of the hit object or its nearest ancestor that handles them:
//   enter/exit   as the pointer moves onto and off objects (each object on the way gets them)
//   down         on the press; the object that took it gets up on release, and click when the
//                release is over it (or its child) again and no drag started in between
//   begin drag   once the pressed pointer has moved the drag threshold (pixelDragThreshold)
//                from where it was pressed; then drag on every move, and on release drop to
//                the object under the pointer, then end drag to the dragged object
//   scroll       to the object under the pointer
//   select/deselect as the selection changes (pressing a selectable selects it; pressing
//                anything else clears it); update-selected to the selected object every frame
//   move/submit/cancel to the selected object (arrow keys, Return, Escape) unless the
//                update-selected handler used the event
// Ray casts: every enabled graphic with raycastTarget under an enabled canvas, on an active
// object, inside all masks above it and not under a canvas group that stops blocking raycasts;
// topmost first (higher canvas order, then the later canvas, then later in the hierarchy).
//
// The same pointer logic can be driven directly, without Input and without a frame: PointerDown,
// PointerUp, PointerMove, Drag, Scroll and Click act at once, as the mouse.
//
// Register the component as "EventSystem". Main thread only.

#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/vector2.h"

namespace engine {

class SceneObject;

class EventSystem : public Component {
 public:
  static constexpr int kMouseLeftId = -1;
  static constexpr int kMouseRightId = -2;
  static constexpr int kMouseMiddleId = -3;
  // Presses of one object closer together than this (unscaled seconds) count up clickCount.
  static constexpr double kDoubleClickSeconds = 0.3;

  // The event system that processes input: of those enabled now, the one enabled first; null
  // when none is.
  static EventSystem* Current();

  FrameHooks hooks() const override { return FrameHooks::Frame; }

  SceneObject* currentSelectedGameObject() const { return m_selected.Get(); }
  // Sends deselect to the old selection and select to the new one. Ignored while a selection
  // change is already being delivered.
  void SetSelectedGameObject(SceneObject* selected);
  bool alreadySelecting() const { return m_selecting; }
  int pixelDragThreshold() const { return m_pixelDragThreshold; }
  void SetPixelDragThreshold(int pixels) { m_pixelDragThreshold = pixels < 0 ? 0 : pixels; }
  bool sendNavigationEvents() const { return m_sendNavigationEvents; }
  void SetSendNavigationEvents(bool value) { m_sendNavigationEvents = value; }

  // Every UI hit at `screenPosition`, topmost first.
  std::vector<RaycastResult> RaycastAll(const Vector2& screenPosition) const;
  // Whether the pointer (mouse button or touch id) is over a UI object now.
  bool IsPointerOverGameObject(int pointerId = kMouseLeftId) const;
  // The pointer's state as of its last processing; null for a pointer not seen (or a touch
  // that has ended).
  const PointerEventData* GetPointerEventData(int pointerId) const;

  // A press and release at the centre of `target`'s rectangle, through the ray cast: the click
  // goes wherever a user's would (so not to a covered, inactive or non-interactable control).
  // Returns the object whose click handlers got the click, or null.
  SceneObject* Click(SceneObject* target);
  void PointerDown(const Vector2& screenPosition, InputButton button = InputButton::Left);
  void PointerUp(const Vector2& screenPosition, InputButton button = InputButton::Left);
  // Moves the mouse: hover changes, and a drag for every pressed button.
  void PointerMove(const Vector2& screenPosition);
  // A left press at `from`, `steps` equal moves to `to`, and a release there.
  void Drag(const Vector2& from, const Vector2& to, int steps = 10);
  void Scroll(const Vector2& screenPosition, const Vector2& delta);
  // Navigation events to the selected object; true when it had a handler.
  bool Submit();
  bool Cancel();
  bool Move(MoveDirection direction);
  // Text typed into the selected input field (when it is focused); false when nothing took it.
  bool Type(std::string_view text);

  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;
  // Fields: "pixelDragThreshold", "sendNavigationEvents".
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  struct Pointer {
    explicit Pointer(EventSystem* system) : data(system) {}
    PointerEventData data;
    bool down = false;
  };

  // Shared, so a step keeps its pointer alive even when a handler destroys the event system.
  std::shared_ptr<Pointer> GetPointer(int pointerId);
  // One processing step of a pointer at `position`: press and/or release, hover, drag.
  void ProcessPointer(Pointer& pointer, const Vector2& position, bool pressed, bool released, bool hover, bool isTouch,
                      const std::vector<RaycastResult>& hits);
  void ProcessPress(Pointer& pointer, bool pressed, bool released, bool isTouch);
  void ProcessDrag(PointerEventData& data);
  void HandlePointerExitAndEnter(PointerEventData& data, SceneObject* newEnter);
  void DeselectIfSelectionChanged(SceneObject* currentOverGo);
  void ProcessMouse();
  void ProcessTouches();
  void ProcessKeys();

  std::map<int, std::shared_ptr<Pointer>> m_pointers;
  Ref<SceneObject> m_selected;
  Ref<SceneObject> m_lastClicked;
  bool m_selecting = false;
  int m_pixelDragThreshold = 10;
  bool m_sendNavigationEvents = true;
  Vector2 m_lastMousePosition;
};

}  // namespace engine
