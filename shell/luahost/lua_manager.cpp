#include "luahost/lua_manager.h"

#include "engine/core/log.h"

namespace ZvFramework {

void LuaManager::InitStart() {
  engine::Log::Error("LuaManager.InitStart: this player has no Lua virtual machine yet, so \"Main.lua\" is not run");
}

void LuaManager::Close() {}

bool LuaManager::HasFunction(const std::string& funcName, bool beLogMiss) const {
  if (beLogMiss) engine::Log::Warning("Lua function " + funcName + " not exists");
  return false;
}

void LuaManager::CallFunction(const std::string& funcName, bool beLogMiss) { HasFunction(funcName, beLogMiss); }

void LuaManager::CallFunction(const std::string& funcName, bool beLogMiss, bool) { HasFunction(funcName, beLogMiss); }

}  // namespace ZvFramework
