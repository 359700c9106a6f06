#pragma once
// AudioSource: plays an audio clip on its scene object. There is no sound device: a source keeps
// its play state and playback time, advanced each frame by the scaled frame time, and writes
// what starts, stops and ends to the audio log when one is open (AudioLog).
//
// Playing needs an enabled source on an active object and a clip whose audio data loads (Play
// loads it when needed); otherwise Play logs a warning and nothing plays. A non-looping clip
// ends when its length is reached (a clip of unknown length, 0, ends on the next frame); a
// looping one wraps around. Disabling the source stops it. Volumes are kept in 0..1.

#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/ref.h"
#include "engine/scene/component.h"

namespace engine {

class AudioSource : public Component {
 public:
  FrameHooks hooks() const override { return FrameHooks::Frame; }

  AudioClip* clip() const { return m_clip.Get(); }
  // A different clip stops the source and starts again from 0.
  void SetClip(AudioClip* clip);
  float volume() const { return m_volume; }
  void SetVolume(float volume);
  bool loop() const { return m_loop; }
  void SetLoop(bool loop) { m_loop = loop; }
  bool mute() const { return m_mute; }
  void SetMute(bool mute) { m_mute = mute; }

  // Playing the clip (paused counts as not playing).
  bool isPlaying() const { return m_playing && !m_paused; }
  bool isPaused() const { return m_playing && m_paused; }
  // Seconds into the clip.
  float time() const { return m_time; }

  // From the start, also when already playing.
  void Play();
  void Stop();
  void Pause();
  void UnPause();
  // Plays `clip` once beside the source's own clip, at volume x volumeScale; not affected by Stop
  // of the main clip's state, ended by disabling the source.
  void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);
  int oneShotCount() const { return static_cast<int>(m_oneShots.size()); }

  void OnFrame() override;
  void OnDisable() override;

 private:
  struct OneShot {
    Ref<AudioClip> clip;
    float time = 0;
    float length = 0;
  };
  bool Ready(AudioClip* clip, const char* operation);
  void Record(const std::string& what, AudioClip* clip) const;

  Ref<AudioClip> m_clip;
  float m_volume = 1.0f;
  bool m_loop = false;
  bool m_mute = false;
  bool m_playing = false;
  bool m_paused = false;
  float m_time = 0;
  std::vector<OneShot> m_oneShots;
};

// Where played audio is written: one line per event, "<time> <event> <clip> <object> vol=<v>"
// with the scaled time in seconds. Closed by default. Main thread only.
class AudioLog {
 public:
  // Starts an empty log file at `path`; false when it cannot be written.
  static bool Open(const std::string& path);
  static void Close();
  static bool IsOpen();
  static void Write(const std::string& line);
};

}  // namespace engine
