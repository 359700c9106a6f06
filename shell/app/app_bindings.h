#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers GameManager and LuaHelper with a fresh machine.
void BindAppClasses(lua::Vm& vm);

}  // namespace ZvFramework
