#pragma once
// What UI event handlers receive. BaseEventData is common to all events (selection, submit,
// cancel, update-selected); PointerEventData describes one pointer (the mouse, one per button,
// or one touch); AxisEventData a navigation move. Handlers may call Use() to tell the event
// system that they consumed the event (keyboard navigation is then not sent this frame).

#include <vector>

#include "engine/core/ref.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/vector2.h"

namespace engine {

class EventSystem;
class Graphic;

// One hit of a pointer ray cast, topmost first in a list of hits.
struct RaycastResult {
  Ref<SceneObject> sceneObject;
  Ref<Graphic> graphic;
  int sortingOrder = 0;  // the canvas order the hit draws with
  int depth = 0;         // draw order inside the canvases: higher is on top
  Vector2 screenPosition;
  bool isValid() const { return sceneObject.Get() != nullptr; }
};

class BaseEventData {
 public:
  explicit BaseEventData(EventSystem* system = nullptr);
  virtual ~BaseEventData() = default;

  bool used() const { return m_used; }
  void Use() { m_used = true; }
  void Reset() { m_used = false; }
  // The event system that sent the event; null once it is destroyed.
  EventSystem* eventSystem() const;
  // The event system's selected object at the time of reading.
  SceneObject* selectedObject() const;

 private:
  Ref<Component> m_eventSystem;
  bool m_used = false;
};

enum class InputButton { Left = 0, Right = 1, Middle = 2 };

class PointerEventData : public BaseEventData {
 public:
  using BaseEventData::BaseEventData;

  // -1, -2, -3: the mouse's left, right and middle button; 0 and up: touch finger ids.
  int pointerId = -1;
  Vector2 position;       // screen pixels, now
  Vector2 delta;          // movement since the pointer was last processed
  Vector2 pressPosition;  // where the current press started
  Vector2 scrollDelta;
  InputButton button = InputButton::Left;
  int clickCount = 0;      // 2 for the second of two quick clicks on the same object
  double clickTime = 0.0;  // unscaled time of the last press
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;

  Ref<SceneObject> pointerEnter;     // the object the pointer is over (hover)
  Ref<SceneObject> pointerPress;     // the object that took the press (its down or click handler)
  Ref<SceneObject> rawPointerPress;  // the object hit by the press, handler or not
  Ref<SceneObject> lastPress;
  Ref<SceneObject> pointerDrag;  // the object that takes the drag events
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  std::vector<Ref<SceneObject>> hovered;  // pointerEnter and its ancestors that got an enter

  bool IsPointerMoving() const { return delta.sqrMagnitude() > 0.0f; }
  bool IsScrolling() const { return scrollDelta.sqrMagnitude() > 0.0f; }
};

enum class MoveDirection { Left, Up, Right, Down, None };

class AxisEventData : public BaseEventData {
 public:
  using BaseEventData::BaseEventData;
  Vector2 moveVector;
  MoveDirection moveDir = MoveDirection::None;
};

}  // namespace engine
