#pragma once
// Base classes of the shell's components: cached access to the registry's managers.

#include "app/controller.h"
#include "engine/core/ref.h"
#include "engine/scene/component.h"

namespace ZvFramework {

class AppFacade;
class LuaManager;
class NetworkManager;
class SoundManager;
class TimerManager;
class ObjectPoolManager;
class ResourceManager;
class LocalizationManager;

class Base : public engine::Component {
 public:
  // Each accessor asks the registry while its cache is empty or refers to a destroyed
  // component, so a manager registered later is found on the next use. (Scripts see them
  // as the properties facade, LuaManager, NetManager, SoundManager, TimerManager,
  // ObjectPoolManager, ResourceManager and LocalizationManager.)
  AppFacade& facade();
  LuaManager* luaManager();
  NetworkManager* netManager();
  SoundManager* soundManager();
  TimerManager* timerManager();
  ObjectPoolManager* objectPoolManager();
  ResourceManager* resourceManager();
  LocalizationManager* localizationManager();

  void RegisterMessage(IView* view, const std::vector<std::string>& names);
  void RemoveMessage(IView* view, const std::vector<std::string>& names);

 private:
  AppFacade* m_Facade = nullptr;
  engine::Ref<LuaManager> m_LuaMgr;
  engine::Ref<NetworkManager> m_NetMgr;
  engine::Ref<SoundManager> m_SoundMgr;
  engine::Ref<TimerManager> m_TimerMgr;
  engine::Ref<ObjectPoolManager> m_ObjectPoolMgr;
  engine::Ref<ResourceManager> m_ResourceMgr;
  engine::Ref<LocalizationManager> m_LocalizationMgr;
};

class Manager : public Base {};

class View : public Base, public IView {
 public:
  void OnMessage(const IMessage&) override {}
};

}  // namespace ZvFramework
