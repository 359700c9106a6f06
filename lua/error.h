#pragma once
// Errors between C++ and Lua.
//
// Into Lua: every call is a protected call with a traceback message handler. A Lua error is
// logged once on the engine log at the error level (message: the error text followed by the
// Lua traceback; stack trace: the traceback) and the caller gets an error result.
//
// Out of C++: bound functions never raise while C++ objects with destructors are alive. The
// glue runs the C++ part in a function that returns a CallError and leaves the text of the error
// on the Lua stack; the lua_CFunction around it, which holds nothing that needs destroying,
// raises afterwards with RaiseCallError.

#include <cstdint>
#include <string>

#include <lua.hpp>

#include "lua/vm_core.h"

namespace lua {

// Whether "invalid arguments to method: ..." lists the signatures tried and the Lua types
// received. On by default in builds without NDEBUG; production builds may turn it on.
void SetDetailedErrors(bool detailed);
bool DetailedErrors();

// Lua errors logged so far by any VM: errors that ended a protected call (uncaught by the
// script), chunks that did not compile and script files that could not be read. The text is the
// last one's, without its traceback.
std::uint64_t UncaughtErrorCount();
std::string LastErrorText();

namespace detail {

// Counts a logged Lua error and keeps its text (the part before the traceback).
void NoteError(const std::string& text);

enum class CallErrorKind { None, Argument, Message };

// Plain data on purpose: it crosses the point where Lua raises.
struct CallError {
  CallErrorKind kind = CallErrorKind::None;
  int argument = 0;            // Argument: the 1-based stack index of the bad argument
  const char* name = nullptr;  // Argument: the function's name when Lua's debug info has none
};

// Argument: the top of the stack holds the extra message ("number expected, got string") and
// the error is raised with Lua's own wording "bad argument #%d to '%s' (%s)" (as luaL_argerror
// does, with the bound name where Lua knows none, as in a tail call).
// Message: the top of the stack holds the whole message, raised as it is.
// Never returns.
int RaiseCallError(lua_State* L, const CallError& error);

// Sets `error` and pushes "<expected> expected, got <type of idx>" (the Lua wording).
int ArgumentTypeError(lua_State* L, CallError& error, int idx, const std::string& expected);
// Sets `error` and pushes `message`, prefixed with the position of the Lua code at `level`.
int MessageError(lua_State* L, CallError& error, const std::string& message, int level = 1);

// The message handler: turns the error value into its text followed by "\nstack traceback:".
int TracebackHandler(lua_State* L);

// Calls the function below `nargs` arguments at the top of the stack. On success its `nresults`
// results replace it and true is returned; on an error nothing is left of it, the error is
// logged once, and false is returned.
bool ProtectedCall(lua_State* L, int nargs, int nresults);
// The same for a caller that knows the VM's core already (null for a state no Vm made).
bool ProtectedCall(VmCore* core, lua_State* L, int nargs, int nresults);

// For callers that push the message handler first and so need not move it under the function:
// PushMessageHandler pushes it ([..] -> [.. handler]); ProtectedCallWithHandler calls the
// function below `nargs` arguments with the handler at `handler` (below the function): on
// success [.. f args] -> [.. results] and true; on an error [..] (the error logged) and false.
// The handler stays where it is. Inline: they are on the path of every call into Lua by name.
inline void PushMessageHandler(VmCore* core, lua_State* L) {
  if (core != nullptr && core->tracebackRef != LUA_NOREF) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, core->tracebackRef);
  } else {
    lua_pushcfunction(L, &TracebackHandler);
  }
}
// After a failed lua_pcall: [.. text] -> `keep` values left, the error logged.
void ReportFailedCall(lua_State* L, int keep);
inline bool ProtectedCallWithHandler(VmCore* core, lua_State* L, int nargs, int nresults, int handler) {
  if (core != nullptr) ++core->callDepth;
  const int status = lua_pcall(L, nargs, nresults, handler);
  if (core != nullptr) --core->callDepth;
  if (status != 0) {
    // The error text took the function's place: [.. text].
    ReportFailedCall(L, lua_gettop(L) - 1);  // [..]
    return false;
  }
  return true;
}

// Logs a Lua error whose text carries a traceback (what TracebackHandler produced).
void ReportError(const std::string& textWithTraceback);

// luaL_typename, with the registered class name for class userdata.
std::string TypeNameForMessage(lua_State* L, int idx);

}  // namespace detail
}  // namespace lua
