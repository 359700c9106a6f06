/*
 * Turns mouse, touch and key state, or scripted calls such as PointerDown and Click, into events
 * on scene objects. Both pointer routes meet in ProcessPointer, which takes the hits from
 * RaycastAll and runs press, hover and drag in that order. Each pointer's press, click count, drag
 * and hover state is kept in m_pointers between calls. Only the current system, the one enabled
 * longest, handles a frame. Handlers may destroy objects or the system itself, so both are held
 * through Ref and checked again after events are sent.
 */
#include "engine/ui/event_system.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/runtime/input.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/field_reader.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

// Enabled event systems in the order they were enabled; the first is the current one.
std::vector<EventSystem*>& EnabledSystems() {
  // A function-local static is built on first use, so the list exists however early a system is
  // enabled.
  static std::vector<EventSystem*> systems;
  return systems;
}

// The sequence is needed for sorting only and is dropped when RaycastAll hands out the results.
struct Hit {
  RaycastResult result;
  int canvasSequence = 0;
};

// Passed by value down the walk, so what an object adds holds for its own subtree and does not
// leak to its siblings.
struct WalkState {
  bool underCanvas = false;
  int sortingOrder = 0;
  int canvasSequence = 0;
  CanvasGroup::State group;
  std::vector<const RectTransform*> clips;
};

// Shared by reference across all root objects, so the numbers keep growing in hierarchy order.
struct WalkCounters {
  int canvases = 0;
  int depth = 0;
};

// Visits a parent before its children and siblings in order, so a larger depth means later in the
// hierarchy. Inactive objects end the walk for their whole subtree.
void Walk(SceneObject& object, WalkState state, const Vector2& position, WalkCounters& counters,
          std::vector<Hit>& hits) {
  if (!object.activeInHierarchy()) return;
  state.group = CanvasGroup::Combine(state.group, object);
  const std::vector<Canvas*> canvases = object.GetComponents<Canvas>();
  if (!canvases.empty()) {
    Canvas* canvas = Canvas::FirstActive(canvases);
    if (canvas == nullptr) return;  // a switched-off canvas shows (and takes) nothing
    // A nested canvas without an override keeps the order and sequence from above, so its graphics
    // compete with that canvas' graphics by depth alone.
    if (!state.underCanvas || canvas->overrideSorting()) {
      state.sortingOrder = canvas->sortingOrder();
      state.canvasSequence = ++counters.canvases;
    }
    state.underCanvas = true;
  }
  if (state.underCanvas) {
    // Masks are gathered before the graphics are tested, so a mask clips its own object's graphics
    // as well as those below.
    for (const Mask* mask : object.GetComponents<Mask>()) {
      const RectTransform* rt = object.GetComponent<RectTransform>();
      if (mask->isActiveAndEnabled() && rt != nullptr) state.clips.push_back(rt);
    }
    for (Graphic* graphic : object.GetComponents<Graphic>()) {
      // Counted before the filters, so a graphic's depth does not depend on which others take ray
      // casts.
      const int depth = ++counters.depth;
      if (!graphic->isActiveAndEnabled() || !graphic->raycastTarget() || !state.group.blocksRaycasts) continue;
      const bool clipped = std::any_of(state.clips.begin(), state.clips.end(),
                                       [&](const RectTransform* clip) { return !clip->ContainsScreenPoint(position); });
      if (clipped || !graphic->Raycast(position)) continue;
      Hit hit;
      hit.result.sceneObject = &object;
      hit.result.graphic = graphic;
      hit.result.sortingOrder = state.sortingOrder;
      hit.result.depth = depth;
      hit.result.screenPosition = position;
      hit.canvasSequence = state.canvasSequence;
      hits.push_back(std::move(hit));
    }
  }
  Transform& t = object.transform();
  // The walk goes on below an object with no canvas above it, since a canvas may sit deeper.
  for (int i = 0; i < t.childCount(); ++i) Walk(*t.GetChild(i)->sceneObject(), state, position, counters, hits);
}

// Looks for each ancestor of `a` in turn among `b` and its ancestors, so the first match is the
// nearest. An object counts as its own ancestor. Null when either is null or they share no root.
SceneObject* FindCommonRoot(SceneObject* a, SceneObject* b) {
  if (a == nullptr || b == nullptr) return nullptr;
  for (SceneObject* x = a; x != nullptr; x = x->parent()) {
    for (SceneObject* y = b; y != nullptr; y = y->parent()) {
      if (x == y) return x;
    }
  }
  return nullptr;
}

