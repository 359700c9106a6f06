// The sound manager as the scripts see it.

#include "sound/sound_bindings.h"

#include "core/base.h"
#include "lua/class_builder.h"
#include "sound/sound_manager.h"

namespace ZvFramework {

void BindSoundClasses(lua::Vm& vm) {
  lua::Class<SoundManager>(vm, "ZvFramework.SoundManager", "SoundManager").Base<Manager>();
}

}  // namespace ZvFramework
