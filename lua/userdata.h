#pragma once
// Userdata of C++ classes, one small class per lifetime strategy:
//   ValueHolder<T>   Lua owns a copy of a plain class value (destroyed by __gc or lua_close)
//   SharedHolder<T>  Lua owns one std::shared_ptr<T>; C++ may hold others
//   ObjectHolder     Lua borrows an engine object through an engine::Ref: every access checks
//                    that the object is still alive, so a destroyed object is never touched
// A holder is built in place inside the userdata; its metatable (and so its __gc) is set only
// once construction has succeeded, so a constructor that throws leaves nothing to destroy.
//
// Engine objects are cached per instance id in a weak table: the same object always gives the
// same userdata, so `==` and table keys work on them as on the objects. A null or destroyed
// object is pushed as nil.

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include <lua.hpp>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "lua/class_registry.h"
#include "lua/stack_base.h"

namespace lua::detail {

class Holder {
 public:
  explicit Holder(const ClassInfo* cls) : m_class(cls) {}
  virtual ~Holder() = default;
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  const ClassInfo* cls() const { return m_class; }
  // The held object as a pointer to class `wanted`; null when it is none (or is gone).
  virtual void* Get(const ClassInfo* wanted) = 0;
  // The held shared pointer as one to `wanted` (aliasing), for shared holders only.
  virtual bool GetShared(const ClassInfo* wanted, std::shared_ptr<void>& out) { return false; }
  // Called after GetShared handed out a pointer, with the holder's userdata at `idx` (absolute):
  // a holder that owns nothing until then may give its userdata a collector here.
  virtual void OnShared(lua_State* L, int idx) {}
  virtual bool IsObject() const { return false; }
  // The engine object, null once destroyed; object holders only.
  virtual engine::Object* EngineObject() const { return nullptr; }

 protected:
  const ClassInfo* m_class;
};

// The holder inside the userdata at `idx`, or null when the value is no userdata of the glue.
Holder* ToHolder(lua_State* L, int idx);
// The generation of the open VM `L` belongs to; 0 for a state no Vm made.
std::uint64_t CurrentGeneration(lua_State* L);

template <class T>
class ValueHolder final : public Holder {
 public:
  template <class... A>
  ValueHolder(const ClassInfo* cls, A&&... args) : Holder(cls), m_value(std::forward<A>(args)...) {}
  void* Get(const ClassInfo* wanted) override { return CastTo(m_class, &m_value, wanted); }

 private:
  T m_value;
};

template <class T>
class SharedHolder final : public Holder {
 public:
  SharedHolder(const ClassInfo* cls, std::shared_ptr<T> ptr) : Holder(cls), m_ptr(std::move(ptr)) {}
  void* Get(const ClassInfo* wanted) override {
    return CastTo(m_class, const_cast<std::remove_cv_t<T>*>(m_ptr.get()), wanted);
  }
  bool GetShared(const ClassInfo* wanted, std::shared_ptr<void>& out) override {
    void* p = Get(wanted);
    if (p == nullptr) return false;
    out = std::shared_ptr<void>(m_ptr, p);
    return true;
  }

 private:
  std::shared_ptr<T> m_ptr;
};

class ObjectHolder final : public Holder {
 public:
  // `typed` is `object` as a pointer to `cls`'s type.
  ObjectHolder(const ClassInfo* cls, engine::Object* object, void* typed)
      : Holder(cls), m_ref(object), m_typed(typed) {}
  void* Get(const ClassInfo* wanted) override;
  bool IsObject() const override { return true; }
  engine::Object* EngineObject() const override { return m_ref.Get(); }
  // As the holder's own class, null once destroyed.
  void* Typed() const { return m_ref.Get() != nullptr ? m_typed : nullptr; }
  bool Holds(const engine::Object* object) const { return m_ref.controlBlock() == object->controlBlock(); }

