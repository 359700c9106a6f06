#include "engine/video/video_player.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/runtime/time.h"
#include "engine/ui/field_reader.h"

namespace engine {

void VideoPlayer::SetClip(VideoClip* clip) {
  if (clip == m_clip.Get()) return;
  m_clip = clip;
  m_prepared = false;
  m_preparing = false;
  m_playing = false;
  m_time = 0.0;
  m_frame = -1;
}

void VideoPlayer::Prepare() {
  if (m_prepared || m_preparing) return;
  if (m_clip.Get() == nullptr) {
    Log::Warning("VideoPlayer.Prepare: '" + GetName() + "' has no clip to prepare");
    return;
  }
  m_preparing = true;
}

void VideoPlayer::Play() {
  if (m_clip.Get() == nullptr) {
    Log::Warning("VideoPlayer.Play: '" + GetName() + "' has no clip to play");
    return;
  }
  if (!m_prepared) {
    m_playWhenPrepared = true;
    Prepare();
    return;
  }
  if (!m_playing) {
    m_playing = true;
    started.Invoke(*this);
  }
}

void VideoPlayer::Pause() {
  m_playing = false;
  m_playWhenPrepared = false;
}

void VideoPlayer::Stop() {
  m_playing = false;
  m_playWhenPrepared = false;
  m_prepared = false;
  m_preparing = false;
  m_time = 0.0;
  m_frame = -1;
}

std::uint64_t VideoPlayer::frameCount() const { return m_clip ? m_clip->frameCount() : 0; }
double VideoPlayer::frameRate() const { return m_clip ? m_clip->frameRate() : 0.0; }
double VideoPlayer::length() const { return m_clip ? m_clip->length() : 0.0; }

void VideoPlayer::SetFrame(std::int64_t frame) {
  if (frameRate() <= 0.0) return;
  SetTime(static_cast<double>(frame) / frameRate());
}

void VideoPlayer::SetTime(double seconds) {
  m_time = std::max(0.0, seconds);
  UpdateFrame();
}

void VideoPlayer::UpdateFrame() { m_frame = static_cast<std::int64_t>(std::floor(m_time * frameRate() + 1e-9)); }

void VideoPlayer::OnFirstActive() {
  if (m_playOnAwake && m_clip.Get() != nullptr) Play();
}

void VideoPlayer::OnFrame() {
  if (m_preparing) {
    m_preparing = false;
    m_prepared = true;
    prepareCompleted.Invoke(*this);
    if (m_playWhenPrepared && m_prepared) {
      m_playWhenPrepared = false;
      Play();
    }
    return;  // the first frame shows from the next one
  }
  if (!m_playing || m_clip.Get() == nullptr) return;
  m_time += Time::deltaTime() * m_speed;
  UpdateFrame();
  const auto count = static_cast<std::int64_t>(frameCount());
  if (m_frame < count) return;
  if (m_loop && length() > 0.0) {
    // Wrapped the way frames are counted, so a time a hair under the length also starts over.
    m_time = std::max(0.0, m_time - length() * std::floor((m_time + 1e-9) / length()));
    loopPointReached.Invoke(*this);
    UpdateFrame();
  } else {
    m_time = length();
    m_frame = count;
    m_playing = false;
    loopPointReached.Invoke(*this);
  }
}

void VideoPlayer::ApplyFields(const nlohmann::json& fields) {
  FieldReader f(fields);
  f.Read("isLooping", m_loop);
  f.Read("playbackSpeed", m_speed);
  f.Read("playOnAwake", m_playOnAwake);
}

}  // namespace engine
