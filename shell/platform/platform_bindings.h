#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers WebPost and NativeBridge with a fresh machine.
void BindPlatformClasses(lua::Vm& vm);

}  // namespace ZvFramework