 private:
  engine::Ref<engine::Object> m_ref;
  void* m_typed;
};

// Builds a holder in a new userdata with the metatable of `cls`: [..] -> [.. ud].
template <class H, class... A>
H* NewHolder(lua_State* L, ClassInfo& cls, A&&... args) {
  static_assert(alignof(H) <= alignof(double), "userdata memory is aligned for a double only");
  void* memory = lua_newuserdata(L, sizeof(H));  // [.. ud]
  H* holder = new (memory) H(&cls, std::forward<A>(args)...);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);  // [.. ud mt]
  lua_setmetatable(L, -2);                           // [.. ud]
  return holder;
}

template <class U>
void* (*ObjectCaster())(engine::Object*) {
  if constexpr (std::is_base_of_v<engine::Object, U>) {
    return [](engine::Object* object) -> void* { return dynamic_cast<U*>(object); };
  } else {
    return nullptr;
  }
}

// The last class found for a type, with the generation of the VM it belongs to (main thread
// only, like everything that touches Lua); saves the registry lookup on every push.
template <class U>
struct ClassCache {
  static inline std::uint64_t generation = 0;
  static inline ClassInfo* cls = nullptr;
};

// The class of T in this state, made on first use; null for a state no Vm made.
template <class T>
ClassInfo* ClassOf(lua_State* L) {
  using U = std::remove_cv_t<T>;
  const std::uint64_t generation = CurrentGeneration(L);
  if (generation != 0 && ClassCache<U>::generation == generation) return ClassCache<U>::cls;
  ClassInfo* cls = LookupClass(L, TypeKey<U>());
  if (cls == nullptr) {
    ClassRegistry* registry = ClassRegistry::From(L);
    if (registry == nullptr) return nullptr;
    cls = &registry->GetOrCreate(L, TypeKey<U>(), typeid(U), ObjectCaster<U>());
  }
  ClassCache<U>::generation = generation;
  ClassCache<U>::cls = cls;
  return cls;
}

template <class T>
std::string ClassName(lua_State* L) {
  if (ClassInfo* cls = ClassOf<T>(L)) return cls->qualifiedName;
  return DemangledName(typeid(T));
}

// Pushes an engine object (nil when null or destroyed) with the class it resolves to.
void PushObject(lua_State* L, engine::Object* object, ClassInfo* staticClass);

enum class Presence { Nil, Present, Destroyed, WrongType };

// The object at `idx` as a T*, telling nil, a destroyed engine object and a wrong type apart.
template <class T>
T* ToPointer(lua_State* L, int idx, Presence& presence) {
  using U = std::remove_cv_t<T>;
  if (lua_isnoneornil(L, idx)) {
    presence = Presence::Nil;
    return nullptr;
  }
  Holder* holder = ToHolder(L, idx);
  if (holder == nullptr) {
    presence = Presence::WrongType;
    return nullptr;
  }
  if constexpr (std::is_base_of_v<engine::Object, U>) {
    if (holder->IsObject()) {
      auto* objectHolder = static_cast<ObjectHolder*>(holder);
      engine::Object* object = objectHolder->EngineObject();
      if (object == nullptr) {
        presence = Presence::Destroyed;
        return nullptr;
      }
      U* typed = holder->cls()->key == TypeKey<U>() ? static_cast<U*>(objectHolder->Typed()) : dynamic_cast<U*>(object);
      presence = typed != nullptr ? Presence::Present : Presence::WrongType;
      return typed;
    }
  }
  // The object's own class needs no lookup of the wanted one.
  ClassInfo* wanted = holder->cls()->key == TypeKey<U>() ? const_cast<ClassInfo*>(holder->cls()) : ClassOf<U>(L);
  void* p = wanted != nullptr ? holder->Get(wanted) : nullptr;
  if (p == nullptr && holder->IsObject() && holder->EngineObject() == nullptr) {
    presence = Presence::Destroyed;
    return nullptr;
  }
  presence = p != nullptr ? Presence::Present : Presence::WrongType;
  return static_cast<U*>(p);
}

