#pragma once
// Registration of C++ classes with a VM. Header-only on top of the public Lua C API, so any
// library (the shell's) can bind its own classes:
//
//   lua::Class<Util>(vm, "ZvFramework.Util", "Util")            // ZvFramework.Util and Util
//       .StaticMethod("Log", &Util::Log)
//       .StaticMethod("Random", static_cast<int (*)(int, int)>(&Util::Random))   // overloads:
//       .StaticMethod("Random", static_cast<float (*)(float, float)>(&Util::Random))  // cast
//       .StaticProperty("NetAvailable", &Util::NetAvailable)      // getter function
//       .StaticProperty("UpdateMode", &AppConst::UpdateMode);     // static variable, writable
//   lua::Class<ByteBuffer>(vm, "ZvFramework.ByteBuffer", "ByteBuffer")
//       .Constructor<>()                                          // ByteBuffer() / ByteBuffer.New()
//       .Constructor<std::vector<uint8_t>>()
//       .Method("WriteInt", &ByteBuffer::WriteInt)
//       .Method("Length", [](ByteBuffer& self) { return self.Size(); })   // self first
//       .Property("position", &ByteBuffer::GetPosition, &ByteBuffer::SetPosition)
//       .Field("tag", &ByteBuffer::tag)
//       .Enum("Kind", {{"Small", 0}, {"Large", 1}});
//   lua::Class<LuaBehaviour>(vm, "ZvFramework.LuaBehaviour", "LuaBehaviour").Base<View>();
//
// Members:
//   Method        a member function of T (or of a base), or a callable whose first parameter
//                 is the object (T&, const T&, T*); called as obj:Name(...)
//   StaticMethod  a function or callable without the object; called as Class.Name(...)
//   Property      getter (member function, callable taking the object, or data member) and an
//                 optional setter; obj.name / obj.name = v
//   StaticProperty  the same without the object, or a pointer to a static variable
//                   (Class.name = v from Lua writes the C++ variable)
//   Field         a data member, read-write (read-only when const)
//   Constant      a value stored in the class table
//   Enum          a table of integers in the class table
//   Event         an engine::Event<A...> member: obj.name:Add(function) -> id, obj.name:Remove(id)
//   StaticEvent   a static engine::Event<A...>: Class.name:Add(function), Class.name:Remove(id)
//   Metamethod    an operator ("__add", "__lt", "__concat", ...) on the userdata
//   Base<B>       members of B are found on T's userdata and class table
// Several registrations under one name are overloads (see overload.h for the resolution).
// Engine objects (T derives engine::Object) cross as borrowed, liveness-checked userdata and are
// never constructed by Lua; other classes cross by value (a copy Lua owns) or by
// std::shared_ptr<T> (SharedConstructor).

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "lua/class_registry.h"
#include "lua/event_binding.h"
#include "lua/invoke.h"
#include "lua/overload.h"
#include "lua/stack.h"
#include "lua/vm.h"

namespace lua {

namespace detail {

template <class M>
struct MemberObject;
template <class C, class V>
struct MemberObject<V C::*> {
  using Class = C;
  using Value = V;
};

template <class F>
struct FirstParam;
template <class... A>
struct FirstParamOf {
  using type = void;
};
template <class A0, class... A>
struct FirstParamOf<A0, A...> {
  using type = A0;
};
template <class... A>
struct FirstParam<TypeList<A...>> : FirstParamOf<A...> {};

// Whether a callable's first parameter can be the object of class T.
template <class T, class F>
constexpr bool TakesObjectFirst() {
  using First = typename FirstParam<typename FunctionTraits<F>::Params>::type;
  if constexpr (std::is_void_v<First>) {
    return false;
  } else {
    return (std::is_lvalue_reference_v<First> || std::is_pointer_v<First>)&&std::is_base_of_v<PointeeOf<First>, T>;
  }
}

}  // namespace detail

template <class T>
class Class {
  static_assert(std::is_class_v<T>, "lua::Class registers classes");

 public:
  Class(Vm& vm, std::string_view qualifiedName, std::string_view shortName = {}) : m_L(vm.state()) {
    if (m_L == nullptr) {
      engine::Log::Error("lua::Class(" + std::string(qualifiedName) +
                         "): the VM is not open; register classes after Vm::Open");
      return;
    }
    m_registry = detail::ClassRegistry::From(m_L);
    m_info = detail::ClassOf<T>(m_L);
    m_registry->Publish(m_L, *m_info, qualifiedName, shortName);
  }

