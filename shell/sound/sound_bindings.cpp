// The sound manager as the scripts see it.

#include "sound/sound_bindings.h"

#include <optional>

#include "core/base.h"
#include "lua/class_builder.h"
#include "sound/sound_manager.h"

namespace ZvFramework {

// Methods whose signatures suit the scripts are bound by member pointer. Lambdas stand in where
// the script side needs something else: null entries filtered out, or arguments that may be left
// off.
void BindSoundClasses(lua::Vm& vm) {
  lua::Class<SoundManager>(vm, "ZvFramework.SoundManager", "SoundManager")
      .Base<Manager>()
      .Property("BgmAudioSource", [](SoundManager& m) { return m.BgmAudioSource(); })
      .Property("sourceList",
                [](SoundManager& m) {
                  // Built afresh on each read, so it is a snapshot: released channels are missing
                  // from it, and changing the returned map does not change the manager's own.
                  std::map<int, engine::AudioSource*> live;
                  for (const auto& [channel, source] : m.sourceList)
                    if (source) live[channel] = source.Get();
                  return live;
                })
      .Method("PlayAudio",
              [](SoundManager& m, engine::AudioClip* clip, std::optional<int> channel, std::optional<bool> loop,
                 std::optional<bool> wait) {
                // These fallbacks repeat the defaults declared in the header and must be kept
                // equal to them.
                m.PlayAudio(clip, channel.value_or(1), loop.value_or(false), wait.value_or(true));
              })
      .Method("AddSource", &SoundManager::AddSource)
      .Method("StopAudio", &SoundManager::StopAudio)
      .Method("DeleteAudio", &SoundManager::DeleteAudio)
      .Method("SetAudioValue", &SoundManager::SetAudioValue)
      .Method("UpdateAudioVal", &SoundManager::UpdateAudioVal)
      .Method("AudioIsTrue", &SoundManager::AudioIsTrue)
      .Method("LoadAll", &SoundManager::LoadAll)
      .Method("StopAll", &SoundManager::StopAll);
}

}  // namespace ZvFramework