bool ShouldStartDrag(const PointerEventData& data, int threshold) {
  if (!data.useDragThreshold) return true;
  const float t = static_cast<float>(threshold);
  // Comparing squares saves a square root. With a threshold of 10 a move of (6, 8) gives 36 + 64 =
  // 100, which is enough to start; a threshold of 0 is met at once.
  return (data.pressPosition - data.position).sqrMagnitude() >= t * t;
}

// Button ids count down from the left button's id; GetPointer undoes the subtraction to get the
// button back.
int MouseId(InputButton button) { return EventSystem::kMouseLeftId - static_cast<int>(button); }

}  // namespace

BaseEventData::BaseEventData(EventSystem* system) : m_eventSystem(system) {}

EventSystem* BaseEventData::eventSystem() const { return static_cast<EventSystem*>(m_eventSystem.Get()); }

// Asks the system on each call, so a handler sees the selection as it is now and not as it was
// when the event was made.
SceneObject* BaseEventData::selectedObject() const {
  EventSystem* system = eventSystem();
  return system != nullptr ? system->currentSelectedGameObject() : nullptr;
}

EventSystem* EventSystem::Current() {
  const auto& systems = EnabledSystems();
  return systems.empty() ? nullptr : systems.front();
}

void EventSystem::OnEnable() {
  auto& systems = EnabledSystems();
  // The search keeps a system from being listed twice. One that is disabled and enabled again
  // joins at the back, so it may no longer be the current one.
  if (std::find(systems.begin(), systems.end(), this) == systems.end()) systems.push_back(this);
}

void EventSystem::OnDisable() {
  // Removed before any event goes out, so the handlers called below already see the next system as
  // current.
  std::erase(EnabledSystems(), this);
  // Pointers in flight end here; their handlers must not wait for a release that never comes.
  for (auto& [id, pointer] : m_pointers) {
    PointerEventData& data = pointer->data;
    if (data.pointerDrag.Get() != nullptr && data.dragging) {
      ExecuteEvents::Execute(data.pointerDrag.Get(), data, &IEndDragHandler::OnEndDrag, "OnEndDrag");
    }
    HandlePointerExitAndEnter(data, nullptr);
  }
  m_pointers.clear();
}

void EventSystem::ApplyFields(const nlohmann::json& fields) {
  FieldReader f(fields);
  if (f.Read("pixelDragThreshold", m_pixelDragThreshold)) SetPixelDragThreshold(m_pixelDragThreshold);
  f.Read("sendNavigationEvents", m_sendNavigationEvents);
}

void EventSystem::SetSelectedGameObject(SceneObject* selected) {
  if (m_selecting) {
    Log::Error(
        "EventSystem::SetSelectedGameObject: a selection change is already being delivered; change the "
        "selection after the select or deselect handler returns");
    return;
  }
  // Selecting the selected object again sends no events.
  if (m_selected.Get() == selected) return;
  m_selecting = true;
  BaseEventData data(this);
  // The old object is told while it is still the selection, and the new one after it has become
  // the selection.
  ExecuteEvents::Execute(m_selected.Get(), data, &IDeselectHandler::OnDeselect, "OnDeselect");
  m_selected = selected;
  ExecuteEvents::Execute(selected, data, &ISelectHandler::OnSelect, "OnSelect");
  m_selecting = false;
}

std::vector<RaycastResult> EventSystem::RaycastAll(const Vector2& screenPosition) const {
  std::vector<Hit> hits;
  WalkCounters counters;
  for (SceneObject* root : SceneManager::RootObjects()) Walk(*root, WalkState{}, screenPosition, counters, hits);
  // Topmost first. The sorting order decides before the hierarchy does: a hit with order 1 beats
  // one with order 0 even if the latter's canvas comes later. Within one canvas the graphic
  // visited later wins.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.result.sortingOrder != b.result.sortingOrder) return a.result.sortingOrder > b.result.sortingOrder;
    if (a.canvasSequence != b.canvasSequence) return a.canvasSequence > b.canvasSequence;
    return a.result.depth > b.result.depth;
  });
  std::vector<RaycastResult> results;
  results.reserve(hits.size());
  for (Hit& hit : hits) results.push_back(std::move(hit.result));
  return results;
}

