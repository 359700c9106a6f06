#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers ZvDebug and LOG with a fresh machine.
void BindDiagClasses(lua::Vm& vm);

}  // namespace ZvFramework
