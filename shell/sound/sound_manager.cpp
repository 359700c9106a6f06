/*
 * Plays one music source and a map of effect sources, all of them components on the manager's
 * scene object. PlayAudio is the main entry: channel 0 goes to the music source, other numbers go
 * to a source found in the map or added by AddSource. Calls that take a clip name walk the map and
 * act on the channels whose clip carries that name, so they leave the music alone. Sources are
 * held through references that can turn null, which is why they are tested before use.
 */
#include "sound/sound_manager.h"

#include <cmath>

#include "diag/log.h"
#include "engine/scene/scene_object.h"
#include "engine/storage/stored_settings.h"

namespace ZvFramework {

using engine::AudioClip;
using engine::AudioSource;

namespace {

// NaN fails both comparisons below and would come out unchanged, so it is caught first.
float Clamp01(float v) {
  if (std::isnan(v)) return 0;
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Compares names, not pointers: two different clips with the same name count as the same sound.
bool Holds(const AudioSource* source, const std::string& clipName) {
  return source != nullptr && source->clip() != nullptr && source->clip()->GetName() == clipName;
}

}  // namespace

float SoundManager::StoredVolume(const std::string& key) { return Clamp01(engine::StoredSettings::GetFloat(key, 0)); }

// Adds the source only while the reference is null, so repeated calls share one source. The result
// is null when there is no scene object to carry it.
AudioSource* SoundManager::EnsureBgm() {
  if (!m_bgm && sceneObject() != nullptr) m_bgm = sceneObject()->AddComponent<AudioSource>();
  return m_bgm.Get();
}

// `f` runs in the middle of a walk over sourceList, so it must not add or erase channels.
template <class F>
void SoundManager::ForChannelsWith(const std::string& clipName, F&& f) const {
  for (const auto& [channel, source] : sourceList)
    if (Holds(source.Get(), clipName)) f(*source.Get());
}

void SoundManager::PlayAudio(AudioClip* clip, int channel, bool loop, bool wait) {
  if (clip == nullptr) {
    LOG::Error("SoundManager.PlayAudio: no clip for channel " + std::to_string(channel));
    return;
  }
  if (channel == 0) {
    AudioSource* bgm = EnsureBgm();
    if (bgm == nullptr) return;
    // Asking for the music already in place restarts it instead of letting it run on.
    if (bgm->clip() == clip) {
      bgm->Stop();
      bgm->SetEnabled(false);
    }
    bgm->SetClip(clip);
    bgm->SetLoop(loop);
    bgm->SetVolume(StoredVolume(kBgmKey));
    bgm->SetEnabled(true);
    bgm->Play();
    return;
  }
  AudioSource* source = nullptr;
  auto it = sourceList.find(channel);
  if (it == sourceList.end() || !it->second) {
    source = AddSource(channel);
    LOG::Log("sourceList[type]");
  } else {
    source = it->second.Get();
    // With `wait`, a sound of the same name that is still playing is left to finish, and its loop
    // flag and volume stay as they were.
    if (wait && source->isPlaying() && Holds(source, clip->GetName())) return;
  }
  if (source == nullptr) return;
  source->SetClip(clip);
  source->SetLoop(loop);
  source->SetVolume(StoredVolume(kSoundKey));
  source->Play();
}

// A live source on the channel is handed back after the error, so the caller still gets a usable
// one.
AudioSource* SoundManager::AddSource(int channel) {
  auto it = sourceList.find(channel);
  if (it != sourceList.end() && it->second) {
    LOG::Error("SoundManager.AddSource: channel " + std::to_string(channel) + " exists");
    return it->second.Get();
  }
  if (sceneObject() == nullptr) return nullptr;
  AudioSource* source = sceneObject()->AddComponent<AudioSource>();
  sourceList[channel] = source;
  return source;
}

// Pauses or resumes; the clip stays on its channel either way.
void SoundManager::StopAudio(const std::string& clipName, bool isStop) {
  ForChannelsWith(clipName, [isStop](AudioSource& s) {
    if (isStop) {
      s.Pause();
    } else {
      s.UnPause();
    }
  });
}

void SoundManager::DeleteAudio(const std::string& clipName) {
  // Cleared at once so name lookups skip it; the source itself goes at the end of the frame.
  ForChannelsWith(clipName, [](AudioSource& s) {
    s.Stop();
    s.SetClip(nullptr);
    engine::Object::Destroy(&s);
  });
}

// Any name other than kBgmKey addresses all effect channels. Nothing is stored here, so the next
// PlayAudio on a channel goes back to the stored volume.
void SoundManager::SetAudioValue(const std::string& name, float volume) {
  const float v = Clamp01(volume);
  if (v != volume) LOG::Warn("SoundManager.SetAudioValue: volume " + std::to_string(volume) + " kept in 0..1");
  if (name == kBgmKey) {
    if (AudioSource* bgm = EnsureBgm()) bgm->SetVolume(v);
    return;
  }
  for (const auto& [channel, source] : sourceList)
    if (source) source->SetVolume(v);
}

void SoundManager::UpdateAudioVal() {
  const float v = StoredVolume(kBgmKey);
  for (const auto& [channel, source] : sourceList)
    if (source) source->SetVolume(v);
}

// Tells whether a channel holds the clip, playing or not; a paused one counts too.
bool SoundManager::AudioIsTrue(const std::string& clipName) const {
  bool found = false;
  ForChannelsWith(clipName, [&found](AudioSource&) { found = true; });
  return found;
}

void SoundManager::LoadAll() {
  if (AudioSource* bgm = m_bgm.Get(); bgm != nullptr && bgm->clip() != nullptr && !bgm->clip()->LoadAudioData())
    LOG::Error("load BgmAudioSource clip failed");
  for (const auto& [channel, source] : sourceList)
    if (source && source->clip() != nullptr && !source->clip()->LoadAudioData()) LOG::Error("load item clip failed");
}

// Unloading comes before SetClip(nullptr), while the clip can still be reached through its source.
// The sources themselves stay, ready for the next PlayAudio.
void SoundManager::StopAll() {
  if (AudioSource* bgm = m_bgm.Get()) {
    if (bgm->clip() != nullptr && !bgm->clip()->UnloadAudioData()) LOG::Error("unload BgmAudioSource clip failed");
    bgm->Stop();
    bgm->SetClip(nullptr);
  }
  for (const auto& [channel, source] : sourceList) {
    if (!source) continue;
    if (source->clip() != nullptr && !source->clip()->UnloadAudioData()) LOG::Error("unload item clip failed");
    source->Stop();
    source->SetClip(nullptr);
  }
}

}  // namespace ZvFramework
