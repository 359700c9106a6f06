#pragma once
// Connects a UI panel to its Lua module: the module's lifecycle functions are called by name,
// and listener operations attach Lua functions to the panel's controls. The pointer-event
// components below carry presses, drags, drops and swipes to Lua.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base.h"
#include "engine/core/ref.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "lua/function.h"

namespace ZvFramework {

// A Lua function handle shared by the listener that calls it and the table that releases it:
// releasing turns the handle inert, so the listener stops calling it.
using SharedLuaFunction = std::shared_ptr<lua::Function>;

class LuaBehaviour : public View {
 public:
  std::string luaScriptName;
  std::string data;

  void OnClick();
  void OnClickEvent(engine::SceneObject* go);
  void OnTweenAnimCall(const std::string& msg);

  void AddClick(engine::SceneObject* go, const lua::Function& luafunc);
  void RemoveClick(engine::SceneObject* go);
  void ClearClick();
  void AddPointerDown(engine::SceneObject* go, const lua::Function& luafunc);
  void AddPointerUp(engine::SceneObject* go, const lua::Function& luafunc);
  void AddSliderListener(engine::Slider* slider, const lua::Function& luafunc);
  void AddToggleListener(engine::Toggle* toggle, const lua::Function& luafunc);
  void AddInputFieldEndEditorListener(engine::SceneObject* go, const lua::Function& luafunc);
  void AddSliderChange(engine::SceneObject* go, const lua::Function& luafunc);
  void AddValueChange(engine::SceneObject* go, const lua::Function& luafunc);
  void ClearValueChange();
  void AddDrag(engine::SceneObject* go, const lua::Function& luafunc);
  void AddDrag(engine::SceneObject* go, const lua::Function& luafunc, const std::string& panel);
  void AddBeginDrag(engine::SceneObject* go, const lua::Function& luafunc);
  void AddBeginDrag(engine::SceneObject* go, const lua::Function& luafunc, bool isTrue, engine::ScrollRect* scroll);
  void AddEndDrag(engine::SceneObject* go, const lua::Function& luafunc);
  void AddDrop(engine::SceneObject* go, const lua::Function& luafunc);
  static class EventTriggerListener* Get(engine::SceneObject* go);

  void ApplyFields(const nlohmann::json& fields) override;

  std::size_t ButtonCount() const { return buttons.size(); }
  std::size_t ScrollRectSlots() const { return scrollrects.size(); }

 protected:
  void OnCreate() override;
  void OnFirstActive() override;
  void OnDestroy() override;

 private:
  std::map<std::string, SharedLuaFunction> buttons;
  std::vector<SharedLuaFunction> scrollrects;
  std::map<int, SharedLuaFunction> poinsterDowns;  // by instance id of the scene object
  std::map<int, SharedLuaFunction> poinsterUps;
};

class EventTriggerListener : public engine::EventTrigger {
 public:
  using VoidDelegate = std::function<void(engine::SceneObject* go)>;

  static EventTriggerListener* Get(engine::SceneObject* go);

  VoidDelegate onClick, onDown, onEnter, onExit, onUp, onSelect, onUpdateSelect;

  void OnPointerClick(engine::PointerEventData& eventData) override;
  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerEnter(engine::PointerEventData& eventData) override;
  void OnPointerExit(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  void OnSelect(engine::BaseEventData& eventData) override;
  void OnUpdateSelected(engine::BaseEventData& eventData) override;
};

class DragBehaviour : public engine::Component,
                      public engine::IBeginDragHandler,
                      public engine::IDragHandler,
                      public engine::IEndDragHandler {
 public:
  void SetGO(engine::SceneObject* go);
  void SetDrag(const lua::Function& func) { dragFunc = func; }
  void SetBeginDrag(const lua::Function& func) { beginDragFunc = func; }
  void SetEndDrag(const lua::Function& func) { endDragFunc = func; }
  void SetCanvas(const std::string& panel);
  void SetMask(bool value, engine::ScrollRect* scrollRect);

  void OnBeginDrag(engine::PointerEventData& eventData) override;
  void OnDrag(engine::PointerEventData& eventData) override;
  void OnEndDrag(engine::PointerEventData& eventData) override;

  bool mask = false;
  int32_t checkMask = 0;  // 0 undecided, 1 the scroll area owns this drag, 2 the control does
  bool needPanDing = false;

 protected:
  void OnDestroy() override;

 private:
  void SetBlocking(bool blocks);

  lua::Function dragFunc, beginDragFunc, endDragFunc;
  engine::Ref<engine::SceneObject> obj;
  engine::Ref<engine::Component> canvas;  // an engine::Canvas
  engine::Ref<engine::Component> scroll;  // an engine::ScrollRect
};

class DropBehaviour : public engine::Component, public engine::IDropHandler {
 public:
  void SetGO(engine::SceneObject* go);
  void SetDrop(const lua::Function& func);
  void OnDrop(engine::PointerEventData& eventData) override;

 protected:
  void OnDestroy() override { dropFunc = {}; }

 private:
  lua::Function dropFunc;
  engine::Ref<engine::SceneObject> obj;
};

// A horizontal swipe turned into one Lua call: func(true) to the right, func(false) to the left,
// once per press, as soon as the finger moved farther than 5 % of the screen width.
class MyDrag : public engine::Component,
               public engine::IPointerDownHandler,
               public engine::IPointerUpHandler,
               public engine::IDragHandler,
               public engine::IEndDragHandler,
               public engine::IPointerEnterHandler,
               public engine::IPointerExitHandler {
 public:
  static constexpr int32_t state_null = 0;
  static constexpr int32_t state_touch = 1;
  static constexpr int32_t state_add = 2;

  MyDrag();
  void setFunc(const lua::Function& fuc) { func = fuc; }
  const lua::Function& Func() const { return func; }

  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  void OnDrag(engine::PointerEventData& eventData) override;
  void OnEndDrag(engine::PointerEventData&) override {}
  void OnPointerEnter(engine::PointerEventData&) override {}
  void OnPointerExit(engine::PointerEventData&) override {}

  float fingerActionSensitivity;
  float fingerBeginX = 0, fingerBeginY = 0, fingerCurrentX = 0, fingerCurrentY = 0;
  float fingerSegmentX = 0, fingerSegmentY = 0;
  int32_t fingerTouchState = state_null;
  // Kept for the scripts that set it; the swipe calls `func` only.
  lua::Function CallBack;

 protected:
  void OnFirstActive() override;

 private:
  lua::Function func;
};

}  // namespace ZvFramework
