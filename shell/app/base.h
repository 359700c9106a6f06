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
  engine::Ref<engine::Component> m_LuaMgr;  // LuaManager
  engine::Ref<engine::Component> m_NetMgr;  // NetworkManager
  engine::Ref<engine::Component> m_SoundMgr;  // SoundManager
  engine::Ref<engine::Component> m_TimerMgr;  // TimerManager
  engine::Ref<engine::Component> m_ObjectPoolMgr;  // ObjectPoolManager
  engine::Ref<engine::Component> m_ResourceMgr;  // ResourceManager
  engine::Ref<engine::Component> m_LocalizationMgr;  // LocalizationManager
};

class Manager : public Base {};

class View : public Base, public IView {
 public:
  void OnMessage(const IMessage&) override {}
};

}  // namespace ZvFramework
