#include "lua/vm.h"

#include <cstring>
#include <exception>
#include <iterator>

#include "engine/core/log.h"
#include "lua/bytes.h"
#include "lua/class_registry.h"
#include "lua/error.h"
#include "lua/userdata.h"
#include "lua/waits.h"

namespace lua {
namespace {

// Resolves "A.B.c" from the globals with ordinary indexing (metamethods included, so functions
// inherited through a script's class metatables are found). [path] -> [value|nil]. Run as a
// protected call: an __index may raise.
int ResolvePath(lua_State* L) {
  size_t length = 0;
  const char* path = lua_tolstring(L, 1, &length);
  const char* end = path + length;
  lua_pushvalue(L, LUA_GLOBALSINDEX);  // [path current]
  const char* start = path;
  while (true) {
    const int type = lua_type(L, -1);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA) {
      lua_pushnil(L);
      return 1;
    }
    const char* dot = static_cast<const char*>(std::memchr(start, '.', static_cast<size_t>(end - start)));
    if (dot == nullptr) dot = end;
    lua_pushlstring(L, start, static_cast<size_t>(dot - start));  // [path current key]
    lua_gettable(L, -2);                                          // [path current next]
    lua_remove(L, -2);                                            // [path next]
    if (dot == end) return 1;
    start = dot + 1;
  }
}

// IsNil(v): nil, or an engine object that has been destroyed.
int IsNil(lua_State* L) {
  bool isNil = lua_isnoneornil(L, 1);
  if (!isNil) {
    if (detail::Holder* holder = detail::ToHolder(L, 1))
      isNil = holder->IsObject() && holder->EngineObject() == nullptr;
  }
  lua_pushboolean(L, isNil);
  return 1;
}

// pairs() that honours __pairs, as later Lua versions do.
constexpr const char* kHelpers = R"lua(
local rawpairs, getmetatable, rawget, type = pairs, getmetatable, rawget, type
pairs = function(t)
  local mt = getmetatable(t)
  if type(mt) == "table" then
    local handler = rawget(mt, "__pairs")
    if handler then return handler(t) end
  end
  return rawpairs(t)
end
)lua";

std::string ModuleFileName(const std::string& module) {
  std::string file = module;
  for (char& c : file) {
    if (c == '.') c = '/';
  }
  return file;
}

bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

Vm::Vm() : m_core(std::make_shared<detail::VmCore>()), m_waits(std::make_unique<detail::WaitScheduler>()) {
  m_core->vm = this;
}

Vm::~Vm() {
  if (m_core->callDepth > 0) {
    // A programming error; freeing the state (or the class data its closures point to) under the
    // running call would crash, so both are leaked and the handles turn inert.
    engine::Log::Error("lua::Vm destroyed from inside a call into Lua; its state is leaked instead of freed");
    m_core->L = nullptr;
    m_core->generation = detail::NextGeneration();
    m_core->classes = nullptr;
    m_core->waits = nullptr;
    static_cast<void>(m_classes.release());
    static_cast<void>(m_waits.release());
  }
  Close();
  m_core->vm = nullptr;
}