// A pointer that has no stored state yet counts as being over nothing.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  const PointerEventData* data = GetPointerEventData(pointerId);
  return data != nullptr && data->pointerEnter.Get() != nullptr;
}

const PointerEventData* EventSystem::GetPointerEventData(int pointerId) const {
  auto it = m_pointers.find(pointerId);
  return it == m_pointers.end() ? nullptr : &it->second->data;
}

std::shared_ptr<EventSystem::Pointer> EventSystem::GetPointer(int pointerId) {
  auto& slot = m_pointers[pointerId];
  // Made on first use and then kept, so the last position and the click count carry over. A
  // negative id is a mouse button; ids from zero up keep the default button.
  if (!slot) {
    slot = std::make_shared<Pointer>(this);
    slot->data.pointerId = pointerId;
    if (pointerId < 0) slot->data.button = static_cast<InputButton>(kMouseLeftId - pointerId);
  }
  return slot;
}

void EventSystem::ProcessPointer(Pointer& pointer, const Vector2& position, bool pressed, bool released, bool hover,
                                 bool isTouch, const std::vector<RaycastResult>& hits) {
  PointerEventData& data = pointer.data;
  data.Reset();
  // Taken before the stored position is overwritten: from (10, 10) to (13, 14) the delta is (3,
  // 4).
  data.delta = position - data.position;
  data.position = position;
  data.scrollDelta = Vector2::zero;
  data.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
  // Callers hold the pointer by a shared handle, so its data outlives the event system if a
  // handler destroys it; what this step does after that is cut short by `self`.
  Ref<Component> self(this);
  ProcessPress(pointer, pressed, released, isTouch);
  if (!self) return;
  // A lifted finger has already left its objects in ProcessPress; entering again here would leave
  // it hovering.
  if (hover && !(isTouch && released)) HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.sceneObject.Get());
  if (!self) return;
  if (!released) ProcessDrag(data);
}

// Clears the selection when the press leads to another select handler or to none. It does not
// select the new object.
void EventSystem::DeselectIfSelectionChanged(SceneObject* currentOverGo) {
  SceneObject* selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
  if (selectHandler != m_selected.Get()) SetSelectedGameObject(nullptr);
}

