#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers SoundManager with a fresh machine.
void BindSoundClasses(lua::Vm& vm);

}  // namespace ZvFramework
