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

#include <array>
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
  [[gnu::always_inline]] auto Call(const Args&... args) const {
    constexpr int nargs = static_cast<int>(sizeof...(Args));
    // The message handler goes first, so nothing has to move under the function.
    const int pushed = PushHandlerAndWalker(nargs);  // [.. handler walker], or see below
    const int handler = pushed < 0 ? -pushed : pushed;
    lua_State* L = handler != 0 ? m_core->L : nullptr;
    Outcome outcome = Outcome::Missing;
    if (pushed > 0) {
      (Push(L, args), ...);
      outcome = RunWalker(handler, nargs);  // [.. handler result] once called, else [.. handler]
    } else if (pushed < 0) {
      outcome = Outcome::Resolve;  // no walker: [.. handler]
    }
    if (outcome == Outcome::Resolve) {
      outcome = Outcome::Missing;
      if (PushResolved(handler, nargs)) {  // [.. handler f]
        (Push(L, args), ...);
        outcome =
            detail::ProtectedCallWithHandler(m_core.get(), L, nargs, 1, handler) ? Outcome::Called : Outcome::Failed;
      }
    }
    if constexpr (std::is_void_v<R>) {
      if (L != nullptr) lua_settop(L, handler - 1);  // [..]
      return outcome == Outcome::Called   ? CallStatus::Ok
             : outcome == Outcome::Failed ? CallStatus::Failed
                                          : CallStatus::Missing;
    } else {
      std::optional<R> result;
      if (outcome == Outcome::Called) result = Stack<R>::get(L, -1);  // [.. handler result]
      if (L != nullptr) lua_settop(L, handler - 1);                   // [..]
      return result;
    }
  }

  // A handle to the function the path holds now; a null handle when it holds none. While the
  // path holds the same function the same handle is handed out again.
  Function Get() const;

 private:
  enum class Outcome { Called, Missing, Failed, Resolve };

  // Pushes the message handler and the path's walker onto the main thread (with room for
  // `nargs` more) and returns the handler's index; minus that index when only the handler was
  // pushed (no walker could be made: the path is resolved from C); 0 (nothing pushed) when
  // inert. Inline for the usual call, whose walker is made.
  int PushHandlerAndWalker(int nargs) const {
    if (!IsValid()) return 0;
    lua_State* L = m_core->L;
    const int walker = m_walkers[WalkerSlot(nargs)];
    // The main thread may be anywhere: inside a C function, or resuming the coroutine whose C
    // function called here, with no free slot above its top. So the room is always checked.
    const int top = lua_gettop(L);
    if (walker <= 0 || !lua_checkstack(L, nargs + 6)) return PushHandlerAndNewWalker(nargs);
    detail::PushMessageHandler(m_core.get(), L);  // [.. handler]
    lua_rawgeti(L, LUA_REGISTRYINDEX, walker);    // [.. handler walker]
    return top + 1;
  }
  // The same when the walker is still to be made.
  int PushHandlerAndNewWalker(int nargs) const;
  // Calls the walker above `handler` with `nargs` arguments: it reads the path
  // with raw reads and calls the function it finds with the arguments (Called, its first result
  // on the stack), or tells that the path holds no function (Missing) or that raw reads do not
  // settle it (Resolve: an __index may answer). Failed when the function raised (logged).
  // A walker that calls no function says why in the core's pathSignal, which a call clears
  // before it starts and after it read it, so calls made inside the function leave it clear.
  Outcome RunWalker(int handler, int nargs) const {
    detail::VmCore* core = m_core.get();
    core->pathSignal = nullptr;
    if (!detail::ProtectedCallWithHandler(core, core->L, nargs, 1, handler)) return Outcome::Failed;
    return core->pathSignal == nullptr ? Outcome::Called : TakeSignal(handler);
  }
  // [.. handler nil] -> [.. handler] and the outcome the walker signalled.
  Outcome TakeSignal(int handler) const;
  // [.. handler ...] -> [.. handler f] and true, resolving the path as Vm::Call does; false
  // ([.. handler]) when it holds no function.
  bool PushResolved(int handler, int nargs) const;
  // A new walker for calls with `arity` arguments (-1: any); LUA_NOREF when none can be made.
  int MakeWalker(int arity) const;
  // Pushes the message handler and the function at the path onto the main thread (with room for
  // `nargs`), maybe with values between them; returns the handler's index. 0 (nothing pushed)
  // when inert or when the path holds no function.
  int PushHandlerAndFunction(std::size_t nargs) const;
  void DropWalkers() const;
  void Release();

  std::shared_ptr<detail::VmCore> m_core;
  std::uint64_t m_generation = 0;
  std::vector<int> m_keys;  // registry references of the segment names, outermost first
  // Registry references of the Lua functions that walk the path, one per count of arguments
  // (made on first use; kNoWalker when none could be made).
  static constexpr int kFixedArities = 4;
  static constexpr int kNoWalker = LUA_REFNIL;
  using Walkers = std::array<int, kFixedArities + 2>;
  static Walkers NoWalkers() {
    Walkers walkers;
    walkers.fill(LUA_NOREF);
    return walkers;
  }
  static constexpr std::size_t WalkerSlot(int nargs) {
    return static_cast<std::size_t>(nargs < kFixedArities + 1 ? nargs : kFixedArities + 1);
  }
  mutable Walkers m_walkers = NoWalkers();
  std::string m_path;
  mutable Function m_resolved;  // what Get() handed out last
};

}  // namespace lua