namespace {

// Every kept function, walker and object handle is read back by its reference number, often per
// call. Numbers that live in the registry's hash part cost a hash lookup each; these fill its
// array part first and hand themselves out again as free references (1 first), so the first
// kReservedReferences references are plain array reads.
constexpr int kReservedReferences = 4096;

void ReserveReferences(lua_State* L) {
  for (int ref = 1; ref <= kReservedReferences; ++ref) {
    lua_pushboolean(L, 1);
    lua_rawseti(L, LUA_REGISTRYINDEX, ref);
  }
  for (int ref = kReservedReferences; ref >= 1; --ref) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

}  // namespace

bool Vm::Open() {
  if (IsOpen()) Close();
  if (IsOpen()) return false;  // Close refused
  lua_State* L = luaL_newstate();
  if (L == nullptr) {
    engine::Log::Error("lua::Vm::Open: cannot create a Lua state (out of memory)");
    return false;
  }
  m_core->L = L;
  m_core->generation = detail::NextGeneration();
  m_core->callDepth = 0;
  lua_pushlightuserdata(L, m_core.get());
  lua_rawseti(L, LUA_REGISTRYINDEX, detail::kCoreSlot);
  ReserveReferences(L);

  luaL_openlibs(L);
  // Kept before any script runs: the walkers of function paths use them (function_path.h).
  const char* const builtins[] = {"rawget", "type", "getmetatable", "getfenv"};
  lua_createtable(L, std::size(builtins), 0);  // [builtins]
  for (int i = 0; i < static_cast<int>(std::size(builtins)); ++i) {
    lua_getfield(L, LUA_GLOBALSINDEX, builtins[i]);
    lua_rawseti(L, -2, i + 1);
  }
  lua_rawseti(L, LUA_REGISTRYINDEX, detail::kPathBuiltinsSlot);  // []
  lua_pushcfunction(L, &detail::TracebackHandler);
  m_core->tracebackRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, &ResolvePath);
  m_core->resolvePathRef = luaL_ref(L, LUA_REGISTRYINDEX);

  m_classes = std::make_unique<detail::ClassRegistry>(L);
  m_core->classes = m_classes.get();
  m_core->waits = m_waits.get();
  detail::WaitScheduler::Install(L);
  detail::OpenBytes(L);
  InstallSearcher();
  InstallHelpers();
  lua_settop(L, 0);
  return true;
}

void Vm::Close() {
  lua_State* L = m_core->L;
  if (L == nullptr) return;
  if (m_core->callDepth > 0) {
    engine::Log::Error(
        "lua::Vm::Close: called from inside a call into Lua; close the VM after that call has returned "
        "(queue it on the main-thread dispatcher)");
    return;
  }
  // Wait routines end while the state is still there, so they release their coroutines.
  m_waits->StopAll();
  // Handles turn inert before the state goes: destructors that run inside lua_close (of C++
  // values Lua owned) must not touch it.
  m_core->L = nullptr;
  m_core->generation = detail::NextGeneration();
  lua_close(L);
  m_core->classes = nullptr;
  m_core->waits = nullptr;
  m_core->tracebackRef = LUA_NOREF;
  m_core->resolvePathRef = LUA_NOREF;
  m_classes.reset();
}

bool Vm::OpenLibrary(lua_CFunction open) {
  lua_State* L = m_core->L;
  if (L == nullptr) return false;
  const int top = lua_gettop(L);
  lua_pushcfunction(L, open);
  const bool ok = detail::ProtectedCall(L, 0, 0);
  lua_settop(L, top);
  return ok;
}

bool Vm::OpenLibraryLoaded(const char* name, lua_CFunction open) {
  lua_State* L = m_core->L;
  if (L == nullptr) return false;
  const int top = lua_gettop(L);
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");  // [.. loaded]
  lua_pushcfunction(L, open);
  if (!detail::ProtectedCall(L, 0, 1)) {  // [.. loaded module]
    lua_settop(L, top);
    return false;
  }
  lua_setfield(L, -2, name);  // [.. loaded]
  lua_settop(L, top);
  return true;
}

void Vm::Preload(const char* name, lua_CFunction open) {
  lua_State* L = m_core->L;
  if (L == nullptr) return;
  lua_getfield(L, LUA_GLOBALSINDEX, "package");  // [package]
  lua_getfield(L, -1, "preload");                // [package preload]
  lua_pushcfunction(L, open);
  lua_setfield(L, -2, name);
  lua_pop(L, 2);
}

bool Vm::LoadChunk(std::string_view code, const std::string& chunkName) {
  lua_State* L = m_core->L;
  if (luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str()) != 0) {  // [.. f|message]
    const char* message = lua_tostring(L, -1);
    const std::string text = message != nullptr ? message : "lua: cannot load " + chunkName;
    detail::NoteError(text);
    engine::Log::Error(text);
    lua_pop(L, 1);
    return false;
  }
  return true;
}