// A press sets up the state that later steps rely on, and a release uses it up and clears it. Both
// can be true in one step, when a button went down and up within a frame; the whole click is then
// delivered here.
void EventSystem::ProcessPress(Pointer& pointer, bool pressed, bool released, bool isTouch) {
  PointerEventData& data = pointer.data;
  Ref<Component> self(this);
  SceneObject* currentOverGo = data.pointerCurrentRaycast.sceneObject.Get();
  if (pressed) {
    pointer.down = true;
    data.eligibleForClick = true;
    // The jump to the press point is not a drag movement.
    data.delta = Vector2::zero;
    data.dragging = false;
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    Ref<SceneObject> over(currentOverGo);
    DeselectIfSelectionChanged(over.Get());
    if (!self) return;
    // A finger's enter events go out before its pointer-down. A mouse gets its hover change after
    // the press, in ProcessPointer.
    if (isTouch && data.pointerEnter.Get() != over.Get()) HandlePointerExitAndEnter(data, over.Get());
    if (!self) return;
    Ref<SceneObject> newPressed(
        ExecuteEvents::ExecuteHierarchy(over.Get(), data, &IPointerDownHandler::OnPointerDown, "OnPointerDown"));
    if (!self) return;
    // With no pointer-down handler found, a click handler takes the press, so an object that
    // handles just clicks can still be clicked.
    if (newPressed.Get() == nullptr) newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over.Get());
    const double now = Time::unscaledTime();
    if (newPressed.Get() != nullptr && newPressed.Get() == data.lastPress.Get()) {
      // Counts presses in a row on one object: a second press within kDoubleClickSeconds of the
      // first gives 2, a later one gives 1 again. The time is unscaled, so changes to the game's
      // time scale do not affect it.
      data.clickCount = now - data.clickTime < kDoubleClickSeconds ? data.clickCount + 1 : 1;
    } else {
      data.clickCount = 1;
    }
    data.clickTime = now;
    data.pointerPress = newPressed;
    data.rawPointerPress = over;
    // The drag target is fixed at the press, so the drag stays with it wherever the pointer goes.
    data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over.Get());
    if (data.pointerDrag.Get() != nullptr) {
      ExecuteEvents::Execute(data.pointerDrag.Get(), data, &IInitializePotentialDragHandler::OnInitializePotentialDrag,
                             "OnInitializePotentialDrag");
      if (!self) return;
    }
    // Read again for a release in the same step, since a handler may have destroyed the object.
    currentOverGo = over.Get();
  }
  if (released) {
    pointer.down = false;
    Ref<SceneObject> over(currentOverGo);
    // Goes to the object that took the press, even if the pointer has since moved off it.
    ExecuteEvents::Execute(data.pointerPress.Get(), data, &IPointerUpHandler::OnPointerUp, "OnPointerUp");
    if (!self) return;
    SceneObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over.Get());
    // A click needs the press and the release to lead to the same object, with no drag in between,
    // as ProcessDrag clears eligibleForClick. Otherwise a running drag drops onto whatever is
    // under the pointer.
    if (data.pointerPress.Get() != nullptr && data.pointerPress.Get() == clickHandler && data.eligibleForClick) {
      m_lastClicked = data.pointerPress;
      ExecuteEvents::Execute(data.pointerPress.Get(), data, &IPointerClickHandler::OnPointerClick, "OnPointerClick");
    } else if (data.pointerDrag.Get() != nullptr && data.dragging) {
      ExecuteEvents::ExecuteHierarchy(over.Get(), data, &IDropHandler::OnDrop, "OnDrop");
    }
    if (!self) return;
    data.eligibleForClick = false;
    if (data.pointerPress.Get() != nullptr) data.lastPress = data.pointerPress;
    data.pointerPress.Reset();
    data.rawPointerPress.Reset();
    // The drag ends after the drop, so the drop handler still finds pointerDrag and dragging set.
    if (data.pointerDrag.Get() != nullptr && data.dragging) {
      ExecuteEvents::Execute(data.pointerDrag.Get(), data, &IEndDragHandler::OnEndDrag, "OnEndDrag");
      if (!self) return;
    }
    data.dragging = false;
    data.pointerDrag.Reset();
    // A finger that lifts leaves whatever it was over.
    if (isTouch) HandlePointerExitAndEnter(data, nullptr);
  }
}

void EventSystem::ProcessDrag(PointerEventData& data) {
  // A pointer that is held still sends no drag events.
  if (!data.IsPointerMoving() || data.pointerDrag.Get() == nullptr) return;
  Ref<Component> self(this);
  if (!data.dragging && ShouldStartDrag(data, m_pixelDragThreshold)) {
    ExecuteEvents::Execute(data.pointerDrag.Get(), data, &IBeginDragHandler::OnBeginDrag, "OnBeginDrag");
    if (!self) return;
    // Set once OnBeginDrag has returned, so that handler still reads dragging as false.
    data.dragging = true;
  }
  if (!data.dragging) return;
  // Once a drag has started the press is over: no click will follow, even when the pressed
  // object is the dragged one and the pointer comes back to it.
  data.eligibleForClick = false;
  // If the drag belongs to another object than the press, the pressed one gets its pointer-up now,
  // because the press is cleared and the release will not reach it. If they are the same,
  // pointer-up waits for the release.
  if (data.pointerPress.Get() != data.pointerDrag.Get()) {
    ExecuteEvents::Execute(data.pointerPress.Get(), data, &IPointerUpHandler::OnPointerUp, "OnPointerUp");
    if (!self) return;
    data.eligibleForClick = false;
    data.pointerPress.Reset();
    data.rawPointerPress.Reset();
  }
  ExecuteEvents::Execute(data.pointerDrag.Get(), data, &IDragHandler::OnDrag, "OnDrag");
}

