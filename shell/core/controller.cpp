/*
 * Dispatches a message by its name to one command or to the registered views. One recursive mutex
 * guards both maps and stays locked while commands and views run, so a handler may call back into
 * the controller on the same thread, while other threads wait until it returns.
 */
#include "core/controller.h"

#include <algorithm>

namespace ZvFramework {

Controller& Controller::Instance() {
  static Controller instance;
  return instance;
}

void Controller::ExecuteCommand(const IMessage& message) {
  std::lock_guard<std::recursive_mutex> guard(m_syncRoot);
  // A command takes precedence: when one exists for the name, the views registered for it are not
  // told.
  if (auto it = m_commandMap.find(message.Name()); it != m_commandMap.end()) {
    auto command = it->second();
    command->Execute(message);
    return;
  }
  if (auto it = m_viewCmdMap.find(message.Name()); it != m_viewCmdMap.end()) {
    const auto views = it->second;  // a view may unregister itself while handling
    for (IView* view : views) view->OnMessage(message);
  }
}

void Controller::RegisterCommand(const std::string& name, CommandFactory command) {
  std::lock_guard<std::recursive_mutex> guard(m_syncRoot);
  // A second registration under the same name replaces the first.
  m_commandMap[name] = std::move(command);
}

void Controller::RemoveCommand(const std::string& name) {
  std::lock_guard<std::recursive_mutex> guard(m_syncRoot);
  m_commandMap.erase(name);
}

bool Controller::HasCommand(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> guard(m_syncRoot);
  return m_commandMap.count(name) > 0;
}

void Controller::RegisterViewCommand(IView* view, const std::vector<std::string>& names) {
  std::lock_guard<std::recursive_mutex> guard(m_syncRoot);
  for (const auto& name : names) {
    auto& views = m_viewCmdMap[name];
    // A view registered twice for a name still gets each message once.
    if (std::find(views.begin(), views.end(), view) == views.end()) views.push_back(view);
  }
}

void Controller::RemoveViewCommand(IView* view, const std::vector<std::string>& names) {
  std::lock_guard<std::recursive_mutex> guard(m_syncRoot);
  for (const auto& name : names) {
    auto it = m_viewCmdMap.find(name);
    if (it == m_viewCmdMap.end()) continue;
    std::erase(it->second, view);
    // Drops the name with its last view; `it` is invalid after this.
    if (it->second.empty()) m_viewCmdMap.erase(it);
  }
}

void Controller::Reset() {
  std::lock_guard<std::recursive_mutex> guard(m_syncRoot);
  m_commandMap.clear();
  m_viewCmdMap.clear();
}

}  // namespace ZvFramework