bool Vm::DoString(std::string_view code, const std::string& chunkName) {
  lua_State* L = m_core->L;
  if (L == nullptr) return false;
  if (!LoadChunk(code, chunkName)) return false;  // [.. f]
  return detail::ProtectedCall(L, 0, 0);
}

bool Vm::DoFile(const std::string& fileName) {
  lua_State* L = m_core->L;
  if (L == nullptr) return false;
  if (!m_loader) {
    const std::string text = "lua::Vm::DoFile(" + fileName + "): no loader; give the VM one with SetLoader";
    detail::NoteError(text);
    engine::Log::Error(text);
    return false;
  }
  std::optional<std::string> code;
  try {
    code = m_loader(fileName);
  } catch (const std::exception& e) {
    const std::string text = "lua::Vm::DoFile(" + fileName + "): the loader failed: " + e.what();
    detail::NoteError(text);
    engine::Log::Error(text);
    return false;
  }
  if (!code) {
    detail::NoteError("lua: cannot open " + fileName);
    engine::Log::Error("lua: cannot open " + fileName);
    return false;
  }
  if (!LoadChunk(*code, "@" + fileName)) return false;
  return detail::ProtectedCall(L, 0, 0);
}

std::optional<Value> Vm::Require(const std::string& moduleName) {
  lua_State* L = m_core->L;
  if (L == nullptr) return std::nullopt;
  const int top = lua_gettop(L);
  lua_getfield(L, LUA_GLOBALSINDEX, "require");  // [.. require]
  lua_pushlstring(L, moduleName.data(), moduleName.size());
  if (!detail::ProtectedCall(L, 1, 1)) return std::nullopt;  // [.. module]
  std::optional<Value> value = Stack<Value>::get(L, -1);
  lua_settop(L, top);
  return value;
}

bool Vm::PushPath(std::string_view dottedPath) {
  lua_State* L = m_core->L;
  // Raw reads as long as they settle it: found keys, and misses in tables without a metatable.
  // Anything an __index could answer goes to the protected resolver.
  const int top = lua_gettop(L);
  lua_pushvalue(L, LUA_GLOBALSINDEX);  // [.. current]
  std::size_t start = 0;
  bool settled = false;
  while (true) {
    const std::size_t dot = dottedPath.find('.', start);
    const std::string_view segment =
        dottedPath.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    lua_pushlstring(L, segment.data(), segment.size());
    lua_rawget(L, -2);  // [.. current next]
    if (lua_isnil(L, -1) && lua_getmetatable(L, -2)) break;
    lua_remove(L, -2);  // [.. next]
    if (dot == std::string_view::npos || lua_isnil(L, -1)) {
      settled = true;  // the value, or nil for a path that ends early
      break;
    }
    if (lua_type(L, -1) != LUA_TTABLE) break;  // a userdata or string may answer through __index
    start = dot + 1;
  }
  if (settled) return true;  // [.. value]
  lua_settop(L, top);
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_core->resolvePathRef);  // [.. resolve]
  lua_pushlstring(L, dottedPath.data(), dottedPath.size());   // [.. resolve path]
  return detail::ProtectedCall(m_core.get(), L, 1, 1);        // [.. value]
}

lua_State* Vm::PushFunctionAt(std::string_view dottedPath, std::size_t nargs) {
  lua_State* L = m_core->L;
  if (L == nullptr || !lua_checkstack(L, static_cast<int>(nargs) + 6)) return nullptr;
  if (!PushPath(dottedPath)) return nullptr;
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    lua_pop(L, 1);
    return nullptr;
  }
  return L;
}

int Vm::PushHandlerAndFunctionAt(std::string_view dottedPath, std::size_t nargs) {
  lua_State* L = m_core->L;
  if (L == nullptr || !lua_checkstack(L, 1)) return 0;
  detail::PushMessageHandler(m_core.get(), L);  // [.. handler]
  const int handler = lua_gettop(L);
  if (PushFunctionAt(dottedPath, nargs) == nullptr) {  // [.. handler f]
    lua_settop(L, handler - 1);
    return 0;
  }
  return handler;
}

