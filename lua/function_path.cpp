#include "lua/function_path.h"

#include <algorithm>
#include <string>
#include <utility>

namespace lua {

namespace {

// Why a walker called no function: only their addresses matter.
char s_missingTag;
char s_resolveTag;
char s_staleTag;  // the main thread has other globals than the walker reads (setfenv(0, t))

// The walkers' way to tell why they called no function: signal(tag) leaves the tag in the core
// (the closure's upvalue) and returns nothing.
int SignalPath(lua_State* L) {
  auto* core = static_cast<detail::VmCore*>(lua_touserdata(L, lua_upvalueindex(1)));
  core->pathSignal = lua_touserdata(L, 1);
  return 0;
}

// Paths deeper than this are resolved from C on every call (a walker has one upvalue per name).
constexpr std::size_t kMaxWalkedNames = 40;

// The source of a walker factory for a path of `names` names and calls with `arity` arguments
// (-1: any number, through a vararg function, which the JIT compiler takes less well). Its text
// depends on the counts alone: the names and the globals reach it as upvalues. The walker first
// checks that the main thread still has those globals (getfenv(0) is one load in compiled
// code), reads each table raw, as FunctionPath::PushHandlerAndFunction does, and hands the call
// on as a tail call.
std::string WalkerSource(std::size_t names, int arity) {
  std::string parameters;
  if (arity < 0) parameters = ", ...";
  for (int i = 1; i <= arity; ++i) parameters += ", a" + std::to_string(i);
  if (!parameters.empty()) parameters.erase(0, 2);
  std::string source = "local rawget, type, getmetatable, getfenv, missing, resolve, stale, signal, globals";
  for (std::size_t i = 1; i <= names; ++i) source += ", k" + std::to_string(i);
  source += " = ...\nreturn function(" + parameters + ")\n  local t, v = globals\n";
  source += "  if getfenv(0) ~= t then return signal(stale) end\n";
  for (std::size_t i = 1; i <= names; ++i) {
    const std::string key = "k" + std::to_string(i);
    source += "  v = rawget(t, " + key + ")\n";
    source +=
        "  if v == nil then if getmetatable(t) ~= nil then return signal(resolve) end return signal(missing) end\n";
    if (i < names) {
      source += "  if type(v) ~= 'table' then return signal(resolve) end\n  t = v\n";
    } else {
      source += "  if type(v) ~= 'function' then return signal(missing) end\n  return v(" + parameters + ")\n";
    }
  }
  source += "end\n";
  return source;
}

}  // namespace

FunctionPath::FunctionPath(Vm& vm, std::string_view dottedPath) : m_path(dottedPath) {
  lua_State* L = vm.state();
  if (L == nullptr) return;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = dottedPath.find('.', start);
    const std::string_view segment =
        dottedPath.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    lua_pushlstring(L, segment.data(), segment.size());  // [.. name]
    m_keys.push_back(luaL_ref(L, LUA_REGISTRYINDEX));    // [..]
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  m_core = vm.core();
  m_generation = m_core->generation;
}

FunctionPath::~FunctionPath() { Release(); }

int FunctionPath::MakeWalker(int arity) const {
  lua_State* L = m_core->L;
  if (m_keys.size() > kMaxWalkedNames) return LUA_NOREF;
  const int top = lua_gettop(L);
  const std::string source = WalkerSource(m_keys.size(), arity);
  if (!lua_checkstack(L, static_cast<int>(m_keys.size()) + 12) ||
      luaL_loadbuffer(L, source.data(), source.size(), "=path") != 0) {  // [.. factory]
    lua_settop(L, top);
    return LUA_NOREF;
  }
  // The library functions as the state opened with them, whatever a script assigned since.
  lua_rawgeti(L, LUA_REGISTRYINDEX, detail::kPathBuiltinsSlot);  // [.. factory builtins]
  for (int i = 1; i <= 4; ++i) lua_rawgeti(L, top + 2, i);       // [.. factory builtins rawget .. getfenv]
  lua_remove(L, top + 2);                                        // [.. factory rawget type getmetatable getfenv]
  lua_pushlightuserdata(L, &s_missingTag);
  lua_pushlightuserdata(L, &s_resolveTag);
  lua_pushlightuserdata(L, &s_staleTag);
  lua_pushlightuserdata(L, m_core.get());
  lua_pushcclosure(L, &SignalPath, 1);
  lua_pushvalue(L, LUA_GLOBALSINDEX);                             // [.. factory rawget .. signal globals]
  for (int key : m_keys) lua_rawgeti(L, LUA_REGISTRYINDEX, key);  // [.. factory rawget .. globals k1 .. kn]
  int walker = LUA_NOREF;
  if (lua_pcall(L, static_cast<int>(m_keys.size()) + 9, 1, 0) == 0 && lua_type(L, -1) == LUA_TFUNCTION)
    walker = luaL_ref(L, LUA_REGISTRYINDEX);  // [..]
  lua_settop(L, top);
  return walker;
}

FunctionPath::FunctionPath(FunctionPath&& other) noexcept
    : m_core(std::move(other.m_core)),
      m_generation(other.m_generation),
      m_keys(std::move(other.m_keys)),
      m_walkers(std::exchange(other.m_walkers, NoWalkers())),
      m_path(std::move(other.m_path)),
      m_resolved(std::move(other.m_resolved)) {}

FunctionPath& FunctionPath::operator=(FunctionPath&& other) noexcept {
  if (this != &other) {
    Release();
    m_core = std::move(other.m_core);
    m_generation = other.m_generation;
    m_keys = std::move(other.m_keys);
    m_walkers = std::exchange(other.m_walkers, NoWalkers());
    m_path = std::move(other.m_path);
    m_resolved = std::move(other.m_resolved);
  }
  return *this;
}

void FunctionPath::Release() {
  // The names of a closed state went with it.
  if (IsValid()) {
    for (int key : m_keys) luaL_unref(m_core->L, LUA_REGISTRYINDEX, key);
    DropWalkers();
  }
  m_keys.clear();
  m_walkers = NoWalkers();
  m_core.reset();
  m_resolved.Reset();
}

void FunctionPath::DropWalkers() const {
  for (int walker : m_walkers)
    if (walker != LUA_NOREF && walker != kNoWalker) luaL_unref(m_core->L, LUA_REGISTRYINDEX, walker);
  m_walkers = NoWalkers();
}

int FunctionPath::PushHandlerAndNewWalker(int nargs) const {
  if (!IsValid()) return 0;
  lua_State* L = m_core->L;
  if (!lua_checkstack(L, nargs + 6)) return 0;
  detail::PushMessageHandler(m_core.get(), L);  // [.. handler]
  const int handler = lua_gettop(L);
  // One walker per count of arguments up to kFixedArities, one taking any number above.
  int& walker = m_walkers[WalkerSlot(nargs)];
  if (walker == LUA_NOREF) {
    walker = MakeWalker(nargs <= kFixedArities ? nargs : -1);
    if (walker == LUA_NOREF) walker = kNoWalker;
  }
  if (walker == kNoWalker) return -handler;   // resolved from C
  lua_rawgeti(L, LUA_REGISTRYINDEX, walker);  // [.. handler walker]
  return handler;
}

FunctionPath::Outcome FunctionPath::TakeSignal(int handler) const {
  const void* signal = std::exchange(m_core->pathSignal, nullptr);
  lua_settop(m_core->L, handler);
  if (signal == &s_missingTag) return Outcome::Missing;
  // The walkers read the globals they were made with; after a script gave the main thread
  // other ones (setfenv(0, t)) this call resolves from C and the next makes new walkers.
  if (signal == &s_staleTag) DropWalkers();
  return Outcome::Resolve;
}

bool FunctionPath::PushResolved(int handler, int nargs) const {
  lua_settop(m_core->L, handler);
  return m_core->vm->PushFunctionAt(m_path, static_cast<std::size_t>(nargs)) != nullptr;
}

int FunctionPath::PushHandlerAndFunction(std::size_t nargs) const {
  if (!IsValid()) return 0;
  lua_State* L = m_core->L;
  if (!lua_checkstack(L, static_cast<int>(nargs + m_keys.size()) + 4)) return 0;
  detail::PushMessageHandler(m_core.get(), L);  // [.. handler]
  const int handler = lua_gettop(L);
  // Raw reads while they settle it, as Vm::Call does: found names, and misses in tables without
  // a metatable. Anything an __index could answer goes to the Vm's resolver. Each table read
  // stays on the stack: [.. handler t1 t2 .. value].
  int current = LUA_GLOBALSINDEX;
  const std::size_t last = m_keys.size() - 1;
  for (std::size_t i = 0;; ++i) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_keys[i]);  // [.. name]
    lua_rawget(L, current);                        // [.. value]
    const int type = lua_type(L, -1);
    if (type == LUA_TNIL) {
      if (lua_getmetatable(L, current)) break;  // [.. nil mt]: an __index may answer
      lua_settop(L, handler - 1);               // missing
      return 0;
    }
    if (i == last) {
      if (type == LUA_TFUNCTION) return handler;  // [.. handler .. f]
      lua_settop(L, handler - 1);
      return 0;
    }
    if (type != LUA_TTABLE) break;  // a userdata or string may answer through __index
    current = lua_gettop(L);
  }
  lua_settop(L, handler);  // [.. handler]
  if (m_core->vm->PushFunctionAt(m_path, nargs) == nullptr) {
    lua_settop(L, handler - 1);
    return 0;
  }
  return handler;  // [.. handler f]
}

Function FunctionPath::Get() const {
  const int handler = PushHandlerAndFunction(0);  // [.. handler .. f]
  if (handler == 0) {
    m_resolved.Reset();
    return {};
  }
  lua_State* L = m_core->L;
  bool same = false;
  if (m_resolved.IsValid() && m_resolved.reference()->Push() != nullptr) {  // [.. f kept]
    same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 1);  // [.. f]
  }
  if (!same) m_resolved = Function(detail::Reference::Create(L, -1));
  lua_settop(L, handler - 1);  // [..]
  return m_resolved;
}

}  // namespace lua
