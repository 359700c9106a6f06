#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers WebPost, NativeBridge, CaptrueScreenShot and BrowserHelper with a fresh machine.
void BindPlatformClasses(lua::Vm& vm);
// Registers the platform components with the component registry (templates, AddComponent).
void RegisterPlatformComponents();

}  // namespace ZvFramework
