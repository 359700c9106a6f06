#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers UpdateManager and CheckGameVersion with a fresh machine.
void BindUpdateClasses(lua::Vm& vm);

}  // namespace ZvFramework
