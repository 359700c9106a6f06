#pragma once
// Sending one UI event to the handlers of a scene object, or of its nearest ancestor that has
// one. A handler is an enabled component (on an active object) that implements the interface.
// Handlers may destroy or disable anything meanwhile: the list is taken first and each entry is
// checked again before its call. What a handler throws is logged, and the others still run.

#include <vector>

#include "engine/core/ref.h"
#include "engine/scene/scene_object.h"

namespace engine {

class ExecuteEvents {
 public:
  // Calls `method` on every handler on `target`; true when there was at least one.
  template <class Handler, class Data, class Arg>
  static bool Execute(SceneObject* target, Data& data, void (Handler::*method)(Arg&), const char* name) {
    if (target == nullptr || !target->activeInHierarchy()) return false;
    std::vector<Ref<Component>> handlers;
    for (int i = 0; i < target->componentCount(); ++i) {
      Component* c = target->GetComponentAt(i);
      if (c->isActiveAndEnabled() && dynamic_cast<Handler*>(c) != nullptr) handlers.emplace_back(c);
    }
    for (const auto& ref : handlers) {
      Component* c = ref.Get();
      if (c == nullptr || !c->isActiveAndEnabled()) continue;
      Handler* handler = dynamic_cast<Handler*>(c);
      detail::GuardHook(*c, name, [&] { (handler->*method)(data); });
    }
    return !handlers.empty();
  }

  template <class Handler>
  static bool CanHandle(const SceneObject* object) {
    if (object == nullptr || !object->activeInHierarchy()) return false;
    for (int i = 0; i < object->componentCount(); ++i) {
      Component* c = object->GetComponentAt(i);
      if (c->isActiveAndEnabled() && dynamic_cast<Handler*>(c) != nullptr) return true;
    }
    return false;
  }

  // `object` or its nearest ancestor with a handler, or null.
  template <class Handler>
  static SceneObject* GetEventHandler(SceneObject* object) {
    for (SceneObject* o = object; o != nullptr; o = o->parent()) {
      if (CanHandle<Handler>(o)) return o;
    }
    return nullptr;
  }

  // Sends the event to GetEventHandler(root); returns the object that took it, or null.
  template <class Handler, class Data, class Arg>
  static SceneObject* ExecuteHierarchy(SceneObject* root, Data& data, void (Handler::*method)(Arg&), const char* name) {
    SceneObject* target = GetEventHandler<Handler>(root);
    if (target == nullptr) return nullptr;
    Ref<SceneObject> guard(target);
    Execute<Handler>(target, data, method, name);
    return guard.Get();
  }
};

}  // namespace engine
