#pragma once
// lua::Vm: one Lua virtual machine (LuaJIT, Lua 5.1 API). Main thread only.
//
//   lua::Vm vm;
//   vm.Open();                                   // standard libraries and the glue
//   lua::OpenNativeModules(vm);                  // pb, sproto.core, lpeg, bit, socket.core, cjson
//   vm.SetLoader([](const std::string& name) -> std::optional<std::string> { ... });
//   vm.DoFile("Main.lua");
//   vm.Call("Main");                             // CallStatus::Ok / Missing / Failed
//   lua::Function f = vm.GetFunction("Game.OnApplicationPause", false);
//   vm.Close();                                  // every handle of this VM turns inert
//
// Every call into Lua is a protected call with a traceback message handler; a Lua error is
// logged once (engine log, error level, with the traceback) and the call returns an error
// result. The generation changes on every Open and Close, so handles can tell a closed or
// rebuilt VM from the one they came from.
//
// Open installs, besides the standard libraries:
//   - a searcher at the front of package.loaders that asks the loader (SetLoader) for
//     require'd modules, with dots turned into "/" ("Game.View.Login" -> "Game/View/Login")
//   - pairs() honouring a __pairs metamethod (the List and Map userdata use it)
//   - IsNil(v): true for nil and for a destroyed engine object (a userdata never equals nil)
//   - an empty package.cpath: C modules are linked in, never loaded from files
//   - the Bytes table (bytes.h) and the coroutine waits (waits.h)

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <lua.hpp>

#include "lua/error.h"
#include "lua/function.h"
#include "lua/stack.h"
#include "lua/table.h"
#include "lua/value.h"
#include "lua/vm_core.h"

namespace engine {
class Component;
}

namespace lua {

namespace detail {
class ClassRegistry;
class WaitScheduler;
}  // namespace detail

enum class CallStatus { Ok, Missing, Failed };

class Vm {
 public:
  // Returns the text of a module or file by the name it was asked for, or nothing when there
  // is none. Used by require, DoFile and Require.
  using Loader = std::function<std::optional<std::string>(const std::string& moduleOrFile)>;

  Vm();
  ~Vm();
  Vm(const Vm&) = delete;
  Vm& operator=(const Vm&) = delete;

  // A new state with the standard libraries and the glue (an open state is closed first).
  bool Open();
  // Closes the state; handles turn inert. Refused (logged) while a call into Lua is running.
  void Close();
  void Dispose() { Close(); }
  bool IsOpen() const { return m_core->L != nullptr; }
  // True while a protected call or a resume into this state is running.
  bool InCall() const { return m_core->callDepth > 0; }
  lua_State* state() const { return m_core->L; }
  std::uint64_t Generation() const { return m_core->generation; }

  // Runs a C module's open function on the stack; what it registers stays, its result is
  // dropped.
  bool OpenLibrary(lua_CFunction open);
  // Runs the open function and stores the module table it leaves in the registry's "_LOADED"
  // under `name`, so require(name) returns it without searching.
  bool OpenLibraryLoaded(const char* name, lua_CFunction open);
  // Also lets require(name) run `open` (package.preload).
  void Preload(const char* name, lua_CFunction open);

  void SetLoader(Loader loader) { m_loader = std::move(loader); }

  bool DoString(std::string_view code, const std::string& chunkName = "=(string)");
  // Runs a script the loader finds; false (logged) when it finds none or the script fails.
  bool DoFile(const std::string& fileName);
  // require(moduleName); its result, or nothing on an error (logged).
  std::optional<Value> Require(const std::string& moduleName);

  // The function at a dotted path from the globals ("Game.OnApplicationPause"); a null handle
  // when there is none (a warning is logged when `logMiss`).
  Function GetFunction(std::string_view dottedPath, bool logMiss = true);
  Table GetTable(std::string_view dottedPath);

  // Calls the function at a dotted path without making a handle. Call(...) returns a
  // CallStatus; Call<R>(...) the first result converted to R, empty when the function is
  // missing, fails or its result does not convert.
  template <class R = void, class... Args>
  auto Call(std::string_view dottedPath, const Args&... args) {
    const int handler = PushHandlerAndFunctionAt(dottedPath, sizeof...(Args));  // [.. handler f], or 0
    if constexpr (std::is_void_v<R>) {
      if (handler == 0) return CallStatus::Missing;
      return detail::CallAboveHandler<void>(m_core.get(), handler, args...) ? CallStatus::Ok : CallStatus::Failed;
    } else {
      return detail::CallAboveHandler<R>(m_core.get(), handler, args...);
    }
  }

  template <class T>
  void SetGlobal(std::string_view name, const T& value) {
    lua_State* L = m_core->L;
    if (L == nullptr) return;
    lua_pushlstring(L, name.data(), name.size());
    Push(L, value);
    lua_rawset(L, LUA_GLOBALSINDEX);
  }
  template <class T>
  std::optional<T> GetGlobal(std::string_view name) {
    lua_State* L = m_core->L;
    if (L == nullptr) return std::nullopt;
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);  // [.. value]
    std::optional<T> value = Stack<T>::get(L, -1);
    lua_pop(L, 1);
    return value;
  }

  // A full garbage collection.
  void Collect();
  int GetTop() const { return m_core->L != nullptr ? lua_gettop(m_core->L) : 0; }
  void SetTop(int top) {
    if (m_core->L != nullptr) lua_settop(m_core->L, top);
  }

  // The component whose frame routines resume waiting coroutines (waits.h).
  void SetWaitHost(engine::Component* host);

  const std::shared_ptr<detail::VmCore>& core() const { return m_core; }

 private:
  friend class FunctionPath;  // falls back on the resolver below

  // Pushes the function at `dottedPath` onto the main thread; null (nothing pushed) when the VM
  // is closed or the path holds no function.
  lua_State* PushFunctionAt(std::string_view dottedPath, std::size_t nargs);
  // Pushes the message handler, then the function at `dottedPath`; returns the handler's index,
  // 0 (nothing pushed) when the VM is closed or the path holds no function.
  int PushHandlerAndFunctionAt(std::string_view dottedPath, std::size_t nargs);
  // Pushes the value at `dottedPath` (nil when missing); false (nothing pushed) when resolving
  // it raised an error.
  bool PushPath(std::string_view dottedPath);
  bool LoadChunk(std::string_view code, const std::string& chunkName);
  void InstallSearcher();
  void InstallHelpers();
  static int Searcher(lua_State* L);
  int Search(lua_State* L, detail::CallError& error);

  std::shared_ptr<detail::VmCore> m_core;
  std::unique_ptr<detail::ClassRegistry> m_classes;
  std::unique_ptr<detail::WaitScheduler> m_waits;
  Loader m_loader;
};

}  // namespace lua