  // T(args...) from Lua as Class(...) or Class.New(...); the userdata owns the new value.
  template <class... Args>
  Class& Constructor() {
    static_assert(!std::is_base_of_v<engine::Object, T>,
                  "engine objects are made by the engine (SceneObject::Create, AddComponent), not by Lua");
    return StaticMethod("New", [](Args... args) -> T { return T(std::forward<Args>(args)...); });
  }
  // As Constructor, with the new object owned through a std::shared_ptr<T>.
  template <class... Args>
  Class& SharedConstructor() {
    return StaticMethod(
        "New", [](Args... args) -> std::shared_ptr<T> { return std::make_shared<T>(std::forward<Args>(args)...); });
  }

  template <class F>
  Class& Method(std::string_view name, F function) {
    if (m_info == nullptr) return *this;
    if constexpr (std::is_member_function_pointer_v<F>) {
      AddMethod(name, detail::MakeMemberOverload<T>(function));
    } else {
      static_assert(detail::TakesObjectFirst<T, F>(),
                    "a callable Method takes the object first (T&, const T&, T*); use StaticMethod otherwise");
      AddMethod(name, detail::MakeCallableOverload<true>(std::move(function)));
    }
    return *this;
  }

  template <class F>
  Class& StaticMethod(std::string_view name, F function) {
    if (m_info == nullptr) return *this;
    static_assert(!std::is_member_function_pointer_v<F>, "a member function is a Method");
    AddMethod(name, detail::MakeCallableOverload<false>(std::move(function)));
    return *this;
  }

  template <class G, class S = std::nullptr_t>
  Class& Property(std::string_view name, G getter, S setter = nullptr) {
    return AddProperty(name, std::move(getter), std::move(setter), detail::DocKind::Property);
  }

  template <class M>
  requires std::is_member_object_pointer_v<M> Class& Field(std::string_view name, M member) {
    using V = typename detail::MemberObject<M>::Value;
    if constexpr (std::is_const_v<V>) {
      return AddProperty(name, member, nullptr, detail::DocKind::Field);
    } else {
      return AddProperty(name, member, member, detail::DocKind::Field);
    }
  }

  template <class G, class S = std::nullptr_t>
  Class& StaticProperty(std::string_view name, G getter, S setter = nullptr) {
    if (m_info == nullptr) return *this;
    AddAccessor(name, detail::ClassRegistry::AccessorKind::StaticGetter,
                detail::MakeCallableOverload<false>(std::move(getter)), detail::DocKind::StaticProperty);
    if constexpr (!std::is_null_pointer_v<S>) {
      AddAccessor(name, detail::ClassRegistry::AccessorKind::StaticSetter,
                  detail::MakeCallableOverload<false>(std::move(setter)), detail::DocKind::StaticProperty);
    }
    return *this;
  }

  // A static variable, readable and (unless const) writable from Lua.
  template <class V>
  requires(!std::is_function_v<V>) Class& StaticProperty(std::string_view name, V* variable) {
    if (m_info == nullptr) return *this;
    using Plain = std::remove_cv_t<V>;
    AddAccessor(name, detail::ClassRegistry::AccessorKind::StaticGetter,
                detail::MakeCallableOverload<false>([variable]() -> Plain { return *variable; }),
                detail::DocKind::StaticProperty);
    if constexpr (!std::is_const_v<V>) {
      AddAccessor(name, detail::ClassRegistry::AccessorKind::StaticSetter,
                  detail::MakeCallableOverload<false>([variable](Plain value) { *variable = std::move(value); }),
                  detail::DocKind::StaticProperty);
    }
    return *this;
  }

