#pragma once
// lua::Function: a handle to a Lua function, held by a registry reference and the generation of
// the Vm it came from. After that Vm is closed or rebuilt the handle is inert: IsValid() is
// false, calls do nothing and return empty, and its destructor leaves the closed state alone.
// Copies share one reference. Main thread only.
//
//   bool ok = f.Call(1, "two");                    // no result; false on an error
//   std::optional<int> n = f.Call<int>(x);         // first result; empty on an error or when
//                                                  // it does not convert
//   auto all = f.CallMulti(x);                     // every result; empty on an error
//
// Every call is a protected call: a Lua error is logged once with its traceback and the caller
// gets the error result.
//
// std::function<R(A...)> crosses the stack too: a Lua function read as one calls through a
// Function (and so becomes inert with its Vm; a non-void R then returns R{}); one pushed to Lua
// becomes a Lua function that calls it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <lua.hpp>

#include "lua/error.h"
#include "lua/invoke.h"
#include "lua/reference.h"
#include "lua/stack.h"

namespace lua {

class Value;

namespace detail {

// The call of Function::Call and Vm::Call: [.. handler f] -> [..], with `handler` the index of
// the message handler below the function, or 0 (nothing pushed) when there is no function to
// call. With R void, whether the call ran through; else its first result converted to R, empty
// when there was nothing to call, after an error, or when it does not convert. The handler goes
// in before the function, so nothing on the stack has to move for the call.
template <class R, class... Args>
auto CallAboveHandler(VmCore* core, int handler, const Args&... args) {
  lua_State* L = handler != 0 ? core->L : nullptr;
  constexpr int nargs = static_cast<int>(sizeof...(Args));
  if constexpr (std::is_void_v<R>) {
    if (L == nullptr) return false;
    (Push(L, args), ...);
    const bool ok = ProtectedCallWithHandler(core, L, nargs, 0, handler);
    lua_settop(L, handler - 1);  // [..]
    return ok;
  } else {
    std::optional<R> result;
    if (L == nullptr) return result;
    (Push(L, args), ...);
    if (ProtectedCallWithHandler(core, L, nargs, 1, handler)) result = Stack<R>::get(L, -1);  // [.. handler result]
    lua_settop(L, handler - 1);                                                               // [..]
    return result;
  }
}

}  // namespace detail

class Function {
 public:
  Function() = default;
  explicit Function(std::shared_ptr<const detail::Reference> reference) : m_ref(std::move(reference)) {}

  bool IsValid() const { return m_ref && m_ref->IsValid(); }
  explicit operator bool() const { return IsValid(); }
  void Reset() { m_ref.reset(); }

  template <class R = void, class... Args>
  auto Call(const Args&... args) const {
    const int handler = PushHandlerAndFunction(sizeof...(Args));  // [.. handler f], or 0 when inert
    return detail::CallAboveHandler<R>(handler != 0 ? m_ref->core() : nullptr, handler, args...);
  }

  // All results; empty on an error or when inert. Defined in lua/value.h (include it to use this).
  template <class... Args>
  std::optional<std::vector<Value>> CallMulti(const Args&... args) const;

  // Both handles refer to the same reference (copies of one handle).
  bool operator==(const Function& other) const { return m_ref == other.m_ref; }

  const std::shared_ptr<const detail::Reference>& reference() const { return m_ref; }

 private:
  // Pushes the message handler and the function onto the main thread (with room for `nargs`)
  // and returns the handler's index; 0 (nothing pushed) when inert.
  int PushHandlerAndFunction(std::size_t nargs) const;

  std::shared_ptr<const detail::Reference> m_ref;
};

template <>
struct Stack<Function> {
  static void push(lua_State* L, const Function& value) {
    if (value.reference()) {
      value.reference()->PushOnto(L);
    } else {
      lua_pushnil(L);
    }
  }
  static std::optional<Function> get(lua_State* L, int idx) {
    const int type = lua_type(L, idx);
    if (type == LUA_TNIL || type == LUA_TNONE) return Function();
    if (type != LUA_TFUNCTION) return std::nullopt;
    return Function(detail::Reference::Create(L, idx));
  }
  static bool check(lua_State* L, int idx) {
    const int type = lua_type(L, idx);
    return type == LUA_TFUNCTION || type == LUA_TNIL;
  }
  static std::string name(lua_State*) { return "function"; }
};

namespace detail {
// Keeps a C++ function alive for as long as the Lua function made from it.
struct FunctionBox {
  std::unique_ptr<OverloadSet> set;
};
// Pushes a Lua function calling the single overload of `set`: [..] -> [.. function].
void PushFunctionBox(lua_State* L, std::unique_ptr<OverloadSet> set);
}  // namespace detail

template <class R, class... A>
struct Stack<std::function<R(A...)>> {
  using F = std::function<R(A...)>;
  static void push(lua_State* L, const F& value) {
    if (!value) {
      lua_pushnil(L);
      return;
    }
    auto set = std::make_unique<detail::OverloadSet>(nullptr, "function", detail::MemberKind::Method);
    set->Add(std::make_unique<detail::BoundFunction<false, F, R, A...>>(value));
    detail::PushFunctionBox(L, std::move(set));
  }
  static std::optional<F> get(lua_State* L, int idx) {
    auto function = Stack<Function>::get(L, idx);
    if (!function) return std::nullopt;
    if (!function->reference()) return F();
    static_assert(std::is_void_v<R> || std::is_default_constructible_v<R>,
                  "a Lua function read as std::function must return void or a default-constructible type");
    return F([handle = std::move(*function)](A... args) -> R {
      if constexpr (std::is_void_v<R>) {
        handle.Call(args...);
      } else {
        auto result = handle.template Call<R>(args...);
        return result ? std::move(*result) : R{};
      }
    });
  }
  static bool check(lua_State* L, int idx) { return Stack<Function>::check(L, idx); }
  static std::string name(lua_State*) { return "function"; }
};

}  // namespace lua
