/*
 * Each getter is a typed lookup in AppFacade under a ManagerName key; the two relays hand a
 * payload to a Lua function and log it or its length. No state is held here, so a getter's answer
 * depends on what is registered at the time of the call.
 */
#include "app/lua_helper.h"

#include "app/game_manager.h"
#include "core/facade.h"
#include "core/manager_name.h"
#include "engine/core/log.h"
#include "localization/localization_manager.h"
#include "luahost/lua_manager.h"
#include "luahost/object_pool_manager.h"
#include "luahost/resource_manager.h"
#include "net/network_manager.h"
#include "sound/sound_manager.h"

namespace ZvFramework {

namespace {
// Asks the registry on every call; unlike the accessors of Base, it keeps no cached reference.
template <class T>
T* Registered(const char* key) {
  return AppFacade::Instance().GetManager<T>(key);
}
}  // namespace

NetworkManager* LuaHelper::GetNetManager() { return Registered<NetworkManager>(ManagerName::Network); }
SoundManager* LuaHelper::GetSoundManager() { return Registered<SoundManager>(ManagerName::Sound); }
GameManager* LuaHelper::GetGameManager() { return Registered<GameManager>(ManagerName::Game); }
ObjectPoolManager* LuaHelper::GetPoolManager() { return Registered<ObjectPoolManager>(ManagerName::ObjectPool); }
ResourceManager* LuaHelper::GetResourceManager() { return Registered<ResourceManager>(ManagerName::Resource); }
LocalizationManager* LuaHelper::GetLocalizationManager() {
  return Registered<LocalizationManager>(ManagerName::Localization);
}
LuaManager* LuaHelper::GetLuaManager() { return Registered<LuaManager>(ManagerName::Lua); }

// An empty function is skipped, but the length in bytes is logged all the same, after the call.
void LuaHelper::OnCallLuaFunc(const std::vector<uint8_t>& data, const lua::Function& func) {
  if (func) func.Call(data);
  engine::Log::Warning("OnCallLuaFunc length:>>" + std::to_string(data.size()));
}

// Logs before the call, so the text is recorded ahead of anything the script does with it.
void LuaHelper::OnJsonCallFunc(const std::string& data, const lua::Function& func) {
  engine::Log::Warning("OnJsonCallback data:>>" + data + " lenght:>>" + std::to_string(data.size()));
  if (func) func.Call(data);
}

}  // namespace ZvFramework
