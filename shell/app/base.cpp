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
template <class T>
T* Cached(engine::Ref<T>& cache, const char* key) {
  if (!cache) cache = engine::Ref<T>(AppFacade::Instance().GetManager<T>(key));
  return cache.Get();
}
}  // namespace

AppFacade& Base::facade() {
  if (m_Facade == nullptr) m_Facade = &AppFacade::Instance();
  return *m_Facade;
}

LuaManager* Base::luaManager() { return Cached(m_LuaMgr, ManagerName::Lua); }
NetworkManager* Base::netManager() { return Cached(m_NetMgr, ManagerName::Network); }
SoundManager* Base::soundManager() { return Cached(m_SoundMgr, ManagerName::Sound); }
TimerManager* Base::timerManager() { return Cached(m_TimerMgr, ManagerName::Timer); }
ObjectPoolManager* Base::objectPoolManager() { return Cached(m_ObjectPoolMgr, ManagerName::ObjectPool); }
ResourceManager* Base::resourceManager() { return Cached(m_ResourceMgr, ManagerName::Resource); }
LocalizationManager* Base::localizationManager() { return Cached(m_LocalizationMgr, ManagerName::Localization); }

void Base::RegisterMessage(IView* view, const std::vector<std::string>& names) {
  Controller::Instance().RegisterViewCommand(view, names);
}

void Base::RemoveMessage(IView* view, const std::vector<std::string>& names) {
  Controller::Instance().RemoveViewCommand(view, names);
}

}  // namespace ZvFramework
