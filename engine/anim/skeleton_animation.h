#pragma once
// Skeletal animation without meshes or bones: a skeleton knows its animations by name and
// duration, an animation state plays them on numbered tracks, and a SkeletonGraphic component
// advances the state each frame and applies it.
//
// Tracks: SetAnimation replaces what a track plays (the queue is dropped); AddAnimation queues
// an entry after the last one of the track. A queued entry with delay > 0 starts when the entry
// before it has played `delay` seconds of track time; with delay <= 0 it starts when that entry
// ends, plus `delay`. An entry completes each time its track time passes a multiple of its
// duration (once for an entry that does not loop, which then holds its last pose). The
// Complete event is raised after the state has advanced, so listeners may set and queue
// animations. Time scale multiplies the time of every track.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/event.h"
#include "engine/scene/component.h"

namespace engine {

struct TrackEntry {
  int trackIndex = 0;
  std::string animationName;
  float duration = 0.0f;
  bool loop = false;
  float delay = 0.0f;
  float trackTime = 0.0f;
  int completions = 0;
};

class SkeletonData {
 public:
  void AddAnimation(const std::string& name, float duration) { m_animations[name] = duration; }
  bool HasAnimation(const std::string& name) const { return m_animations.count(name) != 0; }
  // -1 for an unknown animation.
  float Duration(const std::string& name) const;

 private:
  std::map<std::string, float> m_animations;
};

class Skeleton {
 public:
  void SetToSetupPose() { m_pose = "setup"; }
  // What the last apply showed: "setup", or "name@time" per track joined by ", ".
  const std::string& pose() const { return m_pose; }
  void SetPose(std::string pose) { m_pose = std::move(pose); }

 private:
  std::string m_pose = "setup";
};

class AnimationState {
 public:
  explicit AnimationState(std::shared_ptr<const SkeletonData> data) : m_data(std::move(data)) {}

  // Null, with a warning, for an animation the skeleton lacks.
  std::shared_ptr<TrackEntry> SetAnimation(int track, const std::string& name, bool loop);
  std::shared_ptr<TrackEntry> AddAnimation(int track, const std::string& name, bool loop, float delay);
  void ClearTracks();
  void ClearTrack(int track);
  std::shared_ptr<TrackEntry> GetCurrent(int track) const;
  int QueuedCount(int track) const;

  void Update(float delta);
  void Apply(Skeleton& skeleton) const;

  float TimeScale = 1.0f;
  Event<TrackEntry&> Start;
  Event<TrackEntry&> Complete;

 private:
  struct Track {
    std::shared_ptr<TrackEntry> current;
    std::vector<std::shared_ptr<TrackEntry>> queue;
  };
  std::shared_ptr<TrackEntry> MakeEntry(int track, const std::string& name, bool loop, float delay) const;
  Track& TrackAt(int track);

  std::shared_ptr<const SkeletonData> m_data;
  std::map<int, Track> m_tracks;
};

// The skeletal animation component of a UI element.
class SkeletonGraphic : public Component {
 public:
  FrameHooks hooks() const override { return FrameHooks::Frame; }

  // Null until the component has skeleton data and is initialised.
  AnimationState* animationState() const { return m_state.get(); }
  const std::shared_ptr<AnimationState>& sharedAnimationState() const { return m_state; }
  Skeleton& skeleton() { return m_skeleton; }
  const std::shared_ptr<SkeletonData>& skeletonData() const { return m_data; }
  void SetSkeletonData(std::shared_ptr<SkeletonData> data) { m_data = std::move(data); }
  // Builds the animation state over the skeleton data; false without data.
  bool Initialize();

  float timeScale = 1.0f;
  bool freeze = false;

  void OnCreate() override;
  void OnFrame() override;
  // Fields: "animations": {"name": duration, ...}, "timeScale", "initialize" (default true: the
  // state exists from creation; false leaves it to Initialize).
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  std::shared_ptr<SkeletonData> m_data;
  std::shared_ptr<AnimationState> m_state;
  Skeleton m_skeleton;
  bool m_initializeOnCreate = true;
};

}  // namespace engine