Function Vm::GetFunction(std::string_view dottedPath, bool logMiss) {
  lua_State* L = m_core->L;
  Function function;
  if (L != nullptr && PushPath(dottedPath)) {  // [.. value]
    if (lua_type(L, -1) == LUA_TFUNCTION) function = Function(detail::Reference::Create(L, -1));
    lua_pop(L, 1);
  }
  if (!function.IsValid() && logMiss) engine::Log::Warning("Lua function " + std::string(dottedPath) + " not found");
  return function;
}

Table Vm::GetTable(std::string_view dottedPath) {
  lua_State* L = m_core->L;
  Table table;
  if (L != nullptr && PushPath(dottedPath)) {  // [.. value]
    if (lua_type(L, -1) == LUA_TTABLE) table = Table(detail::Reference::Create(L, -1));
    lua_pop(L, 1);
  }
  return table;
}

void Vm::Collect() {
  if (m_core->L != nullptr) lua_gc(m_core->L, LUA_GCCOLLECT, 0);
}

void Vm::SetWaitHost(engine::Component* host) { m_waits->SetHost(host); }

void Vm::InstallSearcher() {
  lua_State* L = m_core->L;
  lua_getfield(L, LUA_GLOBALSINDEX, "package");  // [package]
  lua_getfield(L, -1, "loaders");                // [package loaders]
  const int count = static_cast<int>(lua_objlen(L, -1));
  for (int i = count; i >= 1; --i) {
    lua_rawgeti(L, -1, i);
    lua_rawseti(L, -2, i + 1);
  }
  lua_pushlightuserdata(L, this);
  lua_pushcclosure(L, &Vm::Searcher, 1);
  lua_rawseti(L, -2, 1);
  lua_pop(L, 2);  // []
}

void Vm::InstallHelpers() {
  lua_State* L = m_core->L;
  lua_pushcfunction(L, &IsNil);
  lua_setfield(L, LUA_GLOBALSINDEX, "IsNil");
  DoString(kHelpers, "=zvlua");
  // Every C module is linked in and opened by name; require must not load native code from
  // the working directory or the system's Lua folders (built for another Lua, too).
  lua_getfield(L, LUA_GLOBALSINDEX, "package");  // [package]
  lua_pushliteral(L, "");
  lua_setfield(L, -2, "cpath");
  lua_pop(L, 1);  // []
}

int Vm::Searcher(lua_State* L) {
  // Nothing here needs destroying: Lua may raise out of this frame.
  Vm* vm = static_cast<Vm*>(lua_touserdata(L, lua_upvalueindex(1)));
  detail::CallError error;
  const int results = vm->Search(L, error);
  return results >= 0 ? results : detail::RaiseCallError(L, error);
}

int Vm::Search(lua_State* L, detail::CallError& error) {
  // [name] -> [loader function] or [message why not]
  const std::string name = luaL_optstring(L, 1, "");
  const std::string file = ModuleFileName(name);
  if (!m_loader) {
    lua_pushstring(L, ("\n\tno script loader for '" + file + "'").c_str());
    return 1;
  }
  std::optional<std::string> code;
  try {
    code = m_loader(file);
  } catch (const std::exception& e) {
    return detail::MessageError(L, error, "error loading module '" + name + "': the script loader failed: " + e.what());
  }
  if (!code) {
    lua_pushstring(L, ("\n\tno file '" + file + "' in the script loader").c_str());
    return 1;
  }
  const std::string chunkName = "@" + file + (EndsWith(file, ".lua") ? "" : ".lua");
  if (luaL_loadbuffer(L, code->data(), code->size(), chunkName.c_str()) != 0) {  // [name message]
    const std::string message = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return detail::MessageError(L, error, "error loading module '" + name + "' from the script loader:\n\t" + message);
  }
  return 1;  // [name chunk]
}

}  // namespace lua
