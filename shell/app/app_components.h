#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Wires the shell together (the hooks lower layers call upward, every subsystem's Lua classes)
// and registers the template-placed components ("AppMain", "Main", "DontDestroyObject", ...)
// with the engine's component registry. Called once by the player before the first scene.
void RegisterAppComponents();

// Registers every subsystem's Lua classes with `vm` (open), in the order the Lua manager does:
// what the scripts of a running game find, for the API reference (zvshell --lua-api).
void BindShellClasses(lua::Vm& vm);

// Puts the shell's process-wide state back to a fresh start (tests run many starts in one process).
void ResetShellForTests();

}  // namespace ZvFramework
