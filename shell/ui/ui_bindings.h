#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers the UI toolkit's classes with a fresh machine.
void BindUiToolkitClasses(lua::Vm& vm);
// Registers the toolkit's components by name, for templates and AddComponent(name).
void RegisterUiToolkitComponents();

}  // namespace ZvFramework