  // An engine::Event<A...> member: obj.name:Add(function) -> id, obj.name:Remove(id) -> boolean.
  template <class... A, class C>
  Class& Event(std::string_view name, engine::Event<A...> C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the event belongs to another class");
    if (m_info == nullptr) return *this;
    auto binding = std::make_unique<detail::EventBinding<T, A...>>(m_info, std::string(name),
                                                                   static_cast<engine::Event<A...> T::*>(member));
    AddEvent(name, m_info->getters, *binding);
    m_info->events.push_back(std::move(binding));
    return *this;
  }
  // A static engine::Event<A...>: Class.name:Add(function) -> id, Class.name:Remove(id).
  template <class... A>
  Class& StaticEvent(std::string_view name, engine::Event<A...>* event) {
    if (m_info == nullptr) return *this;
    auto binding = std::make_unique<detail::EventBinding<T, A...>>(m_info, std::string(name), event);
    AddEvent(name, m_info->staticGetters, *binding);
    m_info->events.push_back(std::move(binding));
    return *this;
  }

  template <class V>
  Class& Constant(std::string_view name, const V& value) {
    if (m_info == nullptr) return *this;
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_info->classTable);  // [class]
    lua_pushlstring(m_L, name.data(), name.size());
    Push(m_L, value);
    lua_rawset(m_L, -3);
    lua_pop(m_L, 1);  // []
    m_info->constants.push_back({std::string(name), detail::DocConstantType<V>(m_L), detail::DocValueText(value)});
    return *this;
  }

  Class& Enum(std::string_view name, std::initializer_list<std::pair<const char*, lua_Number>> values) {
    if (m_info == nullptr) return *this;
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_info->classTable);  // [class]
    lua_pushlstring(m_L, name.data(), name.size());
    lua_createtable(m_L, 0, static_cast<int>(values.size()));  // [class name enum]
    detail::EnumDoc doc{std::string(name), {}, {}};
    for (const auto& [key, number] : values) {
      lua_pushnumber(m_L, number);
      lua_setfield(m_L, -2, key);
      doc.values.emplace_back(key, number);
    }
    lua_rawset(m_L, -3);
    lua_pop(m_L, 1);  // []
    m_info->enums.push_back(std::move(doc));
    return *this;
  }

  template <class F>
  Class& Metamethod(const char* event, F function) {
    if (m_info == nullptr) return *this;
    const std::string_view name(event);
    if (name == "__gc" || name == "__index" || name == "__newindex") {
      engine::Log::Error("lua::Class(" + m_info->qualifiedName + ")::Metamethod: " + std::string(name) +
                         " belongs to the glue; use Method and Property for members");
      return *this;
    }
    auto set =
        std::make_unique<detail::OverloadSet>(m_info, event, detail::MemberKind::Method, detail::DocKind::Operator);
    set->Add(detail::MakeCallableOverload<false>(std::move(function)));
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_info->metatable);  // [mt]
    set->PushDispatcher(m_L);                                // [mt f]
    lua_setfield(m_L, -2, event);
    lua_pop(m_L, 1);  // []
    m_info->accessors.push_back(std::move(set));
    return *this;
  }

  template <class B>
  Class& Base() {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "Base<B> needs a base class of T");
    if (m_info == nullptr) return *this;
    detail::ClassInfo* base = detail::ClassOf<B>(m_L);
    for (const detail::BaseLink& link : m_info->bases) {
      if (link.base == base) return *this;
    }
    m_info->bases.push_back({base, [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); }});
    m_registry->InvalidateResolutions();
    return *this;
  }

 private:
  template <class G>
  static std::unique_ptr<detail::Overload> MakeGetter(G getter) {
    if constexpr (std::is_member_object_pointer_v<G>) {
      using V = std::remove_cv_t<typename detail::MemberObject<G>::Value>;
      using C = typename detail::MemberObject<G>::Class;
      static_assert(std::is_base_of_v<C, T>, "the field belongs to another class");
      return detail::MakeCallableOverload<true>([getter](T& self) -> V { return static_cast<C&>(self).*getter; });
    } else if constexpr (std::is_member_function_pointer_v<G>) {
      return detail::MakeMemberOverload<T>(getter);
    } else {
      static_assert(detail::TakesObjectFirst<T, G>(), "a callable getter takes the object (T&, const T&, T*)");
      return detail::MakeCallableOverload<true>(std::move(getter));
    }
  }

  template <class S>
  static std::unique_ptr<detail::Overload> MakeSetter(S setter) {
    if constexpr (std::is_member_object_pointer_v<S>) {
      using V = std::remove_cv_t<typename detail::MemberObject<S>::Value>;
      using C = typename detail::MemberObject<S>::Class;
      return detail::MakeCallableOverload<true>(
          [setter](T& self, V value) { static_cast<C&>(self).*setter = std::move(value); });
    } else if constexpr (std::is_member_function_pointer_v<S>) {
      return detail::MakeMemberOverload<T>(setter);
    } else {
      static_assert(detail::TakesObjectFirst<T, S>(), "a callable setter takes the object first (T&, T*)");
      return detail::MakeCallableOverload<true>(std::move(setter));
    }
  }

  void AddMethod(std::string_view name, std::unique_ptr<detail::Overload> overload) {
    m_registry->MethodSet(m_L, *m_info, name).Add(std::move(overload));
  }
  void AddAccessor(std::string_view name, detail::ClassRegistry::AccessorKind kind,
                   std::unique_ptr<detail::Overload> overload, detail::DocKind doc) {
    m_registry->AccessorSet(m_L, *m_info, name, kind, doc).Add(std::move(overload));
  }

  template <class B>
  void AddEvent(std::string_view name, int getters, B& binding) {
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, getters);  // [getters]
    lua_pushlstring(m_L, name.data(), name.size());
    binding.PushGetter(m_L);
    lua_rawset(m_L, -3);
    lua_pop(m_L, 1);  // []
  }

  template <class G, class S>
  Class& AddProperty(std::string_view name, G getter, S setter, detail::DocKind doc) {
    if (m_info == nullptr) return *this;
    AddAccessor(name, detail::ClassRegistry::AccessorKind::Getter, MakeGetter(getter), doc);
    if constexpr (!std::is_null_pointer_v<S>) {
      AddAccessor(name, detail::ClassRegistry::AccessorKind::Setter, MakeSetter(setter), doc);
    }
    return *this;
  }

  lua_State* m_L = nullptr;
  detail::ClassRegistry* m_registry = nullptr;
  detail::ClassInfo* m_info = nullptr;
};