template <class>
inline constexpr bool kDependentFalse = false;

// Plain classes by value: Lua owns a copy.
template <class T>
struct ClassValueStack {
  static constexpr bool isUserdata = true;
  static void push(lua_State* L, const T& value) {
    static_assert(!std::is_base_of_v<engine::Object, T>, "engine objects cross by pointer (T*), never by value");
    if (ClassInfo* cls = ClassOf<T>(L)) {
      NewHolder<ValueHolder<T>>(L, *cls, value);
    } else {
      lua_pushnil(L);
    }
  }
  static void push(lua_State* L, T&& value) {
    static_assert(!std::is_base_of_v<engine::Object, T>, "engine objects cross by pointer (T*), never by value");
    if (ClassInfo* cls = ClassOf<T>(L)) {
      NewHolder<ValueHolder<T>>(L, *cls, std::move(value));
    } else {
      lua_pushnil(L);
    }
  }
  static std::optional<T> get(lua_State* L, int idx) {
    Presence presence;
    T* p = ToPointer<T>(L, idx, presence);
    if (p == nullptr) return std::nullopt;
    return *p;
  }
  static bool check(lua_State* L, int idx) {
    Presence presence;
    return ToPointer<T>(L, idx, presence) != nullptr;
  }
  static std::string name(lua_State* L) { return ClassName<T>(L); }
};

}  // namespace lua::detail

namespace lua {

// Classes not otherwise specialised cross as userdata by value.
template <class T, class Enable>
struct Stack : detail::ClassValueStack<T> {
  static_assert(std::is_class_v<T>, "no Lua conversion for this type: specialise lua::Stack<T>");
};

// Pointers to classes: engine objects are borrowed (checked for liveness on every access);
// pointers to plain classes can be read (they point into Lua-owned userdata for the length of a
// call) but not pushed, since Lua could not know how long they live.
template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
  using U = std::remove_cv_t<T>;
  static void push(lua_State* L, T* value) {
    if constexpr (std::is_base_of_v<engine::Object, U>) {
      detail::PushObject(L, const_cast<U*>(value), value != nullptr ? detail::ClassOf<U>(L) : nullptr);
    } else {
      static_assert(detail::kDependentFalse<T>,
                    "a pointer to a plain class cannot go to Lua: push a value or a std::shared_ptr");
    }
  }
  static std::optional<T*> get(lua_State* L, int idx) {
    detail::Presence presence;
    T* p = detail::ToPointer<U>(L, idx, presence);
    if (presence == detail::Presence::WrongType) return std::nullopt;
    return p;
  }
  static bool check(lua_State* L, int idx) {
    detail::Presence presence;
    detail::ToPointer<U>(L, idx, presence);
    return presence != detail::Presence::WrongType;
  }
  static std::string name(lua_State* L) { return detail::ClassName<U>(L); }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
  using U = std::remove_cv_t<T>;
  static void push(lua_State* L, const std::shared_ptr<T>& value) {
    detail::ClassInfo* cls = value ? detail::ClassOf<U>(L) : nullptr;
    if (cls == nullptr) {
      lua_pushnil(L);
      return;
    }
    detail::NewHolder<detail::SharedHolder<T>>(L, *cls, value);
  }
  static std::optional<std::shared_ptr<T>> get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::shared_ptr<T>();
    detail::Holder* holder = detail::ToHolder(L, idx);
    detail::ClassInfo* wanted = holder != nullptr ? detail::ClassOf<U>(L) : nullptr;
    std::shared_ptr<void> out;
    if (wanted == nullptr || !holder->GetShared(wanted, out)) return std::nullopt;
    holder->OnShared(L, idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx);
    return std::static_pointer_cast<T>(out);
  }
  static bool check(lua_State* L, int idx) { return get(L, idx).has_value(); }
  static std::string name(lua_State* L) { return detail::ClassName<U>(L); }
};

}  // namespace lua
