/*
 * Binds engine UI objects to Lua callbacks and gives scripts null-tolerant helpers for finding,
 * moving, scaling and tweening them. The registration methods check their target, then attach a
 * listener whose captures are copies, so it can run long after the registering call has returned.
 * UIEvent routes its failures through exceptions that are caught and logged, while UIUtility logs
 * or returns early itself. The NexoExtension accessors share small read, edit and write-back
 * helpers, so changing one axis keeps the others. Its punch and size tweens hold a Ref to their
 * object and test it at every step before writing.
 */
#include "ui/ui_utility.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "core/facade.h"
#include "core/manager_name.h"
#include "diag/zv_debug.h"
#include "engine/assets/asset.h"
#include "engine/core/log.h"
#include "engine/render/particle_system.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/tween/shortcuts.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "luahost/lua_behaviour.h"
#include "luahost/lua_manager.h"

namespace ZvFramework {

namespace {

// Looked up afresh on each call instead of being cached; the result can be null, and the callers
// here test it before use.
LuaManager* FindLuaManager() { return AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua); }

// Resolves a path below `parent` through Transform::Find. A null parent and a path that isn't
// found both give null, so callers that need different error messages must test the parent first.
engine::SceneObject* Child(engine::SceneObject* parent, const std::string& path) {
  if (parent == nullptr) return nullptr;
  engine::Transform* found = parent->transform().Find(path);
  return found != nullptr ? found->sceneObject() : nullptr;
}

// Keeps one T per object when it is the only way T gets added. `go` is dereferenced without a
// test, so callers must have ruled out null.
template <class T>
T* GetOrAdd(engine::SceneObject* go) {
  if (T* existing = go->GetComponent<T>()) return existing;
  return go->AddComponent<T>();
}

// Searches the components under `parent` by the name of the object that carries them and returns
// the first match in the order the engine lists them. Duplicate names therefore resolve to the
// earliest one.
template <class T>
T* FindNamed(engine::SceneObject* parent, const std::string& name) {
  if (parent == nullptr) return nullptr;
  // The parent itself is excluded, so a parent that carries a T and has the wanted name is not
  // returned in place of a child.
  for (T* component : parent->GetComponentsInChildren<T>(true))
    if (component->sceneObject() != parent && component->sceneObject()->GetName() == name) return component;
  return nullptr;
}

// Calls `func` with the object and the user text; the handle is shared by the listener.
void ListenToClicks(engine::SceneObject* go, std::function<void()> listener) {
  GetOrAdd<engine::Button>(go)->onClick().Add(std::move(listener));
}

// Binds a click to a Lua function known by name. The name is handed to the manager at click time,
// so the function it refers to is settled then and not at registration.
void AddNamedClick(engine::SceneObject* target, const std::string& luaFunc, const std::string& userText) {
  // The listener holds a Ref and not the raw pointer, so it can test whether the object is still
  // there before passing it to Lua.
  engine::Ref<engine::SceneObject> ref(target);
  ListenToClicks(target, [ref, luaFunc, userText] {
    // Fetched again on every click, since the manager present at registration may no longer be
    // registered; the click is then ignored.
    LuaManager* lua = FindLuaManager();
    if (lua != nullptr && ref) lua->CallFunctionNoRet(luaFunc, ref.Get(), userText);
  });
}

// Binds a click to a Lua function handle, with no need for LuaManager. The handle and text are
// captured by value because the parameters are references that may end with the caller.
void AddHandleClick(engine::SceneObject* target, const lua::Function& func, const std::string& userText) {
  engine::Ref<engine::SceneObject> ref(target);
  ListenToClicks(target, [ref, func, userText] {
    if (func && ref) func.Call(ref.Get(), userText);
  });
}

// Runs `body` and turns a std::exception into an Info log line that starts with `what`. Exceptions
// of other types still propagate. Only the body itself is covered: a listener registered inside it
// runs later, outside this try block.
template <class F>
void Guarded(const char* what, F&& body) {
  try {
    body();
  } catch (const std::exception& error) {
    engine::Log::Info(std::string(what) + error.what());
  }
}

}  // namespace

// Registration is refused with an error when the object is null or the Lua manager is not
// available yet, so call this after the manager has been set up.
void UIUtility::AddClick(engine::SceneObject* go, const std::string& luaFunc, const std::string& userText) {
  if (go == nullptr) {
    engine::Log::Error("Util AddClick go is nil...");
    return;
  }
  if (FindLuaManager() == nullptr) {
    engine::Log::Error("Util AddClick luamgr is nil");
    return;
  }
  AddNamedClick(go, luaFunc, userText);
}

// Same binding as AddClick, for a descendant given by path. The checks run from parent to child to
// manager, so the log names the first thing that was lacking.
void UIUtility::AddChildClick(engine::SceneObject* parent, const std::string& path, const std::string& luaFunc,
                              const std::string& userText) {
  if (parent == nullptr) {
    engine::Log::Error("Util AddClick parentGo is nil...");
    return;
  }
  engine::SceneObject* child = Child(parent, path);
  if (child == nullptr) {
    engine::Log::Error("Util AddClick can't find " + path);
    return;
  }
  if (FindLuaManager() == nullptr) {
    engine::Log::Error("Util AddClick luamgr is nil");
    return;
  }
  AddNamedClick(child, luaFunc, userText);
}

// Does not ask for LuaManager, because the handle is called directly. An empty handle is still
// registered, and its clicks then do nothing.
void UIUtility::AddClickEvent(engine::SceneObject* go, const lua::Function& func, const std::string& userText) {
  if (go == nullptr) {
    engine::Log::Error("Util AddClickEvent go is nil...");
    return;
  }
  AddHandleClick(go, func, userText);
}

// The path is resolved once, here. The listener stays with the object found now, even if another
// object later takes that path.
void UIUtility::AddChildClickEvent(engine::SceneObject* parent, const std::string& path, const lua::Function& func,
                                   const std::string& userText) {
  if (parent == nullptr) {
    engine::Log::Error("Util AddChildClickEvent parent is nil...");
    return;
  }
  engine::SceneObject* child = Child(parent, path);
  if (child == nullptr) {
    engine::Log::Error("Util AddChildClickEvent go is nil... objName = " + path);
    return;
  }
  AddHandleClick(child, func, userText);
}