// An enumeration as a table of integers under a qualified and a short name:
//   lua::Enum<DEVICE_TYPE>(vm, "ZvFramework.DEVICE_TYPE", "DEVICE_TYPE").Value("OTHERS", DEVICE_TYPE::OTHERS);
template <class E>
class Enum {
  static_assert(std::is_enum_v<E>, "lua::Enum registers enumerations");

 public:
  Enum(Vm& vm, std::string_view qualifiedName, std::string_view shortName = {}) : m_L(vm.state()) {
    if (m_L == nullptr) {
      engine::Log::Error("lua::Enum(" + std::string(qualifiedName) + "): the VM is not open; register after Vm::Open");
      return;
    }
    if (detail::ClassRegistry* registry = detail::ClassRegistry::From(m_L)) {
      m_doc = &registry->AddEnum(qualifiedName, shortName);
    }
    lua_newtable(m_L);       // [enum]
    lua_pushvalue(m_L, -1);  // [enum enum]
    m_ref = luaL_ref(m_L, LUA_REGISTRYINDEX);
    lua_pushvalue(m_L, -1);  // [enum enum]
    detail::PublishValue(m_L, qualifiedName);
    if (!shortName.empty() && shortName != qualifiedName) {
      lua_pushlstring(m_L, shortName.data(), shortName.size());
      lua_pushvalue(m_L, -2);
      lua_rawset(m_L, LUA_GLOBALSINDEX);
    }
    lua_pop(m_L, 1);  // []
  }
  ~Enum() {
    if (m_L != nullptr) luaL_unref(m_L, LUA_REGISTRYINDEX, m_ref);
  }
  Enum(const Enum&) = delete;
  Enum& operator=(const Enum&) = delete;

  Enum& Value(const char* name, E value) {
    if (m_L == nullptr) return *this;
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_ref);  // [enum]
    Stack<E>::push(m_L, value);
    lua_setfield(m_L, -2, name);
    lua_pop(m_L, 1);  // []
    if (m_doc != nullptr)
      m_doc->values.emplace_back(name, static_cast<double>(static_cast<std::underlying_type_t<E>>(value)));
    return *this;
  }

 private:
  lua_State* m_L = nullptr;
  int m_ref = LUA_NOREF;
  detail::EnumDoc* m_doc = nullptr;
};

}  // namespace lua
