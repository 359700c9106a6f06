/*
 * Fills the registry with eight managers under the ManagerName keys by which LuaHelper and Base
 * look them up. Lua goes first, so its creation hook can't count on the other seven; Localization
 * goes last and may use them all.
 */
#include "app/start_up_command.h"

#include "app/game_manager.h"
#include "core/facade.h"
#include "core/manager_name.h"
#include "core/timer_manager.h"
#include "localization/localization_manager.h"
#include "luahost/lua_manager.h"
#include "luahost/object_pool_manager.h"
#include "luahost/resource_manager.h"
#include "net/network_manager.h"
#include "sound/sound_manager.h"

namespace ZvFramework {

// The message is not read, so its body and type make no difference.
void StartUpCommand::Execute(const IMessage&) {
  // The order matters: each manager's creation hook may use the ones registered before it.
  auto& facade = AppFacade::Instance();
  facade.AddManager<LuaManager>(ManagerName::Lua);
  facade.AddManager<SoundManager>(ManagerName::Sound);
  facade.AddManager<TimerManager>(ManagerName::Timer);
  facade.AddManager<NetworkManager>(ManagerName::Network);
  facade.AddManager<GameManager>(ManagerName::Game);
  facade.AddManager<ObjectPoolManager>(ManagerName::ObjectPool);
  facade.AddManager<ResourceManager>(ManagerName::Resource);
  facade.AddManager<LocalizationManager>(ManagerName::Localization);
}

}  // namespace ZvFramework
