#pragma once

namespace ZvFramework {

// Wires the shell together (the hooks lower layers call upward, every subsystem's Lua classes)
// and registers the template-placed components ("AppMain", "Main", "DontDestroyObject", ...)
// with the engine's component registry. Called once by the player before the first scene.
void RegisterAppComponents();

// Puts the shell's process-wide state back to a fresh start (tests run many starts in one process).
void ResetShellForTests();

}  // namespace ZvFramework