// Listens to the end of an edit, not to each change of the text; AddInputValueChange does the
// latter. Lua receives the object, the entered text and `userText`, in that order.
void UIUtility::AddInputChangeEvent(engine::SceneObject* go, const lua::Function& func, const std::string& userText) {
  if (go == nullptr) {
    engine::Log::Error("Util.AddInputChangeEvent go is null");
    return;
  }
  // The input field must already exist. Unlike the click methods, which add a missing Button, this
  // one logs an error and gives up.
  auto* input = go->GetComponent<engine::InputField>();
  if (input == nullptr) {
    engine::Log::Error("Util.AddInputChangeEvent UIInput is null");
    return;
  }
  engine::Ref<engine::SceneObject> ref(go);
  input->onEndEdit().Add([ref, func, userText](const std::string& text) {
    if (func && ref) func.Call(ref.Get(), text, userText);
  });
}

// Variant for a descendant given by path. Its callback gets two arguments, the child object and
// the text, because there is no user text here.
void UIUtility::AddChildInputChangeEvent(engine::SceneObject* parent, const std::string& path,
                                         const lua::Function& func) {
  if (parent == nullptr) {
    engine::Log::Error("Util.AddInputChangeEvent parent is null");
    return;
  }
  engine::SceneObject* child = Child(parent, path);
  if (child == nullptr) {
    engine::Log::Error("Util.AddInputChangeEvent objName is null objName = " + path);
    return;
  }
  auto* input = child->GetComponent<engine::InputField>();
  if (input == nullptr) {
    engine::Log::Error("Util.AddInputChangeEvent UIInput is null");
    return;
  }
  // Refers to the child and not the parent, so the child is what Lua receives as its first
  // argument.
  engine::Ref<engine::SceneObject> ref(child);
  input->onEndEdit().Add([ref, func](const std::string& text) {
    if (func && ref) func.Call(ref.Get(), text);
  });
}

// Lua gets only the object; the new slider value is dropped, so the script has to read it from the
// slider. UIEvent::AddSliderOnValueChange passes the value instead.
void UIUtility::AddSliderEvent(engine::SceneObject* go, const lua::Function& func) {
  if (go == nullptr) {
    engine::Log::Error("Util.AddSliderEvent go is null");
    return;
  }
  auto* slider = go->GetComponent<engine::Slider>();
  if (slider == nullptr) {
    engine::Log::Error("Util.AddSliderEvent sliderComp is null");
    return;
  }
  engine::Ref<engine::SceneObject> ref(go);
  slider->onValueChanged().Add([ref, func](float) {
    if (func && ref) func.Call(ref.Get());
  });
}

// The scroll position delivered by the event is not forwarded. The callback serves as a notice
// that something moved and gets the object alone.
void UIUtility::AddScrollValueChange(engine::SceneObject* go, const lua::Function& func) {
  if (go == nullptr) {
    engine::Log::Error("Util.AddScrollValueChange go is null");
    return;
  }
  auto* scroll = go->GetComponent<engine::ScrollRect>();
  if (scroll == nullptr) {
    engine::Log::Error("Util.AddScrollValueChange scrollRect is null");
    return;
  }
  engine::Ref<engine::SceneObject> ref(go);
  scroll->onValueChanged().Add([ref, func](engine::Vector2) {
    if (func && ref) func.Call(ref.Get());
  });
}

// Passes the object without the new on/off state. UIEvent::AddToggleValueChange is the counterpart
// that passes the state without the object.
void UIUtility::AddToggleEvent(engine::SceneObject* go, const lua::Function& func) {
  if (go == nullptr) {
    engine::Log::Error("Util.AddToggleEvent go is null");
    return;
  }
  auto* toggle = go->GetComponent<engine::Toggle>();
  if (toggle == nullptr) {
    engine::Log::Error("Util.AddToggleEvent toggleComp is null");
    return;
  }
  engine::Ref<engine::SceneObject> ref(go);
  toggle->onValueChanged().Add([ref, func](bool) {
    if (func && ref) func.Call(ref.Get());
  });
}

// Fires on text changes during editing and hands Lua only the object, not the text. Both failure
// cases share one branch, and the message is picked by whether `go` was null.
void UIUtility::AddInputValueChange(engine::SceneObject* go, const lua::Function& func) {
  auto* input = go != nullptr ? go->GetComponent<engine::InputField>() : nullptr;
  if (input == nullptr) {
    engine::Log::Error(go == nullptr ? "Util.AddInputValueChange go is null"
                                     : "Util.AddInputValueChange UIInput is null");
    return;
  }
  engine::Ref<engine::SceneObject> ref(go);
  input->onValueChanged().Add([ref, func](const std::string&) {
    if (func && ref) func.Call(ref.Get());
  });
}

// Clears the button's whole click list, including listeners added by other code, since the add
// methods return no id by which a single one could be removed. The Button component stays in
// place.
void UIUtility::RemoveClick(engine::SceneObject* go) {
  if (go == nullptr) return;
  if (auto* button = go->GetComponent<engine::Button>()) button->onClick().Clear();
}

// Moves by an offset in world space, relative to the object's own position, so repeated calls add
// up.
void UIUtility::SetTransformOffset(engine::SceneObject* t, const engine::Vector3& offset) {
  if (t != nullptr) t->transform().SetPosition(t->transform().GetPosition() + offset);
}

// Places `t` at the world position of `r` plus a world-space offset. The old position of `t` plays
// no part, so repeating the call gives the same result while `r` stays still.
void UIUtility::SetTransformRelativeOffset(engine::SceneObject* t, engine::SceneObject* r,
                                           const engine::Vector3& offset) {
  if (t != nullptr && r != nullptr) t->transform().SetPosition(r->transform().GetPosition() + offset);
}