void EventSystem::HandlePointerExitAndEnter(PointerEventData& data, SceneObject* newEnter) {
  Ref<SceneObject> target(newEnter);
  // Covers leaving for empty space and arriving with no old object. The old object may have been
  // destroyed while hovered; its surviving ancestors then get an exit here, and an enter below if
  // the new object is inside them.
  if (target.Get() == nullptr || data.pointerEnter.Get() == nullptr) {
    // Moved out before the events, so a handler that changes the hovered list cannot disturb the
    // loop.
    std::vector<Ref<SceneObject>> hovered = std::move(data.hovered);
    data.hovered.clear();
    // Innermost first, as a pointer leaving a nested object leaves the inner one first.
    auto depth = [](const Ref<SceneObject>& o) {
      int d = 0;
      for (const SceneObject* p = o.Get(); p != nullptr; p = p->parent()) ++d;
      return d;
    };
    std::stable_sort(hovered.begin(), hovered.end(),
                     [&](const Ref<SceneObject>& a, const Ref<SceneObject>& b) { return depth(a) > depth(b); });
    for (const auto& h : hovered)
      ExecuteEvents::Execute(h.Get(), data, &IPointerExitHandler::OnPointerExit, "OnPointerExit");
    if (target.Get() == nullptr) {
      data.pointerEnter.Reset();
      return;
    }
  }
  if (data.pointerEnter.Get() == target.Get()) return;
  // From A/B/C to A/D the common ancestor is A: C and then B get an exit, D gets an enter.
  SceneObject* commonRoot = FindCommonRoot(data.pointerEnter.Get(), target.Get());
  Ref<SceneObject> common(commonRoot);
  // Exits from the old object up to (not including) the common ancestor, then enters from the
  // new object up to it: objects both are inside of hear nothing.
  std::vector<Ref<SceneObject>> leaving;
  // The whole chain is collected before any event, so a handler that destroys or reparents an
  // object cannot break the climb.
  for (SceneObject* o = data.pointerEnter.Get(); o != nullptr && o != commonRoot; o = o->parent())
    leaving.emplace_back(o);
  for (const auto& o : leaving) {
    ExecuteEvents::Execute(o.Get(), data, &IPointerExitHandler::OnPointerExit, "OnPointerExit");
    // Entries of destroyed objects are swept out along with the one just left.
    std::erase_if(data.hovered, [&](const Ref<SceneObject>& h) { return h.Get() == o.Get() || h.Get() == nullptr; });
  }
  // Switched between the two rounds, so exit handlers still read the old object and enter handlers
  // the new one.
  data.pointerEnter = target;
  std::vector<Ref<SceneObject>> entering;
  for (SceneObject* o = target.Get(); o != nullptr && o != common.Get(); o = o->parent()) entering.emplace_back(o);
  for (const auto& o : entering) {
    if (o.Get() == nullptr) continue;
    data.hovered.push_back(o);
    ExecuteEvents::Execute(o.Get(), data, &IPointerEnterHandler::OnPointerEnter, "OnPointerEnter");
  }
}

void EventSystem::OnFrame() {
  if (Current() != this) return;
  Ref<Component> self(this);
  ProcessKeys();
  if (!self) return;
  // The mouse is not read while there are touches, so a touch also reported as a mouse is not
  // handled twice.
  if (Input::touchCount() > 0) {
    ProcessTouches();
  } else {
    ProcessMouse();
  }
}

void EventSystem::ProcessKeys() {
  BaseEventData data(this);
  Ref<Component> self(this);
  if (SceneObject* selected = m_selected.Get()) {
    ExecuteEvents::Execute(selected, data, &IUpdateSelectedHandler::OnUpdateSelected, "OnUpdateSelected");
    if (!self) return;
  }
  // A selected object that marks its update event as used keeps the arrow, submit and cancel keys
  // from acting this frame.
  if (!m_sendNavigationEvents || data.used()) return;
  struct Arrow {
    KeyCode key;
    MoveDirection direction;
  };
  for (const Arrow& arrow :
       {Arrow{KeyCode::LeftArrow, MoveDirection::Left}, Arrow{KeyCode::RightArrow, MoveDirection::Right},
        Arrow{KeyCode::UpArrow, MoveDirection::Up}, Arrow{KeyCode::DownArrow, MoveDirection::Down}}) {
    // The first arrow in list order wins and ends the key handling for this frame: with Left and
    // Up pressed together only Left moves, and Return is not looked at.
    if (Input::GetKeyDown(arrow.key)) {
      Move(arrow.direction);
      return;
    }
  }
  if (Input::GetKeyDown(KeyCode::Return)) Submit();
  if (!self) return;
  if (Input::GetKeyDown(KeyCode::Escape)) Cancel();
}

