#pragma once
// VideoPlayer: plays a video clip's timeline. Prepare (or Play, which prepares first) completes
// on the next frame and raises prepareCompleted; while playing, the time advances each frame by
// the scaled frame time times playbackSpeed, `frame` follows it, and reaching the clip's frame
// count raises loopPointReached: a looping player starts over, another stops on its last frame
// count. Events carry the player. Changing the clip unprepares it.
//
// The source is a clip or a file (source Url, the file's path or address in `url`). A file is
// not opened here: it prepares and plays like a clip whose length nobody knows, so its time runs
// while it plays, its frame stays -1 and it never reaches a loop point.
//
// No frames are decoded: the target texture stays empty, audio tracks, seeking by frame
// accuracy and render modes are left out.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/asset.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/scene/component.h"

namespace engine {

enum class VideoSource { VideoClip = 0, Url = 1 };

class VideoPlayer : public Component {
 public:
  VideoSource source() const { return m_source; }
  void SetSource(VideoSource source);
  VideoClip* clip() const { return m_clip.Get(); }
  // Also makes the clip the source.
  void SetClip(VideoClip* clip);
  const std::string& url() const { return m_url; }
  // Also makes the file the source.
  void SetUrl(std::string url);
  bool isLooping() const { return m_loop; }
  void SetIsLooping(bool loop) { m_loop = loop; }
  float playbackSpeed() const { return m_speed; }
  void SetPlaybackSpeed(float speed) { m_speed = speed; }
  bool playOnAwake() const { return m_playOnAwake; }
  void SetPlayOnAwake(bool value) { m_playOnAwake = value; }

  void Prepare();
  void Play();
  void Pause();
  void Stop();

  bool isPrepared() const { return m_prepared; }
  bool isPlaying() const { return m_playing; }
  bool isPaused() const { return m_prepared && !m_playing && m_time > 0.0; }
  // Current frame index; -1 before the first frame shows.
  std::int64_t frame() const { return m_frame; }
  void SetFrame(std::int64_t frame);
  std::uint64_t frameCount() const;
  double frameRate() const;
  double time() const { return m_time; }
  void SetTime(double seconds);
  double length() const;
  Texture2D* texture() const { return nullptr; }

  Event<VideoPlayer&> prepareCompleted;
  Event<VideoPlayer&> loopPointReached;
  Event<VideoPlayer&> started;

  FrameHooks hooks() const override { return FrameHooks::Frame; }
  void OnFirstActive() override;
  void OnFrame() override;
  // Fields: "isLooping", "playbackSpeed", "playOnAwake", "url" (a file source).
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  void UpdateFrame();
  void Unprepare();
  bool HasSource() const;
  VideoSource m_source = VideoSource::VideoClip;
  Ref<VideoClip> m_clip;
  std::string m_url;
  bool m_loop = false;
  float m_speed = 1.0f;
  bool m_playOnAwake = true;
  bool m_preparing = false;
  bool m_prepared = false;
  bool m_playWhenPrepared = false;
  bool m_playing = false;
  double m_time = 0.0;
  std::int64_t m_frame = -1;
};

}  // namespace engine