// Like SetTransformRelativeOffset, but the offset is measured in the local space of `t`, so the
// rotation and scale of its parent affect it. Under a parent scaled by 2, an offset of 10 shows as
// 20 world units.
void UIUtility::SetTransformRelativeLocalOffset(engine::SceneObject* t, engine::SceneObject* r,
                                                const engine::Vector3& offset) {
  if (t == nullptr || r == nullptr) return;
  // Must come before the local step: the line below reads back the local position that results
  // from this move and adds the offset to it.
  t->transform().SetPosition(r->transform().GetPosition());
  t->transform().SetLocalPosition(t->transform().GetLocalPosition() + offset);
}

// Adds to the current local position, so calls accumulate: an x offset of 5 applied twice moves
// the object by 10.
void UIUtility::SetLocalPositionOffset(engine::SceneObject* t, const engine::Vector3& offset) {
  if (t != nullptr) t->transform().SetLocalPosition(t->transform().GetLocalPosition() + offset);
}

// The position is read, changed in one axis and written back whole, which keeps y and z as they
// were.
void UIUtility::SetLocalPositionX(engine::SceneObject* t, float value) {
  if (t == nullptr) return;
  engine::Vector3 p = t->transform().GetLocalPosition();
  p.x = value;
  t->transform().SetLocalPosition(p);
}

void UIUtility::SetLocalPositionY(engine::SceneObject* t, float value) {
  if (t == nullptr) return;
  engine::Vector3 p = t->transform().GetLocalPosition();
  p.y = value;
  t->transform().SetLocalPosition(p);
}

void UIUtility::SetLocalPositionZ(engine::SceneObject* t, float value) {
  if (t == nullptr) return;
  engine::Vector3 p = t->transform().GetLocalPosition();
  p.z = value;
  t->transform().SetLocalPosition(p);
}

// Maps a name from script to the enum. The comparison is exact and case-sensitive; an unknown name
// such as "elastic" leaves the current movement type unchanged and logs nothing.
void UIUtility::SetMovementType(engine::ScrollRect* scroll, const std::string& name) {
  if (scroll == nullptr) return;
  if (name == "Unrestricted")
    scroll->SetMovementType(engine::ScrollRect::MovementType::Unrestricted);
  else if (name == "Elastic")
    scroll->SetMovementType(engine::ScrollRect::MovementType::Elastic);
  else if (name == "Clamped")
    scroll->SetMovementType(engine::ScrollRect::MovementType::Clamped);
}

// Finds a component by its type name without namespaces and adds one by that name if there is
// none. The first match in the engine's component order is returned.
engine::Component* UIUtility::GetOrAddComponent(engine::SceneObject* t, const std::string& type) {
  if (t == nullptr) return nullptr;
  for (engine::Component* component : t->GetComponents<engine::Component>()) {
    const std::string full = component->TypeName();
    // Cuts everything up to the last "::" before comparing. For "engine::Text" the separator is
    // found at index 6, so the text from index 8, "Text", is compared with `type`. A name with no
    // separator is compared whole.
    const auto colon = full.rfind("::");
    if ((colon == std::string::npos ? full : full.substr(colon + 2)) == type) return component;
  }
  return t->AddComponent(type);
}

// This and the three lookups below take an object name and search the whole subtree, while
// FindSceneObject takes a path.
engine::Text* UIUtility::FindText(engine::SceneObject* parent, const std::string& name) {
  return FindNamed<engine::Text>(parent, name);
}
engine::Image* UIUtility::FindImage(engine::SceneObject* parent, const std::string& name) {
  return FindNamed<engine::Image>(parent, name);
}
engine::Button* UIUtility::FindButton(engine::SceneObject* parent, const std::string& name) {
  return FindNamed<engine::Button>(parent, name);
}
engine::InputField* UIUtility::FindInput(engine::SceneObject* parent, const std::string& name) {
  return FindNamed<engine::InputField>(parent, name);
}
// Takes a path for Transform::Find, not a bare name to be looked for at every depth by FindNamed.
engine::SceneObject* UIUtility::FindSceneObject(engine::SceneObject* parent, const std::string& path) {
  return Child(parent, path);
}

// The drag, begin-drag and end-drag methods share one DragBehaviour per object through GetOrAdd,
// so they can be called in any order and each sets only its own handler.
void UIUtility::AddDrag(engine::SceneObject* go, const lua::Function& func) {
  if (go == nullptr) {
    engine::Log::Error("Util.AddDrag obj is null");
    return;
  }
  auto* drag = GetOrAdd<DragBehaviour>(go);
  drag->SetGO(go);
  drag->SetDrag(func);
}

// Registers the handler first, then sets the canvas name on the same component.
void UIUtility::AddDrag(engine::SceneObject* go, const lua::Function& func, const std::string& canvasName) {
  AddDrag(go, func);
  // AddDrag only logs and returns on null, so null must be tested again here. For a valid object
  // the component is sure to exist, because AddDrag has just fetched or added it.
  if (go != nullptr) go->GetComponent<DragBehaviour>()->SetCanvas(canvasName);
}

// Sets the begin handler on the shared DragBehaviour, leaving the drag and end handlers to their
// own methods.
void UIUtility::AddBeginDrag(engine::SceneObject* go, const lua::Function& func) {
  if (go == nullptr) {
    engine::Log::Error("Util.AddBeginDrag obj is null");
    return;
  }
  auto* drag = GetOrAdd<DragBehaviour>(go);
  drag->SetGO(go);
  drag->SetBeginDrag(func);
}

// Adds the mask settings after the plain overload has made sure that the DragBehaviour exists. The
// flag and the scroll rect are passed on unchecked, so a null `scroll` reaches SetMask as it is.
void UIUtility::AddBeginDrag(engine::SceneObject* go, const lua::Function& func, bool needPanDing,
                             engine::ScrollRect* scroll) {
  AddBeginDrag(go, func);
  if (go != nullptr) go->GetComponent<DragBehaviour>()->SetMask(needPanDing, scroll);
}

