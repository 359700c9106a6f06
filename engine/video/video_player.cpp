/*
 * Runs a video's clock without decoding anything. Play on an unprepared player only records the
 * wish and starts preparing; the next OnFrame completes that and calls Play again. From then on
 * OnFrame advances m_time, derives m_frame from it and handles the clip's end. Handlers run in the
 * middle of OnFrame and may change the player, so state is set before each event.
 */
#include "engine/video/video_player.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/runtime/time.h"
#include "engine/ui/field_reader.h"

namespace engine {

void VideoPlayer::Unprepare() {
  m_prepared = false;
  m_preparing = false;
  m_playing = false;
  m_time = 0.0;
  m_frame = -1;
}

void VideoPlayer::SetSource(VideoSource source) {
  if (source == m_source) return;
  m_source = source;
  Unprepare();
}

// The same clip still counts as a change while the source is a url.
void VideoPlayer::SetClip(VideoClip* clip) {
  if (clip == m_clip.Get() && m_source == VideoSource::VideoClip) return;
  m_clip = clip;
  m_source = VideoSource::VideoClip;
  Unprepare();
}

void VideoPlayer::SetUrl(std::string url) {
  if (url == m_url && m_source == VideoSource::Url) return;
  m_url = std::move(url);
  m_source = VideoSource::Url;
  Unprepare();
}

bool VideoPlayer::HasSource() const { return m_source == VideoSource::Url ? !m_url.empty() : m_clip.Get() != nullptr; }

void VideoPlayer::Prepare() {
  if (m_prepared || m_preparing) return;
  if (!HasSource()) {
    Log::Warning("VideoPlayer.Prepare: '" + GetName() + "' has no " + (m_source == VideoSource::Url ? "url" : "clip") +
                 " to prepare");
    return;
  }
  m_preparing = true;
}

void VideoPlayer::Play() {
  if (!HasSource()) {
    Log::Warning("VideoPlayer.Play: '" + GetName() + "' has no " + (m_source == VideoSource::Url ? "url" : "clip") +
                 " to play");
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

// Also cancels a start still waiting for preparation, though the preparation itself goes on.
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

// A file source has no known frames: counts, rate and length read 0.
std::uint64_t VideoPlayer::frameCount() const {
  return m_source == VideoSource::VideoClip && m_clip ? m_clip->frameCount() : 0;
}
double VideoPlayer::frameRate() const {
  return m_source == VideoSource::VideoClip && m_clip ? m_clip->frameRate() : 0.0;
}
double VideoPlayer::length() const { return m_source == VideoSource::VideoClip && m_clip ? m_clip->length() : 0.0; }

void VideoPlayer::SetFrame(std::int64_t frame) {
  // A url source or a missing clip has rate 0, so this also guards the division below.
  if (frameRate() <= 0.0) return;
  SetTime(static_cast<double>(frame) / frameRate());
}

void VideoPlayer::SetTime(double seconds) {
  m_time = std::max(0.0, seconds);
  UpdateFrame();
}

void VideoPlayer::UpdateFrame() {
  if (m_source == VideoSource::Url) return;  // no frames known
  // The small addend keeps a time that rounded just under a frame boundary, as frame / rate can,
  // from showing the frame before. At 30 frames per second, 0.5 s gives frame 15.
  m_frame = static_cast<std::int64_t>(std::floor(m_time * frameRate() + 1e-9));
}

void VideoPlayer::OnFirstActive() {
  if (m_playOnAwake && HasSource()) Play();
}

void VideoPlayer::OnFrame() {
  if (m_preparing) {
    m_preparing = false;
    m_prepared = true;
    prepareCompleted.Invoke(*this);
    // A prepareCompleted handler may have changed the source, which clears m_prepared, so it is
    // tested again. If the handler already called Play, this second call finds m_playing set and
    // raises nothing.
    if (m_playWhenPrepared && m_prepared) {
      m_playWhenPrepared = false;
      Play();
    }
    return;  // the first frame shows from the next one
  }
  if (!m_playing || !HasSource()) return;
  m_time += Time::deltaTime() * m_speed;
  if (m_source == VideoSource::Url) return;
  UpdateFrame();
  const auto count = static_cast<std::int64_t>(frameCount());
  if (m_frame < count) return;
  // Whole lengths are subtracted, so the overshoot carries over: 10.25 s in a 10 s clip becomes
  // 0.25.
  if (m_loop && length() > 0.0) {
    // Wrapped the way frames are counted, so a time a hair under the length also starts over.
    m_time = std::max(0.0, m_time - length() * std::floor((m_time + 1e-9) / length()));
    loopPointReached.Invoke(*this);
    UpdateFrame();
  } else {
    m_time = length();
    m_frame = count;
    // Cleared before the event, so a handler can rewind and call Play without being overridden
    // afterwards.
    m_playing = false;
    loopPointReached.Invoke(*this);
  }
}

void VideoPlayer::ApplyFields(const nlohmann::json& fields) {
  FieldReader f(fields);
  f.Read("isLooping", m_loop);
  f.Read("playbackSpeed", m_speed);
  f.Read("playOnAwake", m_playOnAwake);
  std::string url;
  if (f.Read("url", url)) SetUrl(std::move(url));
}

}  // namespace engine
