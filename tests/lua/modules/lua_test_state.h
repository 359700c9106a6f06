#pragma once
// A bare lua_State with the standard libraries and a few assertion helpers written in Lua, for
// tests that drive native modules from script code.

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "lua/modules/native_modules.h"

namespace luatest {

// show(v) gives a deterministic text of any value (tables with sorted keys, numbers with all
// digits, strings quoted), so expect_eq compares whole decoded tables at once.
inline constexpr const char* PRELUDE = R"lua(
local function key_order(a, b)
  local ta, tb = type(a), type(b)
  if ta ~= tb then return ta < tb end
  if ta == "number" or ta == "string" then return a < b end
  return tostring(a) < tostring(b)
end
function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  if type(v) == "number" then return string.format("%.17g", v) end
  if type(v) ~= "table" then return tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, key_order)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = "[" .. show(k) .. "]=" .. show(v[k]) end
  return "{" .. table.concat(parts, ",") .. "}"
end
function expect_eq(actual, expected, what)
  local a, e = show(actual), show(expected)
  if a ~= e then error((what or "value") .. ":\n  expected " .. e .. "\n  got      " .. a, 2) end
end
function expect_error(needle, f, ...)
  local ok, message = pcall(f, ...)
  if ok then error("expected an error containing '" .. needle .. "', but the call succeeded", 2) end
  if not string.find(tostring(message), needle, 1, true) then
    error("expected an error containing '" .. needle .. "', got: " .. tostring(message), 2)
  end
end
function hex(s)
  return (s:gsub(".", function(c) return string.format("%02X", c:byte()) end))
end
function unhex(h)
  return (h:gsub("%s", ""):gsub("..", function(x) return string.char(tonumber(x, 16)) end))
end
)lua";

class State {
 public:
  State() : m_L(luaL_newstate()) {
    luaL_openlibs(m_L);
    Run(PRELUDE);
  }
  ~State() { lua_close(m_L); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  lua_State* get() const { return m_L; }

  // Runs a chunk; returns "" when it ran through, else the error message.
  std::string Run(const std::string& code, const char* name = "=test") {
    if (luaL_loadbuffer(m_L, code.data(), code.size(), name) != 0 || lua_pcall(m_L, 0, 0, 0) != 0) {
      std::string message = lua_tostring(m_L, -1) ? lua_tostring(m_L, -1) : "(error without a message)";
      lua_pop(m_L, 1);
      return message;
    }
    return "";
  }

  // Opens a module the way the shell does: call the entry point, drop what it returns.
  void Open(lua_CFunction entry) {
    lua_pushcfunction(m_L, entry);
    lua_call(m_L, 0, 0);
  }

  void SetString(const char* global, const std::string& value) {
    lua_pushlstring(m_L, value.data(), value.size());
    lua_setglobal(m_L, global);
  }

  // The string value of a global, or "" when it is not a string.
  std::string GetString(const char* global) {
    lua_getglobal(m_L, global);
    size_t size = 0;
    const char* data = lua_type(m_L, -1) == LUA_TSTRING ? lua_tolstring(m_L, -1, &size) : nullptr;
    std::string value = data ? std::string(data, size) : std::string();
    lua_pop(m_L, 1);
    return value;
  }

 private:
  lua_State* m_L;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace luatest
