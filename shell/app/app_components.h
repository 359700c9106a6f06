#pragma once

namespace ZvFramework {

// Registers the shell's template-placed components ("AppMain", "Main", "DontDestroyObject")
// with the engine's component registry. Called once by the player before the first scene.
void RegisterAppComponents();

// Puts the shell's process-wide state back to a fresh start (tests run many starts in one process).
void ResetShellForTests();

}  // namespace ZvFramework
