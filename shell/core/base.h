#pragma once
// Base classes of the shell's components: cached access to the registry's managers.

#include "core/controller.h"
#include "core/manager_name.h"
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
  // The managers live in higher layers: the accessors are templates whose type is completed
  // where they are called, so this layer needs none of their definitions.
  AppFacade& facade();
  template <class T = LuaManager>
  T* luaManager() {
    return Cached<T>(m_LuaMgr, ManagerName::Lua);
  }
  template <class T = NetworkManager>
  T* netManager() {
    return Cached<T>(m_NetMgr, ManagerName::Network);
  }
  template <class T = SoundManager>
  T* soundManager() {
    return Cached<T>(m_SoundMgr, ManagerName::Sound);
  }
  template <class T = TimerManager>
  T* timerManager() {
    return Cached<T>(m_TimerMgr, ManagerName::Timer);
  }
  template <class T = ObjectPoolManager>
  T* objectPoolManager() {
    return Cached<T>(m_ObjectPoolMgr, ManagerName::ObjectPool);
  }
  template <class T = ResourceManager>
  T* resourceManager() {
    return Cached<T>(m_ResourceMgr, ManagerName::Resource);
  }
  template <class T = LocalizationManager>
  T* localizationManager() {
    return Cached<T>(m_LocalizationMgr, ManagerName::Localization);
  }

  void RegisterMessage(IView* view, const std::vector<std::string>& names);
  void RemoveMessage(IView* view, const std::vector<std::string>& names);

 private:
  template <class T>
  static T* Cached(engine::Ref<engine::Component>& cache, const char* key) {
    if (!cache) cache = engine::Ref<engine::Component>(RegisteredManager(key));
    return dynamic_cast<T*>(cache.Get());
  }
  static engine::Component* RegisteredManager(const char* key);

  AppFacade* m_Facade = nullptr;
  engine::Ref<engine::Component> m_LuaMgr;
  engine::Ref<engine::Component> m_NetMgr;
  engine::Ref<engine::Component> m_SoundMgr;
  engine::Ref<engine::Component> m_TimerMgr;
  engine::Ref<engine::Component> m_ObjectPoolMgr;
  engine::Ref<engine::Component> m_ResourceMgr;
  engine::Ref<engine::Component> m_LocalizationMgr;
};

class Manager : public Base {};

class View : public Base, public IView {
 public:
  void OnMessage(const IMessage&) override {}
};

}  // namespace ZvFramework