void EventSystem::ProcessMouse() {
  const Vector3 raw = Input::mousePosition();
  const Vector2 position(raw.x, raw.y);
  bool active = position.x != m_lastMousePosition.x || position.y != m_lastMousePosition.y;
  for (int b = 0; b < 3; ++b) {
    active = active || Input::GetMouseButton(b) || Input::GetMouseButtonDown(b) || Input::GetMouseButtonUp(b);
  }
  // An untouched mouse is no pointer: a headless player or a test that drives the pointer
  // directly must not see it jump back to where Input last put the mouse.
  if (!active) return;
  m_lastMousePosition = position;
  // The three buttons share one position, so one ray cast serves them all.
  const std::vector<RaycastResult> hits = RaycastAll(position);
  Ref<Component> self(this);
  for (int b = 0; b < 3; ++b) {
    const bool pressed = Input::GetMouseButtonDown(b);
    const bool released = Input::GetMouseButtonUp(b);
    // The right and middle pointers are not made until their button is first used. The left one is
    // processed regardless, because it carries the hover.
    if (b != 0 && !pressed && !released && !Input::GetMouseButton(b) && m_pointers.count(kMouseLeftId - b) == 0)
      continue;
    const std::shared_ptr<Pointer> pointer = GetPointer(kMouseLeftId - b);
    // The stored down state filters the input: a press is dropped if PointerDown already holds the
    // button, and a release is dropped without a press. When both come in one frame, `pressed`
    // stands in for the down state that is not set yet.
    ProcessPointer(*pointer, position, pressed && !pointer->down, released && (pointer->down || pressed), b == 0, false,
                   hits);
    if (!self) return;
  }
}

void EventSystem::ProcessTouches() {
  Ref<Component> self(this);
  const int count = Input::touchCount();
  for (int i = 0; i < count; ++i) {
    const Touch touch = Input::GetTouch(i);
    const Vector2 position(touch.position.x, touch.position.y);
    const bool ending = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
    auto it = m_pointers.find(touch.fingerId);
    const bool known = it != m_pointers.end() && it->second->down;
    // Input keeps a touch's phase until the host changes it: a Began seen again is a finger
    // held still, an Ended seen again is a finger already gone.
    if (ending && !known) continue;
    const bool pressed = touch.phase == TouchPhase::Began && !known;
    const std::shared_ptr<Pointer> pointer = GetPointer(touch.fingerId);
    if (pressed) pointer->data.position = position;
    ProcessPointer(*pointer, position, pressed, ending, true, true, RaycastAll(position));
    if (!self) return;
    // Erased by id and not through `it`, which the handlers may have made stale.
    if (ending) m_pointers.erase(touch.fingerId);
  }
}

void EventSystem::PointerDown(const Vector2& screenPosition, InputButton button) {
  const std::shared_ptr<Pointer> pointer = GetPointer(MouseId(button));
  if (pointer->down) {
    Log::Warning("EventSystem::PointerDown: the button is already down; release it with PointerUp first");
    return;
  }
  // Only the left button drives the hover, so a right or middle press changes no enter or exit
  // state.
  ProcessPointer(*pointer, screenPosition, true, false, button == InputButton::Left, false, RaycastAll(screenPosition));
}

void EventSystem::PointerUp(const Vector2& screenPosition, InputButton button) {
  const std::shared_ptr<Pointer> pointer = GetPointer(MouseId(button));
  if (!pointer->down) {
    Log::Warning("EventSystem::PointerUp: the button is not down; press it with PointerDown first");
    return;
  }
  ProcessPointer(*pointer, screenPosition, false, true, button == InputButton::Left, false, RaycastAll(screenPosition));
}

void EventSystem::PointerMove(const Vector2& screenPosition) {
  const std::vector<RaycastResult> hits = RaycastAll(screenPosition);
  Ref<Component> self(this);
  // The left pointer moves even when it is up, since it carries the hover; the other two move only
  // while held.
  ProcessPointer(*GetPointer(kMouseLeftId), screenPosition, false, false, true, false, hits);
  for (int id : {kMouseRightId, kMouseMiddleId}) {
    if (!self) return;
    auto it = m_pointers.find(id);
    if (it == m_pointers.end() || !it->second->down) continue;
    const std::shared_ptr<Pointer> pointer = it->second;
    ProcessPointer(*pointer, screenPosition, false, false, false, false, hits);
  }
}

