#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers the skeletal animation component, its animation state and track entries.
void BindEngineSkeletonClasses(lua::Vm& vm);

}  // namespace ZvFramework
