#include "core/facade.h"

#include "core/manager_name.h"
#include "engine/core/log.h"

namespace ZvFramework {

void Facade::InitFramework() {}

void Facade::RegisterCommand(const std::string& name, CommandFactory command) {
  m_controller->RegisterCommand(name, std::move(command));
}

void Facade::RemoveCommand(const std::string& name) { m_controller->RemoveCommand(name); }

bool Facade::HasCommand(const std::string& name) const { return m_controller->HasCommand(name); }

void Facade::RegisterMultiCommand(CommandFactory command, const std::vector<std::string>& names) {
  // The factory is copied for each name, not moved, because the next turn needs it again.
  for (const auto& name : names) m_controller->RegisterCommand(name, command);
}

void Facade::RemoveMultiCommand(const std::vector<std::string>& names) {
  for (const auto& name : names) m_controller->RemoveCommand(name);
}

void Facade::SendMessageCommand(const std::string& name, std::any body, const std::string& type) {
  m_controller->ExecuteCommand(Message(name, std::move(body), type));
}

engine::SceneObject* Facade::HostObject() {
  if (!m_GameManager) m_GameManager = engine::Ref<engine::SceneObject>(engine::SceneObject::Find(ManagerName::Game));
  return m_GameManager.Get();
}

void Facade::ReportMissingHost(const std::string& key) {
  engine::Log::Error("cannot register " + key +
                     ": no scene object \"GameManager\"; instantiate the \"GameManager\" template first");
}

void Facade::ResetRegistry() {
  m_GameManager = {};
  m_Managers.clear();
  ++s_registryGeneration;
}

AppFacade& AppFacade::Instance() {
  if (_instance == nullptr) {
    _instance = new AppFacade();
    _instance->InitFramework();
  }
  return *_instance;
}

void AppFacade::InitFramework() {
  Facade::InitFramework();
  m_controller = &Controller::Instance();
  // The factory is read only here, so one installed after the first Instance() has no effect on
  // that instance.
  if (s_startUpCommand) RegisterCommand(NotiConst::START_UP, s_startUpCommand);
}

void AppFacade::StartUp() {
  SendMessageCommand(NotiConst::START_UP);
  RemoveCommand(NotiConst::START_UP);
}

// s_startUpCommand is kept, so the next Instance() registers it again. References to the old
// instance dangle.
void AppFacade::ResetForTests() {
  ResetRegistry();
  Controller::Instance().Reset();
  delete _instance;
  _instance = nullptr;
}

}  // namespace ZvFramework
