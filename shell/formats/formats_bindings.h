#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers FileEntity with a fresh machine.
void BindFormatClasses(lua::Vm& vm);

}  // namespace ZvFramework
