#pragma once
// lua::FunctionPath: a dotted path from the globals ("Game.View.OnClick") kept for calls made
// again and again by the same name. The names of its segments are kept as Lua strings in the
// registry, so a call reads the tables again from the globals (a module or function that a
// script replaced or defined later is the one called) without parsing the path or interning its
// names. Where a plain read cannot settle a segment (an __index on the way, a userdata) it
// resolves the path as Vm::Call does. Inert once its Vm is closed or rebuilt, like a Function.
// Move-only. Main thread only.
//
//   lua::FunctionPath path(vm, "Game.OnApplicationPause");
//   path.Call(true);             // CallStatus::Ok / Missing / Failed, as Vm::Call
//   lua::Function f = path.Get();  // the function the path holds now

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <lua.hpp>

#include "lua/error.h"
#include "lua/function.h"
#include "lua/vm.h"
#include "lua/vm_core.h"

namespace lua {

class FunctionPath {
 public:
  FunctionPath() = default;
  FunctionPath(Vm& vm, std::string_view dottedPath);
  ~FunctionPath();
  FunctionPath(FunctionPath&& other) noexcept;
  FunctionPath& operator=(FunctionPath&& other) noexcept;
  FunctionPath(const FunctionPath&) = delete;
  FunctionPath& operator=(const FunctionPath&) = delete;

  // False once the Vm it was made for is closed or rebuilt.
  bool IsValid() const { return m_core && m_core->IsCurrent(m_generation); }
  const std::string& path() const { return m_path; }

  // Call(...) returns a CallStatus (Missing also when inert); Call<R>(...) the first result
  // converted to R, empty when the function is missing, fails or its result does not convert.
  template <class R = void, class... Args>
  auto Call(const Args&... args) const {
    // The message handler goes first, so nothing has to move under the function; whatever is
    // left between them (the tables on the way) goes with it afterwards.
    const int handler = PushHandlerAndFunction(sizeof...(Args));  // [.. handler .. f], or 0
    lua_State* L = handler != 0 ? m_core->L : nullptr;
    if constexpr (std::is_void_v<R>) {
      if (L == nullptr) return CallStatus::Missing;
      (Push(L, args), ...);
      const bool ok = detail::ProtectedCallWithHandler(m_core.get(), L, static_cast<int>(sizeof...(Args)), 0, handler);
      lua_settop(L, handler - 1);  // [..]
      return ok ? CallStatus::Ok : CallStatus::Failed;
    } else {
      std::optional<R> result;
      if (L == nullptr) return result;
      (Push(L, args), ...);
      if (detail::ProtectedCallWithHandler(m_core.get(), L, static_cast<int>(sizeof...(Args)), 1, handler))
        result = Stack<R>::get(L, -1);  // [.. handler .. result]
      lua_settop(L, handler - 1);       // [..]
      return result;
    }
  }

  // A handle to the function the path holds now; a null handle when it holds none. While the
  // path holds the same function the same handle is handed out again.
  Function Get() const;

 private:
  // Pushes the message handler and the function at the path onto the main thread (with room for
  // `nargs`), maybe with values between them; returns the handler's index. 0 (nothing pushed)
  // when inert or when the path holds no function.
  int PushHandlerAndFunction(std::size_t nargs) const;
  void Release();

  std::shared_ptr<detail::VmCore> m_core;
  std::uint64_t m_generation = 0;
  std::vector<int> m_keys;  // registry references of the segment names, outermost first
  std::string m_path;
  mutable Function m_resolved;  // what Get() handed out last
};

}  // namespace lua
