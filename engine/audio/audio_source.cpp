/*
 * Simulates playback by advancing clocks, with an optional text log as its only output. Play and
 * PlayOneShot first pass Ready, which loads the clip's data if needed; OnFrame then moves the main
 * clip and the one-shots forward by the scaled frame time and ends those that reach their length.
 * State changes of the main clip and one-shot starts go through Record to AudioLog, whose single
 * file is shared by all sources.
 */
#include "engine/audio/audio_source.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

#include "engine/core/log.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene_object.h"

namespace engine {

namespace {
std::unique_ptr<std::ofstream>& LogFile() {
  static std::unique_ptr<std::ofstream> file;
  return file;
}
}  // namespace

bool AudioLog::Open(const std::string& path) {
  // Opened in a local first, so a failure leaves the log already open in place.
  auto file = std::make_unique<std::ofstream>(path, std::ios::trunc);
  if (!*file) {
    Log::Error("AudioLog: cannot write " + path);
    return false;
  }
  LogFile() = std::move(file);
  return true;
}

void AudioLog::Close() { LogFile().reset(); }
bool AudioLog::IsOpen() { return LogFile() != nullptr; }

void AudioLog::Write(const std::string& line) {
  if (!LogFile()) return;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%.3f ", Time::time());
  *LogFile() << stamp << line << '\n';
  // Flushed line by line, so a reader sees each event at once.
  LogFile()->flush();
}

void AudioSource::Record(const std::string& what, AudioClip* c) const {
  if (!AudioLog::IsOpen()) return;
  char vol[32];
  std::snprintf(vol, sizeof vol, " vol=%.2f%s", m_volume, m_mute ? " muted" : "");
  // The clip can be null here, for example when it was destroyed while playing and Stop is then
  // called; it is logged as "-".
  AudioLog::Write(what + " " + (c != nullptr ? c->GetName() : std::string("-")) + " " + GetName() + vol);
}

void AudioSource::SetClip(AudioClip* c) {
  if (c == m_clip.Get()) return;
  // Stops before the clip is replaced, so that the stop line names the old clip.
  if (m_playing) Stop();
  m_clip = c;
  m_time = 0;
}

void AudioSource::SetVolume(float v) {
  // NaN fails both comparisons below and would otherwise be stored as the volume.
  if (std::isnan(v)) v = 0;
  m_volume = v < 0 ? 0 : (v > 1 ? 1 : v);
}

bool AudioSource::Ready(AudioClip* c, const char* operation) {
  const std::string where = std::string("AudioSource.") + operation + " on " + GetName();
  if (!isActiveAndEnabled()) {
    Log::Warning(where + ": the source is not active and enabled");
    return false;
  }
  if (c == nullptr) {
    Log::Warning(where + ": no clip");
    return false;
  }
  if (c->loadState() != AudioClip::LoadState::Loaded && !c->LoadAudioData()) {
    Log::Warning(where + ": the audio data of " + c->GetName() + " does not load");
    return false;
  }
  return true;
}

void AudioSource::Play() {
  if (!Ready(m_clip.Get(), "Play")) return;
  m_playing = true;
  m_paused = false;
  m_time = 0;
  Record("play", m_clip.Get());
}

void AudioSource::Stop() {
  if (!m_playing) return;
  m_playing = false;
  m_paused = false;
  m_time = 0;
  Record("stop", m_clip.Get());
}

void AudioSource::Pause() {
  if (!m_playing || m_paused) return;
  m_paused = true;
  Record("pause", m_clip.Get());
}

void AudioSource::UnPause() {
  if (!m_playing || !m_paused) return;
  m_paused = false;
  Record("resume", m_clip.Get());
}

void AudioSource::PlayOneShot(AudioClip* c, float volumeScale) {
  if (!Ready(c, "PlayOneShot")) return;
  // The length is taken once at the start, so OnFrame can compare times without reading the header
  // again.
  m_oneShots.push_back({c, 0, c->length()});
  Record("oneshot", c);
}

void AudioSource::OnFrame() {
  const float dt = static_cast<float>(Time::deltaTime());
  for (auto it = m_oneShots.begin(); it != m_oneShots.end();) {
    it->time += dt;
    // A destroyed clip reads as null and its one-shot goes too. With length 0 it goes on the next
    // frame.
    if (!it->clip || it->time >= it->length) {
      it = m_oneShots.erase(it);
    } else {
      ++it;
    }
  }
  if (!m_playing || m_paused) return;
  AudioClip* c = m_clip.Get();
  if (c == nullptr) {
    m_playing = false;
    m_time = 0;
    return;
  }
  const float length = c->length();
  m_time += dt;
  if (m_time < length) return;
  // The remainder carries over: with a length of 2, a time of 4.5 wraps to 0.5. Length 0 is kept
  // out because fmod would give NaN, so such a clip ends even when looping.
  if (m_loop && length > 0) {
    m_time = std::fmod(m_time, length);
    return;
  }
  m_playing = false;
  m_time = 0;
  Record("end", c);
}

void AudioSource::OnDisable() {
  // Stop logs the main clip if it was playing; the one-shots are dropped without a line.
  Stop();
  m_oneShots.clear();
}

}  // namespace engine
