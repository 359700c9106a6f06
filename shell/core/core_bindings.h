#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers AppConst, IpPort, Base/Manager/View and TimerManager with a fresh machine.
void BindCoreClasses(lua::Vm& vm);

}  // namespace ZvFramework