void UIUtility::AddEndDrag(engine::SceneObject* go, const lua::Function& func) {
  if (go == nullptr) {
    engine::Log::Error("Util.AddEndDrag obj is null");
    return;
  }
  auto* drag = GetOrAdd<DragBehaviour>(go);
  drag->SetGO(go);
  drag->SetEndDrag(func);
}

// A null object is skipped silently here, whereas the drag methods log an error for it.
void UIUtility::AddDrop(engine::SceneObject* go, const lua::Function& func) {
  if (go == nullptr) return;
  auto* drop = go->AddComponent<DropBehaviour>();
  drop->SetGO(go);
  drop->SetDrop(func);
}

// Tweens the anchored position to `end`, whose z is ignored because anchored positions have two
// axes. Returns null when the object is null or has no RectTransform, so callers must test the
// result before chaining on it.
engine::tween::TweenPtr UIUtility::DoMoveAnchorPos(engine::SceneObject* rect, const engine::Vector3& end,
                                                   float duration, bool snapping) {
  auto* target = rect != nullptr ? rect->GetComponent<engine::RectTransform>() : nullptr;
  if (target == nullptr) return nullptr;
  engine::Ref<engine::RectTransform> ref(target);
  engine::tween::TweenPtr tween =
      engine::tween::To(std::function<engine::Vector3()>([ref] {
                          // The getter has to return something even after the rect has gone, hence
                          // the fallback to a default vector; the setter below then writes
                          // nothing.
                          const engine::Vector2 p = ref ? ref->anchoredPosition() : engine::Vector2{};
                          return engine::Vector3{p.x, p.y, 0.0f};
                        }),
                        std::function<void(const engine::Vector3&)>([ref, snapping](const engine::Vector3& v) {
                          // Snapping rounds only the value written, not the tween's own progress,
                          // so errors don't build up. std::round takes halves away from zero: 10.5
                          // becomes 11 and -10.5 becomes -11.
                          if (ref)
                            ref->SetAnchoredPosition(snapping ? engine::Vector2{std::round(v.x), std::round(v.y)}
                                                              : engine::Vector2{v.x, v.y});
                        }),
                        engine::Vector3{end.x, end.y, 0.0f}, duration);
  // Tags the tween with the scene object and not the RectTransform, matching the other tweens
  // built in this code.
  tween->SetTarget(rect);
  return tween;
}

void UIUtility::ScaleParticles(engine::SceneObject* go, float factor) {
  ScaleParticlesWithSize(go, factor, factor, factor);
}

// Multiplies the local scale of each particle system's transform in the subtree. The factors apply
// to the current scale, so calls compound: a factor of 2 applied twice gives 4, and 0.5 undoes one
// factor of 2.
void UIUtility::ScaleParticlesWithSize(engine::SceneObject* go, float x, float y, float z) {
  if (go == nullptr) return;
  // The particle systems here have one start size, so the scale carries the three factors.
  for (engine::ParticleSystem* particles : go->GetComponentsInChildren<engine::ParticleSystem>(true)) {
    engine::Transform& t = particles->transform();
    const engine::Vector3 s = t.GetLocalScale();
    t.SetLocalScale({s.x * x, s.y * y, s.z * z});
  }
}

// ---- UIEvent ----

void UIEvent::AddToggleValueChange(engine::SceneObject* t, const lua::Function& func) {
  // In the UIEvent methods a null object and a missing component take the same path: both end in
  // the throw, which Guarded turns into a log line, so nothing reaches the caller.
  Guarded("function AddToggleValueChange is error: ", [&] {
    auto* toggle = t != nullptr ? t->GetComponent<engine::Toggle>() : nullptr;
    if (toggle == nullptr) throw std::runtime_error("no toggle");
    // Passes just the new state to Lua. No Ref is needed because the listener never touches the
    // object.
    toggle->onValueChanged().Add([func](bool on) {
      if (func) func.Call(on);
    });
  });
}

void UIEvent::AddSliderOnValueChange(engine::SceneObject* t, const lua::Function& func) {
  Guarded("function AddSliderOnValueChange is error: ", [&] {
    auto* slider = t != nullptr ? t->GetComponent<engine::Slider>() : nullptr;
    if (slider == nullptr) throw std::runtime_error("no slider");
    // The callback's single argument is the new value, so a script serving several sliders needs a
    // separate function for each to tell them apart.
    slider->onValueChanged().Add([func](float value) {
      if (func) func.Call(value);
    });
  });
}

void UIEvent::AddInputFieldOnValueChange(engine::SceneObject* t, const lua::Function& func) {
  Guarded("function AddInputFieldOnValueChange is error: ", [&] {
    auto* input = t != nullptr ? t->GetComponent<engine::InputField>() : nullptr;
    if (input == nullptr) throw std::runtime_error("no input field");
    // Runs on text changes, not at the end of the edit, and passes the current text as the only
    // argument.
    input->onValueChanged().Add([func](const std::string& text) {
      if (func) func.Call(text);
    });
  });
}

void UIEvent::SetVerticalLayoutGroupSpacing(engine::SceneObject* t, float spacing) {
  Guarded("", [&] {
    // Looks for the vertical group type only; an object laid out by a horizontal group counts as a
    // failure here and needs SetHorizontalLayoutGroupSpacing.
    auto* group = t != nullptr ? t->GetComponent<engine::VerticalLayoutGroup>() : nullptr;
    if (group == nullptr) throw std::runtime_error("no vertical layout group");
    group->spacing = spacing;
  });
}

void UIEvent::SetHorizontalLayoutGroupSpacing(engine::SceneObject* t, float spacing) {
  Guarded("", [&] {
    auto* group = t != nullptr ? t->GetComponent<engine::HorizontalLayoutGroup>() : nullptr;
    if (group == nullptr) throw std::runtime_error("no horizontal layout group");
    group->spacing = spacing;
  });
}

void UIEvent::SetScrollRectVerticalNormalizedPosition(engine::SceneObject* t, float position) {
  Guarded("function SetScrollRectVerticalNormalizedPosition is error: ", [&] {
    auto* scroll = t != nullptr ? t->GetComponent<engine::ScrollRect>() : nullptr;
    if (scroll == nullptr) throw std::runtime_error("no scroll rect");
    // The position is handed over as given, with no range check on this side.
    scroll->SetVerticalNormalizedPosition(position);
  });
}

