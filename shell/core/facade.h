#pragma once
// The manager registry: managers are components of the one scene object "GameManager" and find
// each other by registry key.

#include <any>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/controller.h"
#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace ZvFramework {

class Facade {
 public:
  virtual ~Facade() = default;

  // The component registered under `key`; adds a new T to the "GameManager" object if none is.
  template <class T>
  T* AddManager(const std::string& key) {
    if (auto* existing = GetManager<T>(key)) return existing;
    engine::SceneObject* host = HostObject();
    if (host == nullptr) {
      ReportMissingHost(key);
      return nullptr;
    }
    T* manager = host->AddComponent<T>();
    m_Managers[key] = engine::Ref<engine::Component>(manager);
    ++s_registryGeneration;
    return manager;
  }

  // The registered component, or null; never creates one.
  template <class T>
  T* GetManager(const std::string& key) const {
    auto it = m_Managers.find(key);
    if (it == m_Managers.end()) return nullptr;
    return dynamic_cast<T*>(it->second.Get());
  }
  engine::Component* GetManagerComponent(const std::string& key) const { return GetManager<engine::Component>(key); }

  void RemoveManager(const std::string& key) {
    m_Managers.erase(key);
    ++s_registryGeneration;
  }
  // Changes whenever a manager is registered or removed: a caller that looks the same key up on
  // every call may keep what it found while this stays the same (a kept Ref still turns null
  // when the component is destroyed).
  static std::uint64_t RegistryGeneration() { return s_registryGeneration; }

  void RegisterCommand(const std::string& name, CommandFactory command);
  void RemoveCommand(const std::string& name);
  bool HasCommand(const std::string& name) const;
  void RegisterMultiCommand(CommandFactory command, const std::vector<std::string>& names);
  void RemoveMultiCommand(const std::vector<std::string>& names);
  void SendMessageCommand(const std::string& name, std::any body = {}, const std::string& type = {});

  // Forgets every manager and the host object (a fresh process; tests use it).
  static void ResetRegistry();

 protected:
  Facade() = default;
  virtual void InitFramework();

  Controller* m_controller = nullptr;
  static inline engine::Ref<engine::SceneObject> m_GameManager;
  static inline std::map<std::string, engine::Ref<engine::Component>> m_Managers;
  static inline std::uint64_t s_registryGeneration = 1;

 private:
  static engine::SceneObject* HostObject();
  static void ReportMissingHost(const std::string& key);
};

class AppFacade : public Facade {
 public:
  static AppFacade& Instance();
  // Sends "StartUp" once and then removes the command, so registration runs once per process.
  void StartUp();

  // The command "StartUp" runs: it registers the managers, which live in the layers above this
  // one. The boot layer installs it before the first Instance().
  static void SetStartUpCommand(CommandFactory command) { s_startUpCommand = std::move(command); }

  static void ResetForTests();

 protected:
  void InitFramework() override;

 private:
  AppFacade() = default;
  static inline AppFacade* _instance = nullptr;
  static inline CommandFactory s_startUpCommand;
};

}  // namespace ZvFramework
