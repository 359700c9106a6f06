#pragma once
// Background music on one audio source and sound effects on numbered channels (channel 0 is the
// music; each channel above 0 is an audio source on the manager's object, made on first use).
// Volumes come from the stored settings "BgmVal" (music) and "SoundVal" (effects), written by
// the scripts; a missing value reads as 0, and a stored value outside 0..1 is used clamped.

#include <map>
#include <string>

#include "core/base.h"
#include "engine/audio/audio_source.h"
#include "engine/core/ref.h"

namespace ZvFramework {

class SoundManager : public Manager {
 public:
  static constexpr const char* kBgmKey = "BgmVal";
  static constexpr const char* kSoundKey = "SoundVal";

  // The music source, made when the manager first becomes active (or on the first music call).
  engine::AudioSource* BgmAudioSource() const { return m_bgm.Get(); }
  // Effect channels by number; a released channel's entry reads as null.
  std::map<int, engine::Ref<engine::AudioSource>> sourceList;

  void OnFirstActive() override { EnsureBgm(); }

  void PlayAudio(engine::AudioClip* clip, int channel = 1, bool loop = false, bool wait = true);
  engine::AudioSource* AddSource(int channel);
  void StopAudio(const std::string& clipName, bool isStop);
  void DeleteAudio(const std::string& clipName);
  void SetAudioValue(const std::string& name, float volume);
  void UpdateAudioVal();
  bool AudioIsTrue(const std::string& clipName) const;
  void LoadAll();
  void StopAll();

  // A stored volume, clamped to 0..1 (NaN reads as 0).
  static float StoredVolume(const std::string& key);

 private:
  engine::AudioSource* EnsureBgm();
  // The live channels whose clip is named `clipName`.
  template <class F>
  void ForChannelsWith(const std::string& clipName, F&& f) const;

  engine::Ref<engine::AudioSource> m_bgm;
};

}  // namespace ZvFramework