void UIEvent::SetScrollRectHorizontalNormalizedPosition(engine::SceneObject* t, float position) {
  Guarded("function SetScrollRectHhorizontalNormalizedPosition is error: ", [&] {
    auto* scroll = t != nullptr ? t->GetComponent<engine::ScrollRect>() : nullptr;
    if (scroll == nullptr) throw std::runtime_error("no scroll rect");
    scroll->SetHorizontalNormalizedPosition(position);
  });
}

}  // namespace ZvFramework

namespace Slots::UI::Tools {

// Takes the event type as a plain integer so that Lua can pass it. The cast does no range check,
// so the number must be a valid engine::EventTriggerType. Keep the returned id together with
// `type`: RemoveListener needs both.
int UIEventTrigger::AddListener(int type, const lua::Function& callback) {
  return EventTrigger::AddListener(static_cast<engine::EventTriggerType>(type),
                                   [callback](engine::BaseEventData& data) {
                                     if (!callback) return;
                                     // The event data arrives as the base type. Pointer events are
                                     // passed to Lua as pointer data, while other events call the
                                     // function with no argument, so a handler used for both kinds
                                     // must accept a missing one.
                                     if (auto* pointer = dynamic_cast<engine::PointerEventData*>(&data))
                                       callback.Call(*pointer);
                                     else
                                       callback.Call();
                                   });
}

// Goes through all entries without stopping at the first match, so the id is removed from every
// entry of that type. If no entry has the type, nothing happens.
void UIEventTrigger::RemoveListener(int type, int id) {
  for (Entry& entry : triggers())
    if (static_cast<int>(entry.eventID) == type) entry.callback.Remove(id);
}

// Empties the callbacks of the matching entries but leaves the entries themselves in the trigger
// list. Listeners not added from Lua are dropped as well.
void UIEventTrigger::RemoveListenersByType(int type) {
  for (Entry& entry : triggers())
    if (static_cast<int>(entry.eventID) == type) entry.callback.Clear();
}

}  // namespace Slots::UI::Tools

