// The start-up classes as the scripts see them.

#include "app/app_bindings.h"

#include "app/game_manager.h"
#include "app/lua_helper.h"
#include "localization/localization_manager.h"
#include "lua/class_builder.h"
#include "luahost/lua_manager.h"
#include "luahost/object_pool_manager.h"
#include "luahost/resource_manager.h"
#include "net/network_manager.h"
#include "sound/sound_manager.h"

namespace ZvFramework {

// Runs once per machine, as one of the binders that InstallShellHooks passes to
// LuaManager::AddBinder. The quoted strings are the names scripts use, separate from the C++
// identifiers: renaming a C++ member leaves scripts working, while changing a string breaks each
// script that uses it.
void BindAppClasses(lua::Vm& vm) {
  // The two static properties are given by address, not by their value at bind time. StartGame,
  // RequestStopServerState and TestVersionNumTxt are bound with Method rather than StaticMethod,
  // so a script needs a GameManager object to call them.
  lua::Class<GameManager>(vm, "ZvFramework.GameManager", "GameManager")
      .Base<Manager>()
      .StaticProperty("initialize", &GameManager::initialize)
      .StaticProperty("isUpdateModulChange", &GameManager::isUpdateModulChange)
      .StaticMethod("QuitGame", &GameManager::QuitGame)
      .StaticMethod("GetBuffKeyLen", &GameManager::GetBuffKeyLen)
      .StaticMethod("LoadAndDecode", &GameManager::LoadAndDecode)
      .StaticMethod("LoadFromFile", &GameManager::LoadFromFile)
      .StaticMethod("ZvLoadFromFile", &GameManager::ZvLoadFromFile)
      .Method("StartGame", &GameManager::StartGame)
      .Method("RequestStopServerState", &GameManager::RequestStopServerState)
      .Method("TestVersionNumTxt", &GameManager::TestVersionNumTxt);
  // Everything here is static, so scripts reach the managers through the class itself and never
  // need a LuaHelper instance.
  lua::Class<LuaHelper>(vm, "ZvFramework.LuaHelper", "LuaHelper")
      .StaticMethod("GetNetManager", &LuaHelper::GetNetManager)
      .StaticMethod("GetSoundManager", &LuaHelper::GetSoundManager)
      .StaticMethod("GetGameManager", &LuaHelper::GetGameManager)
      .StaticMethod("GetPoolManager", &LuaHelper::GetPoolManager)
      .StaticMethod("GetResourceManager", &LuaHelper::GetResourceManager)
      .StaticMethod("GetLocalizationManager", &LuaHelper::GetLocalizationManager)
      .StaticMethod("GetLuaManager", &LuaHelper::GetLuaManager)
      .StaticMethod("OnCallLuaFunc", &LuaHelper::OnCallLuaFunc)
      .StaticMethod("OnJsonCallFunc", &LuaHelper::OnJsonCallFunc);
}

}  // namespace ZvFramework