void EventSystem::Drag(const Vector2& from, const Vector2& to, int steps) {
  Ref<Component> self(this);
  steps = std::max(steps, 1);
  PointerDown(from);
  for (int i = 1; i <= steps && self; ++i) {
    // From (0, 0) to (100, 0) in 4 steps the moves go to x = 25, 50, 75 and 100, so the last move
    // ends where the button is released. The drag threshold still applies, so a short path may end
    // as a click.
    PointerMove(Vector2::LerpUnclamped(from, to, static_cast<float>(i) / static_cast<float>(steps)));
  }
  if (self) PointerUp(to);
}

void EventSystem::Scroll(const Vector2& screenPosition, const Vector2& delta) {
  const std::shared_ptr<Pointer> pointer = GetPointer(kMouseLeftId);
  const std::vector<RaycastResult> hits = RaycastAll(screenPosition);
  Ref<Component> self(this);
  ProcessPointer(*pointer, screenPosition, false, false, true, false, hits);
  if (!self) return;
  // Filled in after ProcessPointer, which zeroes it on each step.
  pointer->data.scrollDelta = delta;
  ExecuteEvents::ExecuteHierarchy(pointer->data.pointerCurrentRaycast.sceneObject.Get(), pointer->data,
                                  &IScrollHandler::OnScroll, "OnScroll");
}

SceneObject* EventSystem::Click(SceneObject* target) {
  if (target == nullptr || !target->activeInHierarchy()) {
    Log::Warning("EventSystem::Click: the target is null or inactive; click an active UI object");
    return nullptr;
  }
  const RectTransform* rt = target->GetComponent<RectTransform>();
  if (rt == nullptr) {
    Log::Error("EventSystem::Click: '" + target->GetName() +
               "' has no RectTransform, so it has no place on the screen; click a UI object");
    return nullptr;
  }
  const Rect local = rt->rect();
  // Aims at the centre of the rectangle and goes through the normal ray cast, so an object
  // covering the target takes the click instead. The result is the object that was clicked, which
  // may differ from the target.
  const Vector2 centre = rt->WorldToScreenPoint(target->transform().TransformPoint(local.center().ToVector3()));
  Ref<Component> self(this);
  // Cleared first, so an earlier click is not reported when this one reaches no handler.
  m_lastClicked.Reset();
  PointerDown(centre);
  if (self) PointerUp(centre);
  return self ? m_lastClicked.Get() : nullptr;
}

bool EventSystem::Submit() {
  BaseEventData data(this);
  return ExecuteEvents::Execute(m_selected.Get(), data, &ISubmitHandler::OnSubmit, "OnSubmit");
}

bool EventSystem::Cancel() {
  BaseEventData data(this);
  return ExecuteEvents::Execute(m_selected.Get(), data, &ICancelHandler::OnCancel, "OnCancel");
}

bool EventSystem::Move(MoveDirection direction) {
  AxisEventData data(this);
  data.moveDir = direction;
  switch (direction) {
    case MoveDirection::Left:
      data.moveVector = Vector2::left;
      break;
    case MoveDirection::Right:
      data.moveVector = Vector2::right;
      break;
    case MoveDirection::Up:
      data.moveVector = Vector2::up;
      break;
    case MoveDirection::Down:
      data.moveVector = Vector2::down;
      break;
    // No direction leaves moveVector at its default, and the move event is still sent.
    case MoveDirection::None:
      break;
  }
  return ExecuteEvents::Execute(m_selected.Get(), data, &IMoveHandler::OnMove, "OnMove");
}

// Looks for the input field on the selected object itself, not on its parents or children. False
// when there is none, otherwise the field's own answer.
bool EventSystem::Type(std::string_view text) {
  SceneObject* selected = m_selected.Get();
  InputField* field = selected != nullptr ? selected->GetComponent<InputField>() : nullptr;
  return field != nullptr && field->Type(text);
}

}  // namespace engine