namespace Slots::Common::Utility {

namespace {

// Gives the RectTransform or logs an error and returns null. Null objects and objects with a plain
// transform get the same message. The anchor, pivot and offset methods below rely on it and need
// no logging of their own.
engine::RectTransform* RectOf(engine::SceneObject* t) {
  auto* rect = t != nullptr ? t->GetComponent<engine::RectTransform>() : nullptr;
  if (rect == nullptr) ZvGame::ZvLogger::Error("transform is not RectTransform");
  return rect;
}

// Reads the local position, lets `edit` change it in place and writes it back once. Fields the
// edit does not touch go back unchanged, which is how the single-axis setters work. Null is
// ignored silently.
template <class F>
void EditLocal(engine::SceneObject* t, F&& edit) {
  if (t == nullptr) return;
  engine::Vector3 p = t->transform().GetLocalPosition();
  edit(p);
  t->transform().SetLocalPosition(p);
}

// World-space twin of EditLocal. The two must not be swapped, since they differ as soon as a
// parent is moved, rotated or scaled.
template <class F>
void EditWorld(engine::SceneObject* t, F&& edit) {
  if (t == nullptr) return;
  engine::Vector3 p = t->transform().GetPosition();
  edit(p);
  t->transform().SetPosition(p);
}

// Same pattern for the anchored position, but a null or non-rect object is logged by RectOf rather
// than ignored in silence.
template <class F>
void EditAnchored(engine::SceneObject* t, F&& edit) {
  if (auto* rect = RectOf(t)) {
    engine::Vector2 p = rect->anchoredPosition();
    edit(p);
    rect->SetAnchoredPosition(p);
  }
}

// Edits the local rotation as Euler angles. All three angles are read and written together, even
// when only one is changed.
template <class F>
void EditEuler(engine::SceneObject* t, F&& edit) {
  if (t == nullptr) return;
  engine::Vector3 e = t->transform().GetLocalEulerAngles();
  edit(e);
  t->transform().SetLocalEulerAngles(e);
}

// Backs the single-axis getters. Null yields a default vector, so a caller cannot tell a missing
// object from one with that position.
engine::Vector3 Local(engine::SceneObject* t) {
  return t != nullptr ? t->transform().GetLocalPosition() : engine::Vector3{};
}
engine::Vector3 Euler(engine::SceneObject* t) {
  return t != nullptr ? t->transform().GetLocalEulerAngles() : engine::Vector3{};
}

}  // namespace

void NexoExtension::SetActive(engine::SceneObject* t, bool active) {
  if (t != nullptr) t->SetActive(active);
}
void NexoExtension::SetLocalPositionX(engine::SceneObject* t, float v) {
  EditLocal(t, [v](engine::Vector3& p) { p.x = v; });
}
void NexoExtension::SetLocalPositionY(engine::SceneObject* t, float v) {
  EditLocal(t, [v](engine::Vector3& p) { p.y = v; });
}
void NexoExtension::SetLocalPositionZ(engine::SceneObject* t, float v) {
  EditLocal(t, [v](engine::Vector3& p) { p.z = v; });
}
float NexoExtension::GetLocalPositionX(engine::SceneObject* t) { return Local(t).x; }
float NexoExtension::GetLocalPositionY(engine::SceneObject* t) { return Local(t).y; }
float NexoExtension::GetLocalPositionZ(engine::SceneObject* t) { return Local(t).z; }
// The Add variants are relative and accumulate, unlike the Set variants: starting at x = 10,
// adding 5 twice gives 20.
void NexoExtension::AddLocalPositionX(engine::SceneObject* t, float v) {
  EditLocal(t, [v](engine::Vector3& p) { p.x += v; });
}
void NexoExtension::AddLocalPositionY(engine::SceneObject* t, float v) {
  EditLocal(t, [v](engine::Vector3& p) { p.y += v; });
}
void NexoExtension::AddLocalPositionZ(engine::SceneObject* t, float v) {
  EditLocal(t, [v](engine::Vector3& p) { p.z += v; });
}
// Overwrites all three axes, so the value read by EditLocal is discarded. Use SetLocalPositionXY
// when z has to survive, for example to keep depth.
void NexoExtension::SetLocalPosition(engine::SceneObject* t, float x, float y, float z) {
  EditLocal(t, [=](engine::Vector3& p) { p = {x, y, z}; });
}
void NexoExtension::SetLocalPositionXY(engine::SceneObject* t, float x, float y) {
  EditLocal(t, [=](engine::Vector3& p) {
    p.x = x;
    p.y = y;
  });
}
// Null gives a default vector and no log. The three getters below read one axis each through this
// method and share that fallback.
engine::Vector3 NexoExtension::GetPosition(engine::SceneObject* t) {
  return t != nullptr ? t->transform().GetPosition() : engine::Vector3{};
}
float NexoExtension::GetPositionX(engine::SceneObject* t) { return GetPosition(t).x; }
float NexoExtension::GetPositionY(engine::SceneObject* t) { return GetPosition(t).y; }
float NexoExtension::GetPositionZ(engine::SceneObject* t) { return GetPosition(t).z; }
void NexoExtension::SetPosition(engine::SceneObject* t, float x, float y, float z) {
  EditWorld(t, [=](engine::Vector3& p) { p = {x, y, z}; });
}
void NexoExtension::SetPositionX(engine::SceneObject* t, float v) {
  EditWorld(t, [v](engine::Vector3& p) { p.x = v; });
}
void NexoExtension::SetPositionY(engine::SceneObject* t, float v) {
  EditWorld(t, [v](engine::Vector3& p) { p.y = v; });
}
void NexoExtension::SetPositionZ(engine::SceneObject* t, float v) {
  EditWorld(t, [v](engine::Vector3& p) { p.z = v; });
}
// Works in anchored space, so the object needs a RectTransform; without one an error is logged and
// nothing changes.
void NexoExtension::SetAnchoredPositionX(engine::SceneObject* t, float v) {
  EditAnchored(t, [v](engine::Vector2& p) { p.x = v; });
}
void NexoExtension::SetAnchoredPositionY(engine::SceneObject* t, float v) {
  EditAnchored(t, [v](engine::Vector2& p) { p.y = v; });
}
// Falls back to 0 when there is no RectTransform. That 0 looks like a real position, and only the
// logged error tells the two apart.
float NexoExtension::GetAnchoredPositionX(engine::SceneObject* t) {
  auto* rect = RectOf(t);
  return rect != nullptr ? rect->anchoredPosition().x : 0.0f;
}
float NexoExtension::GetAnchoredPositionY(engine::SceneObject* t) {
  auto* rect = RectOf(t);
  return rect != nullptr ? rect->anchoredPosition().y : 0.0f;
}
void NexoExtension::AddAnchoredPositionX(engine::SceneObject* t, float v) {
  EditAnchored(t, [v](engine::Vector2& p) { p.x += v; });
}
void NexoExtension::AddAnchoredPositionY(engine::SceneObject* t, float v) {
  EditAnchored(t, [v](engine::Vector2& p) { p.y += v; });
}
void NexoExtension::SetAnchoredPosition(engine::SceneObject* t, float x, float y) {
  EditAnchored(t, [=](engine::Vector2& p) { p = {x, y}; });
}
// Anchors are set as a pair, so the other coordinate is read back and passed along. The
// single-axis setters for anchors, pivot and offsets below all follow this pattern.
void NexoExtension::SetAnchorsMinX(engine::SceneObject* t, float v) {
  if (auto* r = RectOf(t)) r->SetAnchorMin({v, r->anchorMin().y});
}
void NexoExtension::SetAnchorsMinY(engine::SceneObject* t, float v) {
  if (auto* r = RectOf(t)) r->SetAnchorMin({r->anchorMin().x, v});
}
float NexoExtension::GetAnchorsMinX(engine::SceneObject* t) {
  auto* r = RectOf(t);
  return r != nullptr ? r->anchorMin().x : 0.0f;
}
float NexoExtension::GetAnchorsMinY(engine::SceneObject* t) {
  auto* r = RectOf(t);
  return r != nullptr ? r->anchorMin().y : 0.0f;
}
void NexoExtension::SetAnchorsMaxX(engine::SceneObject* t, float v) {
  if (auto* r = RectOf(t)) r->SetAnchorMax({v, r->anchorMax().y});
}
void NexoExtension::SetAnchorsMaxY(engine::SceneObject* t, float v) {
  if (auto* r = RectOf(t)) r->SetAnchorMax({r->anchorMax().x, v});
}
float NexoExtension::GetAnchorsMaxX(engine::SceneObject* t) {
  auto* r = RectOf(t);
  return r != nullptr ? r->anchorMax().x : 0.0f;
}
float NexoExtension::GetAnchorsMaxY(engine::SceneObject* t) {
  auto* r = RectOf(t);
  return r != nullptr ? r->anchorMax().y : 0.0f;
}
// Replaces both anchor corners in one call, so nothing has to be read back. Note the argument
// order: both minimum values first, then both maximum values.
void NexoExtension::SetAnchors(engine::SceneObject* t, float minX, float minY, float maxX, float maxY) {
  if (auto* r = RectOf(t)) {
    r->SetAnchorMin({minX, minY});
    r->SetAnchorMax({maxX, maxY});
  }
}
void NexoExtension::SetPivotX(engine::SceneObject* t, float v) {
  if (auto* r = RectOf(t)) r->SetPivot({v, r->pivot().y});
}
void NexoExtension::SetPivotY(engine::SceneObject* t, float v) {
  if (auto* r = RectOf(t)) r->SetPivot({r->pivot().x, v});
}
float NexoExtension::GetPivotX(engine::SceneObject* t) {
  auto* r = RectOf(t);
  return r != nullptr ? r->pivot().x : 0.0f;
}
float NexoExtension::GetPivotY(engine::SceneObject* t) {
  auto* r = RectOf(t);
  return r != nullptr ? r->pivot().y : 0.0f;
}
// Sets both coordinates from the arguments, so no current value is read as in SetPivotX and
// SetPivotY.
void NexoExtension::SetPivot(engine::SceneObject* t, float x, float y) {
  if (auto* r = RectOf(t)) r->SetPivot({x, y});
}
// Takes degrees of local rotation about one axis and keeps the other two angles as the transform
// reports them.
void NexoExtension::SetLocalEulerRotationX(engine::SceneObject* t, float v) {
  EditEuler(t, [v](engine::Vector3& e) { e.x = v; });
}
void NexoExtension::SetLocalEulerRotationY(engine::SceneObject* t, float v) {
  EditEuler(t, [v](engine::Vector3& e) { e.y = v; });
}
void NexoExtension::SetLocalEulerRotationZ(engine::SceneObject* t, float v) {
  EditEuler(t, [v](engine::Vector3& e) { e.z = v; });
}
float NexoExtension::GetLocalEulerRotationX(engine::SceneObject* t) { return Euler(t).x; }
float NexoExtension::GetLocalEulerRotationY(engine::SceneObject* t) { return Euler(t).y; }
float NexoExtension::GetLocalEulerRotationZ(engine::SceneObject* t) { return Euler(t).z; }
// Writes the x of the lower-left offset without a sign change: 20 puts the left edge 20 units
// inside its anchor.
void NexoExtension::SetLeft(engine::SceneObject* t, float v) {
  if (auto* r = RectOf(t)) r->SetOffsetMin({v, r->offsetMin().y});
}
// The upper-right offset grows outward, so the value is negated to make a positive number an
// inset: 20 is stored as -20, which leaves the right edge 20 units inside its anchor. SetTop does
// the same for y.
void NexoExtension::SetRight(engine::SceneObject* t, float v) {
  if (auto* r = RectOf(t)) r->SetOffsetMax({-v, r->offsetMax().y});
}
void NexoExtension::SetTop(engine::SceneObject* t, float v) {
  if (auto* r = RectOf(t)) r->SetOffsetMax({r->offsetMax().x, -v});
}
// Not negated, because the lower-left offset already grows inward, as in SetLeft.
void NexoExtension::SetBottom(engine::SceneObject* t, float v) {
  if (auto* r = RectOf(t)) r->SetOffsetMin({r->offsetMin().x, v});
}

// Changes the alpha of one graphic on the object itself; children keep theirs. Image is tried
// first, then RawImage, then Text, and the first one found is used. With none of them the call
// does nothing.
void NexoExtension::SetAlpha(engine::SceneObject* t, float alpha) {
  if (t == nullptr) return;
  engine::Graphic* graphic = t->GetComponent<engine::Image>();
  if (graphic == nullptr) graphic = t->GetComponent<engine::RawImage>();
  if (graphic == nullptr) graphic = t->GetComponent<engine::Text>();
  if (graphic == nullptr) return;
  // The colour is copied, changed and set again so that red, green and blue are kept and the
  // change goes through SetColor.
  engine::Color color = graphic->color();
  color.a = alpha;
  graphic->SetColor(color);
}

// Returns null for a null object or an index outside 0 to childCount - 1. With 3 children, index 2
// is the last valid one, and 3 and -1 both give null.
engine::SceneObject* NexoExtension::GetChildSafe(engine::SceneObject* t, int index) {
  if (t == nullptr || index < 0 || index >= t->transform().childCount()) return nullptr;
  return t->transform().GetChild(index)->sceneObject();
}

// Both objects are required. A null parent is logged and refused, so this method cannot be used to
// detach an object to the root.
void NexoExtension::SetParent(engine::SceneObject* go, engine::SceneObject* parent, bool worldPositionStays) {
  if (go == nullptr) {
    ZvGame::ZvLogger::Error("go is invalid ! ");
    return;
  }
  if (parent == nullptr) {
    ZvGame::ZvLogger::Error("parent is invalid ! ");
    return;
  }
  go->transform().SetParent(&parent->transform(), worldPositionStays);
}

// Writes plain decimal digits with no grouping, so -1200 shows as "-1200". The text changes at
// once; UIFormattedInteger is the one that rolls.
void NexoExtension::SetNumber(engine::Text* text, int64_t value) {
  if (text != nullptr) text->SetText(std::to_string(value));
}

namespace {

// 1 at the start fading to 0 at the end, swinging `vibrato` times; swings past the start are
// scaled by the elasticity.
float PunchWave(float t, int vibrato, float elasticity) {
  // Each unit of `vibrato` is one half-wave, with values below 1 counted as 1, and the factor 1 -
  // t damps it. With vibrato 2, t = 0.25 gives sin(pi/2) * 0.75 = 0.75, and t = 0.75 gives
  // sin(3pi/2) * 0.25 = -0.25.
  const float swing = std::sin(t * 3.14159265f * static_cast<float>(std::max(vibrato, 1))) * (1.0f - t);
  // Only the negative half-waves are scaled, with elasticity held to 0 to 1. At 0.5 a swing of
  // -0.25 becomes -0.125, and at 0 the value never passes the start.
  return swing < 0.0f ? swing * std::clamp(elasticity, 0.0f, 1.0f) : swing;
}

// Drives the punch tweens: a float runs from 0 to 1 and `apply` gets the object and the wave value
// for that moment. A null object returns a null tween, so callers must check before using the
// result.
template <class Apply>
engine::tween::TweenPtr Punch(engine::SceneObject* t, float duration, int vibrato, float elasticity, Apply apply) {
  if (t == nullptr) return nullptr;
  engine::Ref<engine::SceneObject> ref(t);
  auto tween = engine::tween::Float(0.0f, 1.0f, duration, [ref, vibrato, elasticity, apply](float progress) {
    // At the end the wave is forced to exactly 0, so `apply` puts back the start value with no
    // rounding residue from the sine.
    if (ref) apply(*ref.Get(), progress >= 1.0f ? 0.0f : PunchWave(progress, vibrato, elasticity));
  });
  tween->SetTarget(t);
  return tween;
}

// Shared by the size tweens. `end` receives the present sizeDelta and returns the goal, which lets
// a single-axis tween keep the other axis. Returns null, with an error logged by RectOf, when
// there is no RectTransform.
template <class End>
engine::tween::TweenPtr SizeTween(engine::SceneObject* t, float duration, End end) {
  auto* rect = RectOf(t);
  if (rect == nullptr) return nullptr;
  engine::Ref<engine::RectTransform> ref(rect);
  // The goal is worked out once, when the tween is created; later changes to the size do not move
  // it.
  const engine::Vector2 target = end(rect->sizeDelta());
  auto tween = engine::tween::To(std::function<engine::Vector3()>([ref] {
                                   const engine::Vector2 s = ref ? ref->sizeDelta() : engine::Vector2{};
                                   return engine::Vector3{s.x, s.y, 0.0f};
                                 }),
                                 std::function<void(const engine::Vector3&)>([ref](const engine::Vector3& v) {
                                   // Both axes are written at each step, even for a tween meant
                                   // for one axis, so a change made elsewhere to the other axis
                                   // during the tween is overwritten.
                                   if (ref) ref->SetSizeDelta({v.x, v.y});
                                 }),
                                 engine::Vector3{target.x, target.y, 0.0f}, duration);
  tween->SetTarget(t);
  return tween;
}

}  // namespace

// Swings local x around the value it had when the tween was created and returns to it. With start
// 100, x = 20 and a wave of 0.75 the object sits at 115; a wave of -0.125 gives 97.5, or 98 with
// snapping.
engine::tween::TweenPtr NexoExtension::DOPunchPositionX(engine::SceneObject* t, float x, float duration, int vibrato,
                                                        float elasticity, bool snapping) {
  // Read before Punch tests for null, so it needs its own null guard; the 0 is not used, since
  // Punch then returns no tween.
  const float start = t != nullptr ? t->transform().GetLocalPosition().x : 0.0f;
  return Punch(t, duration, vibrato, elasticity, [start, x, snapping](engine::SceneObject& o, float wave) {
    // The position is read again at each step and only x is replaced, so movement along y and z by
    // other code is kept while the punch runs.
    engine::Vector3 p = o.transform().GetLocalPosition();
    p.x = start + x * wave;
    if (snapping) p.x = std::round(p.x);
    o.transform().SetLocalPosition(p);
  });
}

// Same scheme as DOPunchPositionX for local y. As each writes only its own axis from a fresh read,
// the two can run on one object together.
engine::tween::TweenPtr NexoExtension::DOPunchPositionY(engine::SceneObject* t, float y, float duration, int vibrato,
                                                        float elasticity, bool snapping) {
  const float start = t != nullptr ? t->transform().GetLocalPosition().y : 0.0f;
  return Punch(t, duration, vibrato, elasticity, [start, y, snapping](engine::SceneObject& o, float wave) {
    engine::Vector3 p = o.transform().GetLocalPosition();
    p.y = start + y * wave;
    if (snapping) p.y = std::round(p.y);
    o.transform().SetLocalPosition(p);
  });
}

// Punches the scale on two axes at once with the same wave. With a start of 1, x = 0.2 and a wave
// of 0.75, the x scale is 1.15.
engine::tween::TweenPtr NexoExtension::DOPunchScaleXY(engine::SceneObject* t, float x, float y, float duration,
                                                      int vibrato, float elasticity) {
  const engine::Vector3 start = t != nullptr ? t->transform().GetLocalScale() : engine::Vector3{};
  return Punch(t, duration, vibrato, elasticity, [start, x, y](engine::SceneObject& o, float wave) {
    // All three axes are set from the scale captured at creation, including z, so other changes to
    // the scale during the punch are overwritten.
    o.transform().SetLocalScale({start.x + x * wave, start.y + y * wave, start.z});
  });
}

engine::tween::TweenPtr NexoExtension::DOLocalScaleXY(engine::SceneObject* t, float x, float y, float duration) {
  return engine::tween::Scale(t, engine::Vector3{x, y, 0.0f}, duration);
}

// Only the width has a new goal; the height goal is the height at the time of the call.
engine::tween::TweenPtr NexoExtension::DOSizeDeltaX(engine::SceneObject* t, float x, float duration) {
  return SizeTween(t, duration, [x](engine::Vector2 s) { return engine::Vector2{x, s.y}; });
}

// Mirror of DOSizeDeltaX: the width goal is the width at the time of the call.
engine::tween::TweenPtr NexoExtension::DOSizeDeltaY(engine::SceneObject* t, float y, float duration) {
  return SizeTween(t, duration, [y](engine::Vector2 s) { return engine::Vector2{s.x, y}; });
}

// Animates both axes in a single tween and ignores the current size when setting the goal. Use
// this rather than starting the X and Y tweens together, as each of those writes both axes.
engine::tween::TweenPtr NexoExtension::DOSizeDeltaSplit(engine::SceneObject* t, float x, float y, float duration) {
  return SizeTween(t, duration, [x, y](engine::Vector2) { return engine::Vector2{x, y}; });
}

engine::tween::TweenPtr NexoExtension::DOTextAlpha(engine::Text* text, float alpha, float duration) {
  return engine::tween::Fade(text, alpha, duration);
}

engine::tween::TweenPtr NexoExtension::DOFade(engine::RawImage* image, float alpha, float duration) {
  return engine::tween::Fade(image, alpha, duration);
}

// An image that already reports grey is left alone, so repeated calls don't create a new material
// each time.
void NexoExtension::ToGrey(engine::Image* image) {
  if (image == nullptr || image->grey()) return;
  image->SetMaterial(engine::Material::Create("UIDefaultGrey", engine::Image::kGreyShader));
}

// Clears the material instead of restoring an earlier one. ToGrey keeps no record of what it
// replaced, so a custom material set before it has to be assigned again by the caller.
void NexoExtension::ToColor(engine::Image* image) {
  if (image != nullptr) image->SetMaterial(nullptr);
}

}  // namespace Slots::Common::Utility
