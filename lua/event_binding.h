#pragma once
// Internal: an engine::Event<A...> of a class as Lua sees it. Reading obj.name (or Class.name for
// a static event) gives a small table whose methods reach the event of that object:
//   local id = obj.OnComplete:Add(function(ok, changed) ... end)   -- the listener's id
//   obj.OnComplete:Remove(id)                                     -- true when it was there
// The table keeps the object's userdata alive; an engine object must still be alive when Add or
// Remove runs. A listener is a Lua function handle, inert once its VM is closed.

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "engine/core/event.h"
#include "lua/class_registry.h"
#include "lua/doc_type.h"
#include "lua/error.h"
#include "lua/function.h"
#include "lua/userdata.h"

namespace lua::detail {

template <class T, class... A>
class EventBinding final : public EventDoc {
 public:
  using EventType = engine::Event<A...>;
  using Listener = std::function<void(A...)>;

  EventBinding(const ClassInfo* cls, std::string eventName, EventType T::*member) : m_class(cls), m_member(member) {
    name = std::move(eventName);
  }
  EventBinding(const ClassInfo* cls, std::string eventName, EventType* event) : m_class(cls), m_static(event) {
    name = std::move(eventName);
    isStatic = true;
  }

  std::string ListenerType(lua_State* L) const override { return DocTypeName<Listener>(L); }

  // The getter stored in the class's getter table (instance) or static getter table; upvalue 1
  // is the binding.
  void PushGetter(lua_State* L) {
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, &EventBinding::Get, 1);
  }

 private:
  static EventBinding* Self(lua_State* L) { return static_cast<EventBinding*>(lua_touserdata(L, lua_upvalueindex(1))); }

  // The event of the object in upvalue 2 (instance events), or null with `error` set.
  EventType* Target(lua_State* L, CallError& error, const char* action) const {
    if (isStatic) return m_static;
    Presence presence;
    lua_pushvalue(L, lua_upvalueindex(2));  // [.. owner]
    T* owner = ToPointer<T>(L, lua_gettop(L), presence);
    lua_pop(L, 1);
    if (owner == nullptr) {
      MessageError(L, error,
                   std::string("attempt to ") + action + " a listener of event '" + name + "' of a " +
                       (presence == Presence::Destroyed ? "destroyed " : "missing ") + m_class->qualifiedName);
      return nullptr;
    }
    return &(owner->*m_member);
  }

  static int Get(lua_State* L) {
    EventBinding* self = Self(L);
    if (!self->isStatic) {
      Presence presence;
      ToPointer<T>(L, 1, presence);
      if (presence != Presence::Present) {
        return luaL_error(L, "attempt to read event '%s' of a %s%s", self->name.c_str(),
                          presence == Presence::Destroyed ? "destroyed " : "value that is no ",
                          self->m_class->qualifiedName.c_str());
      }
    }
    lua_createtable(L, 0, 2);  // [.. events]
    const std::pair<const char*, lua_CFunction> methods[] = {{"Add", &EventBinding::Add},
                                                             {"Remove", &EventBinding::Remove}};
    for (const auto& [method, function] : methods) {
      lua_pushlightuserdata(L, self);
      if (self->isStatic) {
        lua_pushcclosure(L, function, 1);
      } else {
        lua_pushvalue(L, 1);
        lua_pushcclosure(L, function, 2);
      }
      lua_setfield(L, -2, method);
    }
    return 1;
  }

  static int AddTo(lua_State* L, CallError& error) {
    EventBinding* self = Self(L);
    if (lua_type(L, 2) != LUA_TFUNCTION) {
      ArgumentTypeError(L, error, 2, "function");
      error.name = "Add";
      return -1;
    }
    EventType* event = self->Target(L, error, "add");
    if (event == nullptr) return -1;
    auto listener = Stack<Listener>::get(L, 2);
    lua_pushnumber(L, event->Add(std::move(*listener)));
    return 1;
  }
  static int Add(lua_State* L) {
    CallError error;
    const int results = AddTo(L, error);
    return results >= 0 ? results : RaiseCallError(L, error);
  }

  static int RemoveFrom(lua_State* L, CallError& error) {
    EventBinding* self = Self(L);
    if (lua_type(L, 2) != LUA_TNUMBER) {
      ArgumentTypeError(L, error, 2, "number");
      error.name = "Remove";
      return -1;
    }
    EventType* event = self->Target(L, error, "remove");
    if (event == nullptr) return -1;
    lua_pushboolean(L, event->Remove(static_cast<int>(lua_tonumber(L, 2))) ? 1 : 0);
    return 1;
  }
  static int Remove(lua_State* L) {
    CallError error;
    const int results = RemoveFrom(L, error);
    return results >= 0 ? results : RaiseCallError(L, error);
  }

  const ClassInfo* m_class;
  EventType T::*m_member = nullptr;
  EventType* m_static = nullptr;
};

}  // namespace lua::detail
