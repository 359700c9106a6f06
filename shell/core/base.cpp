/*
 * Keeps the registry's definition out of base.h: the Cached template there reaches AppFacade
 * through RegisteredManager, while facade() holds on to the pointer after its first lookup.
 */
#include "core/base.h"

#include "core/facade.h"

namespace ZvFramework {

AppFacade& Base::facade() {
  if (m_Facade == nullptr) m_Facade = &AppFacade::Instance();
  return *m_Facade;
}

engine::Component* Base::RegisteredManager(const char* key) { return AppFacade::Instance().GetManagerComponent(key); }

void Base::RegisterMessage(IView* view, const std::vector<std::string>& names) {
  Controller::Instance().RegisterViewCommand(view, names);
}

void Base::RemoveMessage(IView* view, const std::vector<std::string>& names) {
  Controller::Instance().RemoveViewCommand(view, names);
}

}  // namespace ZvFramework
