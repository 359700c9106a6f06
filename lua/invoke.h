#pragma once
// Internal: calling C++ functions from Lua. A BoundFunction reads its parameters from the Lua
// stack with their Stack conversions, calls, and pushes what it returns:
//   - a reference (T& / const T&) to a userdata class borrows the object inside the userdata
//     for the length of the call (no copy); an engine object must be alive
//   - the object of an instance method (`self`) must be alive; a destroyed one is reported as
//     "attempt to call 'Name' on a destroyed <class>"
//   - std::optional parameters at the end may be left out
//   - a returned T& of an engine object pushes the object; of other classes, a copy;
//     std::tuple<...> pushes several results; void none.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "lua/doc_type.h"
#include "lua/overload.h"
#include "lua/stack.h"

namespace lua::detail {

template <class... T>
struct TypeList {};

template <class F>
struct FunctionTraits : FunctionTraits<decltype(&F::operator())> {};

template <class R, class... A>
struct FunctionTraits<R (*)(A...)> {
  using Result = R;
  using Params = TypeList<A...>;
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> : FunctionTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...)> {
  using Result = R;
  using Class = C;
  using Params = TypeList<A...>;
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const> : FunctionTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : FunctionTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : FunctionTraits<R (C::*)(A...)> {};

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <class T>
inline constexpr bool kIsTuple = false;
template <class... T>
inline constexpr bool kIsTuple<std::tuple<T...>> = true;

enum class ReadStatus { Ok, WrongType, Destroyed };

// The class behind a reference or pointer parameter.
template <class P>
using PointeeOf = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<P>>>;

// Reads a parameter by value through its Stack.
template <class P>
struct ValueReader {
  using D = std::remove_cvref_t<P>;
  static constexpr bool optional = kIsOptional<D>;
  std::optional<D> value;

  ReadStatus Read(lua_State* L, int idx) {
    value = Stack<D>::get(L, idx);
    return value ? ReadStatus::Ok : ReadStatus::WrongType;
  }
  static bool Check(lua_State* L, int idx) { return Stack<D>::check(L, idx); }
  static std::string Name(lua_State* L) { return Stack<D>::name(L); }
  decltype(auto) Take() {
    if constexpr (std::is_lvalue_reference_v<P>) {
      return static_cast<D&>(*value);
    } else {
      return static_cast<D&&>(*value);
    }
  }
};

// Borrows an object of a userdata class for a reference (or, for `self`, a pointer) parameter.
template <class P>
struct ObjectReader {
  using T = PointeeOf<P>;
  static constexpr bool optional = false;
  T* ptr = nullptr;

  ReadStatus Read(lua_State* L, int idx) {
    Presence presence;
    ptr = ToPointer<T>(L, idx, presence);
    if (presence == Presence::Present) return ReadStatus::Ok;
    return presence == Presence::Destroyed ? ReadStatus::Destroyed : ReadStatus::WrongType;
  }
  // A destroyed object still selects the overload; the call then reports it.
  static bool Check(lua_State* L, int idx) {
    Presence presence;
    ToPointer<T>(L, idx, presence);
    return presence == Presence::Present || presence == Presence::Destroyed;
  }
  static std::string Name(lua_State* L) { return ClassName<T>(L); }
  decltype(auto) Take() {
    if constexpr (std::is_pointer_v<P>) {
      return static_cast<P>(ptr);
    } else {
      return static_cast<std::remove_reference_t<P>&>(*ptr);
    }
  }
};

template <class P>
inline constexpr bool kBorrowsObject =
    std::is_lvalue_reference_v<P>&& std::is_class_v<PointeeOf<P>>&& UserdataStack<PointeeOf<P>>;

template <class P, bool IsSelf>
using ReaderFor = std::conditional_t<IsSelf || kBorrowsObject<P>, ObjectReader<P>, ValueReader<P>>;

// Pushes what a bound function returned; returns the number of Lua values.
template <class R>
struct ResultPusher {
  template <class V>
  static int Push(lua_State* L, V&& value) {
    using D = std::remove_cvref_t<R>;
    if constexpr (kIsTuple<D>) {
      return std::apply(
          [L](auto&&... items) {
            return (ResultPusher<decltype(items)>::Push(L, std::forward<decltype(items)>(items)) + ... + 0);
          },
          std::forward<V>(value));
    } else if constexpr (std::is_lvalue_reference_v<R> && std::is_base_of_v<engine::Object, D>) {
      Stack<D*>::push(L, const_cast<D*>(&value));
      return 1;
    } else {
      Stack<D>::push(L, std::forward<V>(value));
      return 1;
    }
  }
};

template <class... P>
constexpr int TrailingOptionalCount() {
  constexpr std::array<bool, sizeof...(P)> optional{kIsOptional<std::remove_cvref_t<P>>...};
  int count = 0;
  for (std::size_t i = optional.size(); i > 0 && optional[i - 1]; --i) ++count;
  return count;
}

// `Fn` is called with the parameters P...; with HasSelfParam the first one is the object.
template <bool HasSelfParam, class Fn, class R, class... P>
class BoundFunction final : public Overload {
 public:
  explicit BoundFunction(Fn fn) : m_fn(std::move(fn)) {
    maxArgs = static_cast<int>(sizeof...(P));
    minArgs = maxArgs - TrailingOptionalCount<P...>();
  }

  bool Check(lua_State* L) const override { return CheckAll(L, std::index_sequence_for<P...>{}); }
  int Invoke(lua_State* L, const OverloadSet& set, CallError& error) override {
    return InvokeAll(L, set, error, std::index_sequence_for<P...>{});
  }
  std::string Signature(lua_State* L) const override { return SignatureOf(L, std::index_sequence_for<P...>{}); }
  bool HasSelf() const override { return HasSelfParam; }
  std::vector<std::string> ParamTypes(lua_State* L) const override {
    return ParamTypesOf(L, std::index_sequence_for<P...>{});
  }
  std::string ResultType(lua_State* L) const override { return DocTypeName<R>(L); }

 private:
  template <std::size_t I>
  using Param = std::tuple_element_t<I, std::tuple<P...>>;
  template <std::size_t I>
  using Reader = ReaderFor<Param<I>, HasSelfParam && I == 0>;

  template <std::size_t... I>
  static bool CheckAll([[maybe_unused]] lua_State* L, std::index_sequence<I...>) {
    return (Reader<I>::Check(L, static_cast<int>(I) + 1) && ...);
  }

  template <std::size_t... I>
  static std::string SignatureOf([[maybe_unused]] lua_State* L, std::index_sequence<I...>) {
    std::string text = "(";
    bool first = true;
    [[maybe_unused]] auto add = [&](std::size_t index, std::string name) {
      if (HasSelfParam && index == 0) return;
      if (!first) text += ", ";
      text += name;
      first = false;
    };
    (add(I, Reader<I>::Name(L)), ...);
    return text + ")";
  }

  template <std::size_t... I>
  static std::vector<std::string> ParamTypesOf([[maybe_unused]] lua_State* L, std::index_sequence<I...>) {
    std::vector<std::string> types;
    [[maybe_unused]] auto add = [&](std::size_t index, std::string name) {
      if (!(HasSelfParam && index == 0)) types.push_back(std::move(name));
    };
    (add(I, DocTypeName<Param<I>>(L)), ...);
    return types;
  }

  template <std::size_t... I>
  int InvokeAll(lua_State* L, const OverloadSet& set, CallError& error, std::index_sequence<I...>) {
    std::tuple<Reader<I>...> readers;
    ReadStatus status = ReadStatus::Ok;
    int failed = 0;
    [[maybe_unused]] auto read = [&](auto& reader, int idx) {
      if (status != ReadStatus::Ok) return;
      status = reader.Read(L, idx);
      if (status != ReadStatus::Ok) failed = idx;
    };
    (read(std::get<I>(readers), static_cast<int>(I) + 1), ...);
    if (status != ReadStatus::Ok) {
      if (HasSelfParam && failed == 1 && status == ReadStatus::Destroyed) return set.DestroyedSelf(L, error);
      using NameFunction = std::string (*)(lua_State*);
      constexpr std::array<NameFunction, sizeof...(I)> names{&Reader<I>::Name...};
      return set.BadArgument(L, error, failed, names[static_cast<std::size_t>(failed - 1)](L));
    }
    if constexpr (std::is_void_v<R>) {
      std::invoke(m_fn, std::get<I>(readers).Take()...);
      return 0;
    } else {
      return ResultPusher<R>::Push(L, std::invoke(m_fn, std::get<I>(readers).Take()...));
    }
  }

  Fn m_fn;
};

template <bool HasSelfParam, class F, class R, class... A>
std::unique_ptr<Overload> MakeBound(F f, TypeList<A...>) {
  return std::make_unique<BoundFunction<HasSelfParam, F, R, A...>>(std::move(f));
}

// A callable (function pointer, lambda, functor); with HasSelfParam its first parameter is the
// object.
template <bool HasSelfParam, class F>
std::unique_ptr<Overload> MakeCallableOverload(F f) {
  using Traits = FunctionTraits<F>;
  return MakeBound<HasSelfParam, F, typename Traits::Result>(std::move(f), typename Traits::Params{});
}

template <class T, class F, class R, class... A>
std::unique_ptr<Overload> MakeMemberOverloadImpl(F member, TypeList<A...>) {
  auto call = [member](T& self, A... args) -> R { return (self.*member)(std::forward<A>(args)...); };
  return std::make_unique<BoundFunction<true, decltype(call), R, T&, A...>>(std::move(call));
}

// A member function of T (or of a base of T) called on the object.
template <class T, class F>
std::unique_ptr<Overload> MakeMemberOverload(F member) {
  using Traits = FunctionTraits<F>;
  static_assert(std::is_base_of_v<typename Traits::Class, T>, "the member function belongs to another class");
  return MakeMemberOverloadImpl<T, F, typename Traits::Result>(member, typename Traits::Params{});
}

}  // namespace lua::detail
