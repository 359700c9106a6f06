/*
 * Carries UI lifecycle calls and input events into Lua. LuaBehaviour calls its module by the name
 * in luaScriptName, so ApplyFields has to set that name before the first hook runs. Listener
 * methods wrap a Lua function in a shared handle that both the engine callback and a table of the
 * panel hold. Drags and drops go through components placed on the target object, which keep their
 * own functions. Within one drag, OnBeginDrag prepares mask and checkMask, and OnDrag uses them to
 * send movement to the scroll list or to the control. MyDrag is a separate state machine for
 * swipes.
 */
#include "luahost/lua_behaviour.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/runtime/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "luahost/util.h"

namespace ZvFramework {

namespace {

SharedLuaFunction Share(const lua::Function& f) { return std::make_shared<lua::Function>(f); }

// Reset comes first because the listener holds the same lua::Function: dropping only this pointer
// would leave the listener's copy callable. A null handle is accepted.
void Release(SharedLuaFunction& f) {
  if (f) f->Reset();
  f.reset();
}

// Reuses a component that is already there, so registering again does not stack buttons or drag
// handlers. go is dereferenced at once and must not be null.
template <class T>
T* GetOrAdd(engine::SceneObject* go) {
  T* existing = go->GetComponent<T>();
  return existing != nullptr ? existing : go->AddComponent<T>();
}

}  // namespace

void LuaBehaviour::ApplyFields(const nlohmann::json& fields) {
  // A missing key or a value of another type leaves the member as it was; get<std::string>() on a
  // number would throw.
  if (auto it = fields.find("luaScriptName"); it != fields.end() && it->is_string())
    luaScriptName = it->get<std::string>();
  if (auto it = fields.find("data"); it != fields.end() && it->is_string()) data = it->get<std::string>();
}

// Awake is given the panel's scene object, while Start and OnDestroy are called without arguments,
// so a module that needs the object later has to keep it from here.
void LuaBehaviour::OnCreate() { Util::CallMethod(luaScriptName, "Awake", sceneObject()); }

void LuaBehaviour::OnFirstActive() { Util::CallMethod(luaScriptName, "Start"); }

void LuaBehaviour::OnClick() { Util::CallMethod(luaScriptName, "OnClick"); }

void LuaBehaviour::OnClickEvent(engine::SceneObject* go) { Util::CallMethod(luaScriptName, "OnClick", go); }

void LuaBehaviour::OnTweenAnimCall(const std::string& msg) { Util::CallMethod(luaScriptName, "OnTweenAnimCall", msg); }

// The module's OnDestroy runs first, while its click handles still work. ClearClick then empties
// the handles in the table, which matters for controls that outlive this component.
void LuaBehaviour::OnDestroy() {
  Util::CallMethod(luaScriptName, "OnDestroy");
  ClearClick();
  engine::Log::Info("~" + GetName() + " was destroy!");
}

void LuaBehaviour::AddClick(engine::SceneObject* go, const lua::Function& luafunc) {
  // Tested before GetOrAdd, so a refused call does not leave a new Button on the object.
  if (go == nullptr || !luafunc) return;
  auto* button = GetOrAdd<engine::Button>(go);
  SharedLuaFunction handle = Share(luafunc);
  buttons[go->GetName()] = handle;
  engine::Ref<engine::SceneObject> target(go);
  // Both captures are tested at click time, because ClearClick may have emptied the handle since
  // the listener was added.
  button->onClick().Add([handle, target] {
    if (*handle && target) handle->Call(target.Get());
  });
}

void LuaBehaviour::RemoveClick(engine::SceneObject* go) {
  if (go == nullptr) return;
  auto* button = go->GetComponent<engine::Button>();
  if (button == nullptr) return;
  // Clears the button's whole click event, not just one function.
  button->onClick().Clear();
  buttons.erase(go->GetName());
}

// Also releases the handles from AddSliderListener, AddToggleListener and
// AddInputFieldEndEditorListener, which share this table. The listeners stay attached to their
// controls and find an empty handle from then on.
void LuaBehaviour::ClearClick() {
  for (auto& [name, handle] : buttons) Release(handle);
  buttons.clear();
}

void LuaBehaviour::AddPointerDown(engine::SceneObject* go, const lua::Function& luafunc) {
  // The first function registered for an object stays: its instance id is then in the map, so a
  // second call returns without touching onDown.
  if (go == nullptr || !luafunc || poinsterDowns.count(go->GetInstanceID())) return;
  SharedLuaFunction handle = Share(luafunc);
  poinsterDowns[go->GetInstanceID()] = handle;
  EventTriggerListener::Get(go)->onDown = [handle](engine::SceneObject* target) {
    if (*handle) handle->Call(target);
  };
}

void LuaBehaviour::AddPointerUp(engine::SceneObject* go, const lua::Function& luafunc) {
  if (go == nullptr || !luafunc || poinsterUps.count(go->GetInstanceID())) return;
  SharedLuaFunction handle = Share(luafunc);
  poinsterUps[go->GetInstanceID()] = handle;
  EventTriggerListener::Get(go)->onUp = [handle](engine::SceneObject* target) {
    if (*handle) handle->Call(target);
  };
}

void LuaBehaviour::AddSliderListener(engine::Slider* slider, const lua::Function& luafunc) {
  if (slider == nullptr) return;
  SharedLuaFunction handle = Share(luafunc);
  buttons[slider->GetName()] = handle;
  engine::Ref<engine::Component> target(slider);
  slider->onValueChanged().Add([handle, target](float) {
    // The cast back is valid because target was built from an engine::Slider pointer. The new
    // value is not passed on.
    if (*handle && target) handle->Call(static_cast<engine::Slider*>(target.Get()));
  });
}

void LuaBehaviour::AddToggleListener(engine::Toggle* toggle, const lua::Function& luafunc) {
  if (toggle == nullptr) return;
  SharedLuaFunction handle = Share(luafunc);
  buttons[toggle->GetName()] = handle;
  engine::Ref<engine::Component> target(toggle);
  toggle->onValueChanged().Add([handle, target](bool on) {
    if (*handle && target) handle->Call(static_cast<engine::Toggle*>(target.Get()), on);
  });
}

void LuaBehaviour::AddInputFieldEndEditorListener(engine::SceneObject* go, const lua::Function& luafunc) {
  if (go == nullptr) return;
  auto* field = go->GetComponent<engine::InputField>();
  if (field == nullptr) return;
  SharedLuaFunction handle = Share(luafunc);
  buttons[go->GetName()] = handle;
  engine::Ref<engine::SceneObject> target(go);
  field->onEndEdit().Add([handle, target](const std::string& text) {
    if (*handle && target) handle->Call(target.Get(), text);
  });
}

void LuaBehaviour::AddSliderChange(engine::SceneObject* go, const lua::Function& luafunc) {
  if (go == nullptr) return;
  auto* slider = go->GetComponent<engine::Slider>();
  if (slider == nullptr) return;
  SharedLuaFunction handle = Share(luafunc);
  // Stored here and not in buttons, so ClearValueChange releases this handle and ClearClick does
  // not.
  scrollrects.push_back(handle);
  engine::Ref<engine::SceneObject> target(go);
  slider->onValueChanged().Add([handle, target](float value) {
    if (*handle && target) handle->Call(target.Get(), value);
  });
}

void LuaBehaviour::AddValueChange(engine::SceneObject* go, const lua::Function& luafunc) {
  if (go == nullptr) return;
  auto* scroll = go->GetComponent<engine::ScrollRect>();
  if (scroll == nullptr) return;
  SharedLuaFunction handle = Share(luafunc);
  scrollrects.push_back(handle);
  engine::Ref<engine::SceneObject> target(go);
  scroll->onValueChanged().Add([handle, target](engine::Vector2 position) {
    if (*handle && target) handle->Call(target.Get(), position);
  });
}

void LuaBehaviour::ClearValueChange() {
  // The list keeps its length: each slot is released and left empty.
  for (auto& handle : scrollrects) {
    if (handle) handle->Reset();
    handle.reset();
  }
}

void LuaBehaviour::AddDrag(engine::SceneObject* go, const lua::Function& luafunc) {
  if (go == nullptr) return;
  // AddDrag, AddBeginDrag and AddEndDrag share one DragBehaviour per object, so they can come in
  // any order, and each sets its own function.
  auto* drag = GetOrAdd<DragBehaviour>(go);
  drag->SetGO(go);
  drag->SetDrag(luafunc);
}

void LuaBehaviour::AddDrag(engine::SceneObject* go, const lua::Function& luafunc, const std::string& panel) {
  if (go == nullptr) return;
  AddDrag(go, luafunc);
  // Used without a null check because the two-argument AddDrag has just made sure that the
  // component exists.
  go->GetComponent<DragBehaviour>()->SetCanvas(panel);
}

void LuaBehaviour::AddBeginDrag(engine::SceneObject* go, const lua::Function& luafunc) {
  if (go == nullptr) return;
  auto* drag = GetOrAdd<DragBehaviour>(go);
  drag->SetGO(go);
  drag->SetBeginDrag(luafunc);
}

void LuaBehaviour::AddBeginDrag(engine::SceneObject* go, const lua::Function& luafunc, bool,
                                engine::ScrollRect* scroll) {
  if (go == nullptr) return;
  AddBeginDrag(go, luafunc);
  go->GetComponent<DragBehaviour>()->SetMask(true, scroll);
}

void LuaBehaviour::AddEndDrag(engine::SceneObject* go, const lua::Function& luafunc) {
  if (go == nullptr) return;
  auto* drag = GetOrAdd<DragBehaviour>(go);
  drag->SetGO(go);
  drag->SetEndDrag(luafunc);
}

void LuaBehaviour::AddDrop(engine::SceneObject* go, const lua::Function& luafunc) {
  if (go == nullptr) return;
  auto* drop = go->AddComponent<DropBehaviour>();  // a new one on every call
  drop->SetGO(go);
  drop->SetDrop(luafunc);
}

EventTriggerListener* LuaBehaviour::Get(engine::SceneObject* go) { return EventTriggerListener::Get(go); }

EventTriggerListener* EventTriggerListener::Get(engine::SceneObject* go) {
  return go != nullptr ? GetOrAdd<EventTriggerListener>(go) : nullptr;
}

void EventTriggerListener::OnPointerClick(engine::PointerEventData& eventData) {
  EventTrigger::OnPointerClick(eventData);
  if (onClick) onClick(sceneObject());
}
void EventTriggerListener::OnPointerDown(engine::PointerEventData& eventData) {
  EventTrigger::OnPointerDown(eventData);
  if (onDown) onDown(sceneObject());
}
void EventTriggerListener::OnPointerEnter(engine::PointerEventData& eventData) {
  EventTrigger::OnPointerEnter(eventData);
  if (onEnter) onEnter(sceneObject());
}
void EventTriggerListener::OnPointerExit(engine::PointerEventData& eventData) {
  EventTrigger::OnPointerExit(eventData);
  if (onExit) onExit(sceneObject());
}
void EventTriggerListener::OnPointerUp(engine::PointerEventData& eventData) {
  EventTrigger::OnPointerUp(eventData);
  if (onUp) onUp(sceneObject());
}
void EventTriggerListener::OnSelect(engine::BaseEventData& eventData) {
  EventTrigger::OnSelect(eventData);
  if (onSelect) onSelect(sceneObject());
}
void EventTriggerListener::OnUpdateSelected(engine::BaseEventData& eventData) {
  EventTrigger::OnUpdateSelected(eventData);
  if (onUpdateSelect) onUpdateSelect(sceneObject());
}

void DragBehaviour::SetGO(engine::SceneObject* go) {
  if (go != nullptr) obj = engine::Ref<engine::SceneObject>(go);
}

void DragBehaviour::SetCanvas(const std::string& panel) {
  engine::SceneObject* found = engine::SceneObject::Find(panel);
  // If the panel is not found or has no Canvas, canvas stays empty, and OnDrag then calls Lua
  // without moving the object.
  canvas = engine::Ref<engine::Component>(found != nullptr ? found->GetComponent<engine::Canvas>() : nullptr);
}

void DragBehaviour::SetMask(bool value, engine::ScrollRect* scrollRect) {
  needPanDing = value;
  scroll = engine::Ref<engine::Component>(scrollRect);
}

void DragBehaviour::SetBlocking(bool blocks) {
  if (!obj) return;
  if (auto* group = obj->GetComponent<engine::CanvasGroup>()) group->SetBlocksRaycasts(blocks);
}

void DragBehaviour::OnBeginDrag(engine::PointerEventData& eventData) {
  if (!beginDragFunc) return;
  // Drop targets under the dragged control must still be hit.
  SetBlocking(false);
  beginDragFunc.Call(obj.Get(), eventData);
  engine::Transform* parent = obj ? obj->transform().parent() : nullptr;
  engine::Transform* grandparent = parent != nullptr ? parent->parent() : nullptr;
  // The list takes part only for an item two levels below an object named Grid: with
  // Grid/Slot/Item, dragging Item qualifies and dragging Slot does not.
  if (needPanDing && grandparent != nullptr && grandparent->sceneObject()->GetName() == "Grid") {
    mask = true;
    // Undecided again, so OnDrag judges the first movement of this drag afresh. The list gets its
    // begin event now, before the decision, so that it has one if the movement turns out to be its
    // own.
    checkMask = 0;
    if (auto* list = dynamic_cast<engine::ScrollRect*>(scroll.Get())) list->OnBeginDrag(eventData);
  } else {
    mask = false;
  }
}

void DragBehaviour::OnDrag(engine::PointerEventData& eventData) {
  auto* list = dynamic_cast<engine::ScrollRect*>(scroll.Get());
  if (mask) {
    if (checkMask == 0) {
      // The first movement decides: mostly horizontal scrolls the list, otherwise the item moves.
      if (std::fabs(eventData.delta.x) > std::fabs(eventData.delta.y)) {
        checkMask = 1;
        if (list != nullptr) list->OnDrag(eventData);
        return;
      }
      // A delta of (3, 8) ends up here, and so does a tie such as (4, 4). There is no return, so
      // this same event already moves the item, and TeamPanel is told once because checkMask is no
      // longer 0.
      checkMask = 2;
      Util::CallMethod("TeamPanel", "ScrollDragCall");
    } else if (checkMask == 1) {
      if (list != nullptr) list->OnDrag(eventData);
      return;
    }
  }
  if (!dragFunc) return;
  if (canvas && obj) {
    if (auto* rect = obj->GetComponent<engine::RectTransform>()) {
      engine::Vector3 world;
      if (rect->ScreenPointToWorldPoint(eventData.position, world)) obj->transform().SetPosition(world);
    }
  }
  dragFunc.Call(obj.Get(), eventData);
}

void DragBehaviour::OnEndDrag(engine::PointerEventData& eventData) {
  if (checkMask == 1) {
    if (auto* list = dynamic_cast<engine::ScrollRect*>(scroll.Get())) list->OnEndDrag(eventData);
  }
  if (!endDragFunc) return;
  endDragFunc.Call(obj.Get(), eventData);
  SetBlocking(true);
}

void DragBehaviour::OnDestroy() {
  dragFunc = {};
  beginDragFunc = {};
  endDragFunc = {};
}

void DropBehaviour::SetGO(engine::SceneObject* go) {
  if (go != nullptr) obj = engine::Ref<engine::SceneObject>(go);
}

void DropBehaviour::SetDrop(const lua::Function& func) {
  dropFunc = {};
  dropFunc = func;
}

void DropBehaviour::OnDrop(engine::PointerEventData& eventData) {
  if (dropFunc) dropFunc.Call(obj.Get(), eventData);
}

// A screen 1080 wide gives a threshold of 54. The width is read once, at construction.
MyDrag::MyDrag() : fingerActionSensitivity(static_cast<float>(engine::Screen::width()) * 0.05f) {}

void MyDrag::OnFirstActive() {
  fingerBeginX = fingerBeginY = fingerCurrentX = fingerCurrentY = 0;
  fingerSegmentX = fingerSegmentY = 0;
  fingerTouchState = state_null;
}

void MyDrag::OnPointerDown(engine::PointerEventData& eventData) {
  // A press during a tracked touch is ignored, so a second finger cannot shift the starting point.
  if (fingerTouchState != state_null) return;
  fingerTouchState = state_touch;
  fingerBeginX = eventData.position.x;
  fingerBeginY = eventData.position.y;
}

void MyDrag::OnDrag(engine::PointerEventData& eventData) {
  if (fingerTouchState != state_touch) return;
  fingerCurrentX = eventData.position.x;
  fingerCurrentY = eventData.position.y;
  fingerSegmentX = fingerCurrentX - fingerBeginX;
  fingerSegmentY = fingerCurrentY - fingerBeginY;
  // Comparing squares avoids a square root. With a threshold of 54, a move of (60, 10) gives 3700
  // against 2916 and fires; (30, 40) gives 2500 and does not.
  if (fingerSegmentX * fingerSegmentX + fingerSegmentY * fingerSegmentY >
      fingerActionSensitivity * fingerActionSensitivity) {
    // Leaving state_touch before the call makes later movements of this press return early, until
    // OnPointerUp restores state_null.
    fingerTouchState = state_add;
    if (func) func.Call(fingerSegmentX > 0);
  }
}

void MyDrag::OnPointerUp(engine::PointerEventData&) { fingerTouchState = state_null; }

}  // namespace ZvFramework
