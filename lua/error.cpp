/*
 * Turns failures between C++ and Lua into engine log entries or raised Lua errors. Going into Lua,
 * a protected call puts a message handler below the function; the handler appends a traceback, and
 * a failure then runs through ReportFailedCall and ReportError to the log, the shared count and
 * the last text. Coming out of C++, ArgumentTypeError and MessageError push a text and fill a
 * CallError; RaiseCallError needs that text still on top of the stack.
 */
#include "lua/error.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>

#include "engine/core/log.h"
#include "lua/userdata.h"
#include "lua/vm_core.h"

namespace lua {
namespace {

#ifdef NDEBUG
std::atomic<bool> g_detailedErrors{false};
#else
std::atomic<bool> g_detailedErrors{true};
#endif

constexpr std::string_view kTracebackMarker = "\nstack traceback:";

std::atomic<std::uint64_t> g_errorCount{0};
std::mutex g_lastErrorLock;
std::string g_lastError;

}  // namespace

std::uint64_t UncaughtErrorCount() { return g_errorCount; }

std::string LastErrorText() {
  std::lock_guard guard(g_lastErrorLock);
  return g_lastError;
}

void SetDetailedErrors(bool detailed) { g_detailedErrors = detailed; }
bool DetailedErrors() { return g_detailedErrors; }

namespace detail {

void NoteError(const std::string& text) {
  {
    std::lock_guard guard(g_lastErrorLock);
    // Without a marker, find gives npos and substr keeps the whole text.
    g_lastError = text.substr(0, text.find(kTracebackMarker));
  }
  // Counted after the text is stored, so whoever sees the new count reads this text or a later
  // one.
  ++g_errorCount;
}

int RaiseCallError(lua_State* L, const CallError& error) {
  if (error.kind != CallErrorKind::Argument) return lua_error(L);
  // luaL_argerror's logic; the extra message stays on the stack until luaL_error has copied it.
  const char* extra = lua_tostring(L, -1);
  int argument = error.argument;
  lua_Debug ar;
  if (!lua_getstack(L, 0, &ar)) return luaL_error(L, "bad argument #%d (%s)", argument, extra);
  lua_getinfo(L, "n", &ar);
  const char* name = ar.name != nullptr ? ar.name : (error.name != nullptr ? error.name : "?");
  // For obj:Move(x), self is stack index 1, so a bad x at index 2 is reported as #1, and index 1
  // itself as a bad self.
  if (ar.namewhat != nullptr && std::strcmp(ar.namewhat, "method") == 0) {
    --argument;
    if (argument == 0) return luaL_error(L, "calling '%s' on bad self (%s)", name, extra);
  }
  return luaL_error(L, "bad argument #%d to '%s' (%s)", argument, name, extra);
}

int ArgumentTypeError(lua_State* L, CallError& error, int idx, const std::string& expected) {
  // Taken before the push below, which would shift a negative idx and could fill the slot of an
  // absent argument.
  const std::string got = lua_type(L, idx) == LUA_TNONE ? "no value" : TypeNameForMessage(L, idx);
  lua_pushstring(L, (expected + " expected, got " + got).c_str());  // [.. extramsg]
  error.kind = CallErrorKind::Argument;
  error.argument = idx;
  return -1;
}

int MessageError(lua_State* L, CallError& error, const std::string& message, int level) {
  luaL_where(L, level);  // [.. where]
  lua_pushlstring(L, message.data(), message.size());
  lua_concat(L, 2);  // [.. where..message]
  error.kind = CallErrorKind::Message;
  error.argument = 0;
  return -1;
}

int TracebackHandler(lua_State* L) {
  // [err] -> [err text .. traceback]. Error values that are not strings still get a text, so
  // the log never shows a bare "nil".
  if (lua_type(L, 1) != LUA_TSTRING) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
      lua_replace(L, 1);
    } else {
      // Also drops a __tostring result that is no string.
      lua_settop(L, 1);
      lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
      lua_replace(L, 1);
    }
  }
  luaL_traceback(L, L, lua_tostring(L, 1), 1);  // [err tb]
  return 1;
}

bool ProtectedCall(lua_State* L, int nargs, int nresults) { return ProtectedCall(VmCore::From(L), L, nargs, nresults); }

void ReportFailedCall(lua_State* L, int keep) {
  std::string text;
  if (const char* s = lua_tostring(L, -1)) {
    // Copied before the settop, since Lua may free the string once it leaves the stack.
    text = s;
  } else {
    text = "(error without a message)";
  }
  lua_settop(L, keep);  // [..]
  ReportError(text);
}

bool ProtectedCall(VmCore* core, lua_State* L, int nargs, int nresults) {
  // [.. f args] -> [.. handler f args]
  const int functionIndex = lua_gettop(L) - nargs;
  PushMessageHandler(core, L);
  // With 5 values and 2 arguments the function is at 3; the handler takes slot 3 and the function
  // moves to 4.
  lua_insert(L, functionIndex);
  if (!ProtectedCallWithHandler(core, L, nargs, nresults, functionIndex)) {  // [.. handler]
    lua_settop(L, functionIndex - 1);                                        // [..]
    return false;
  }
  lua_remove(L, functionIndex);  // [.. results]
  return true;
}

void ReportError(const std::string& textWithTraceback) {
  const auto at = textWithTraceback.find(kTracebackMarker);
  // The +1 skips the marker's newline, so the stack text starts at "stack traceback:".
  std::string stack = at == std::string::npos ? std::string() : textWithTraceback.substr(at + 1);
  NoteError(textWithTraceback);
  engine::Log::Write(engine::LogType::Error, textWithTraceback, std::move(stack));
}

std::string TypeNameForMessage(lua_State* L, int idx) {
  if (Holder* holder = ToHolder(L, idx)) {
    if (holder->IsObject() && holder->EngineObject() == nullptr) return "destroyed " + holder->cls()->qualifiedName;
    return holder->cls()->qualifiedName;
  }
  return luaL_typename(L, idx);
}

}  // namespace detail
}  // namespace lua
