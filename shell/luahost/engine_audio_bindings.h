#pragma once

namespace lua {
class Vm;
}

namespace ZvFramework {

// Registers audio clips, audio sources, the audio log and the stored settings.
void BindEngineAudioClasses(lua::Vm& vm);

}  // namespace ZvFramework
