/*
 * Gives the shell's components access to the shared managers: each accessor pairs a cache slot
 * with a registry key and leaves the lookup to one template, which asks AppFacade only when the
 * slot has no live component. Message registration is passed straight to the Controller singleton,
 * so no list of views or names is kept here.
 */
#include "app/base.h"

#include "app/facade.h"
#include "app/localization_manager.h"
#include "app/manager_name.h"
#include "app/timer_manager.h"
#include "luahost/lua_manager.h"
#include "luahost/object_pool_manager.h"
#include "luahost/resource_manager.h"
#include "net/network_manager.h"
#include "sound/sound_manager.h"

namespace ZvFramework {

namespace {
// The caches hold plain component handles so that this header needs no manager definitions.
template <class T>
T* Cached(engine::Ref<engine::Component>& cache, const char* key) {
  if (!cache) cache = engine::Ref<engine::Component>(AppFacade::Instance().GetManager<T>(key));
  // The slot stores the base component type, so the cast restores the concrete one. With nothing
  // registered the result is nullptr, which callers must test before use.
  return dynamic_cast<T*>(cache.Get());
}
}  // namespace

AppFacade& Base::facade() {
  if (m_Facade == nullptr) m_Facade = &AppFacade::Instance();
  return *m_Facade;
}

LuaManager* Base::luaManager() { return Cached<LuaManager>(m_LuaMgr, ManagerName::Lua); }
NetworkManager* Base::netManager() { return Cached<NetworkManager>(m_NetMgr, ManagerName::Network); }
SoundManager* Base::soundManager() { return Cached<SoundManager>(m_SoundMgr, ManagerName::Sound); }
TimerManager* Base::timerManager() { return Cached<TimerManager>(m_TimerMgr, ManagerName::Timer); }
ObjectPoolManager* Base::objectPoolManager() { return Cached<ObjectPoolManager>(m_ObjectPoolMgr, ManagerName::ObjectPool); }
ResourceManager* Base::resourceManager() { return Cached<ResourceManager>(m_ResourceMgr, ManagerName::Resource); }
LocalizationManager* Base::localizationManager() { return Cached<LocalizationManager>(m_LocalizationMgr, ManagerName::Localization); }

void Base::RegisterMessage(IView* view, const std::vector<std::string>& names) {
  Controller::Instance().RegisterViewCommand(view, names);
}

void Base::RemoveMessage(IView* view, const std::vector<std::string>& names) {
  Controller::Instance().RemoveViewCommand(view, names);
}

}  // namespace ZvFramework
