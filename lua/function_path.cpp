#include "lua/function_path.h"

#include <utility>

namespace lua {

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

FunctionPath::FunctionPath(FunctionPath&& other) noexcept
    : m_core(std::move(other.m_core)),
      m_generation(other.m_generation),
      m_keys(std::move(other.m_keys)),
      m_path(std::move(other.m_path)),
      m_resolved(std::move(other.m_resolved)) {}

FunctionPath& FunctionPath::operator=(FunctionPath&& other) noexcept {
  if (this != &other) {
    Release();
    m_core = std::move(other.m_core);
    m_generation = other.m_generation;
    m_keys = std::move(other.m_keys);
    m_path = std::move(other.m_path);
    m_resolved = std::move(other.m_resolved);
  }
  return *this;
}

void FunctionPath::Release() {
  // The names of a closed state went with it.
  if (IsValid())
    for (int key : m_keys) luaL_unref(m_core->L, LUA_REGISTRYINDEX, key);
  m_keys.clear();
  m_core.reset();
  m_resolved.Reset();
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
