// Engine audio and the stored settings (where the sound volumes live) as the scripts see them.

#include "luahost/engine_audio_bindings.h"

#include "engine/assets/asset.h"
#include "engine/audio/audio_source.h"
#include "engine/storage/stored_settings.h"
#include "lua/class_builder.h"

namespace ZvFramework {

using engine::AudioClip;
using engine::AudioSource;
using engine::StoredSettings;
using std::string;

// Where a C++ function has default arguments, each argument count needs its own registration,
// because a member pointer does not carry defaults. That is why some names appear twice, once as a
// lambda for the short form. loadState crosses as a plain integer.
void BindEngineAudioClasses(lua::Vm& vm) {
  lua::Class<AudioClip>(vm, "Engine.AudioClip", "AudioClip")
      .Property("name", [](AudioClip& c) { return c.GetName(); })
      .Property("length", &AudioClip::length)
      .Property("loadState", [](AudioClip& c) { return static_cast<int>(c.loadState()); })
      .Method("LoadAudioData", &AudioClip::LoadAudioData)
      .Method("UnloadAudioData", &AudioClip::UnloadAudioData);
  // clip, volume, loop and mute can be set, while isPlaying and time are read-only here: a script
  // changes them through Play, Stop and Pause. PlayOneShot without a volume leaves that value to
  // the C++ default.
  lua::Class<AudioSource>(vm, "Engine.AudioSource", "AudioSource")
      .Base<engine::Component>()
      .Property("clip", &AudioSource::clip, &AudioSource::SetClip)
      .Property("volume", &AudioSource::volume, &AudioSource::SetVolume)
      .Property("loop", &AudioSource::loop, &AudioSource::SetLoop)
      .Property("mute", &AudioSource::mute, &AudioSource::SetMute)
      .Property("isPlaying", &AudioSource::isPlaying)
      .Property("time", &AudioSource::time)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop)
      .Method("Pause", &AudioSource::Pause)
      .Method("UnPause", &AudioSource::UnPause)
      .Method("PlayOneShot", [](AudioSource& s, AudioClip* c) { s.PlayOneShot(c); })
      .Method("PlayOneShot", &AudioSource::PlayOneShot);
  // The same store holds LocalizationManager's language under LANGUAGE_SETTING_KEY. A script that
  // deletes or changes that key does not affect the code the manager has already cached; going
  // through CurrentLanguageCode updates both.
  lua::Class<StoredSettings>(vm, "Engine.StoredSettings", "StoredSettings")
      .StaticMethod("GetFloat", [](const string& k) { return StoredSettings::GetFloat(k); })
      .StaticMethod("GetFloat", [](const string& k, float d) { return StoredSettings::GetFloat(k, d); })
      .StaticMethod("SetFloat", &StoredSettings::SetFloat)
      .StaticMethod("GetInt", [](const string& k) { return StoredSettings::GetInt(k); })
      .StaticMethod("GetInt", [](const string& k, int d) { return StoredSettings::GetInt(k, d); })
      .StaticMethod("SetInt", &StoredSettings::SetInt)
      .StaticMethod("GetString", [](const string& k) { return StoredSettings::GetString(k); })
      .StaticMethod("GetString", [](const string& k, const string& d) { return StoredSettings::GetString(k, d); })
      .StaticMethod("SetString", &StoredSettings::SetString)
      .StaticMethod("HasKey", &StoredSettings::HasKey)
      .StaticMethod("DeleteKey", &StoredSettings::DeleteKey)
      .StaticMethod("Save", &StoredSettings::Save);
}

}  // namespace ZvFramework
