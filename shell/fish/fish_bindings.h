#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers the swim paths, curves, the path follower and the fish actors with a fresh machine.
void BindFishClasses(lua::Vm& vm);
// Makes the fish components known by type name, to templates and to AddComponent.
void RegisterFishComponents();

}  // namespace ZvFramework
