#pragma once
// The tweening layer: tweens change a value over time, the manager advances every running tween
// once per frame (Player::StepFrame calls TweenManager::Update after the per-frame hooks).
//
// Tween: the common part. A tween waits its delay, then runs `duration` seconds per loop for
// `loops` loops (-1: forever; Restart, Yoyo or Incremental), easing the elapsed fraction. It
// calls OnStart once when it first runs, OnUpdate after every change, OnStepComplete at the end
// of each loop, OnComplete at the end, OnKill when it is killed; a completed tween is killed
// unless auto-kill is off. Kill stops it where it is (or at its end with complete = true);
// Complete jumps to the end. A tween with a target (an engine object) is killed without a word
// when the target is destroyed, and can be killed or completed by target or by id.
// Tweener<T>: a value of type T from its value at the start (read through a getter when the tween
// first runs, or given) to an end value, written through a setter. Sequence: tweens and callbacks
// placed on one timeline (Append, Join, Insert, AppendInterval, AppendCallback,
// InsertCallback), playing as one tween with its own loops. PathTween: a position along
// waypoints (linear or Catmull-Rom through them, starting from where the object is), at even
// speed along the path, calling OnWaypointChange with the index of each waypoint it reaches (0,
// the start, included).
//
// Left out, against a full tweening library: speed-based durations, From tweens, custom ease
// curves, rewinding callbacks, look-ahead orientation along paths, and fixed or late update
// kinds. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/scene/math.h"
#include "engine/tween/ease.h"
#include "engine/ui/color.h"

namespace engine {
class SceneObject;
}

namespace engine::tween {

enum class LoopType { Restart = 0, Yoyo = 1, Incremental = 2 };

class Sequence;
class TweenManager;

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  using Callback = std::function<void()>;
  virtual ~Tween() = default;
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // Settings (chainable).
  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& SetId(std::string id);
  Tween& SetTarget(Object* target);
  Tween& SetAutoKill(bool autoKill);
  // True: the tween runs on unscaled time.
  Tween& SetUpdate(bool ignoreTimeScale);
  // The end value is read as an offset from the start value.
  Tween& SetRelative(bool relative = true);
  Tween& OnStart(Callback cb);
  Tween& OnUpdate(Callback cb);
  Tween& OnStepComplete(Callback cb);
  Tween& OnComplete(Callback cb);
  Tween& OnKill(Callback cb);

  // Control.
  void Play() { m_paused = false; }
  void Pause() { m_paused = true; }
  void TogglePause() { m_paused = !m_paused; }
  // Back to the start (values included) and playing; the delay is waited again when asked.
  void Restart(bool includeDelay = true);
  // Jumps to the end and completes (does nothing for a tween that loops forever).
  void Complete();
  // Stops the tween for good; with `complete` it first jumps to its end.
  void Kill(bool complete = false);
  // Moves to `seconds` after the delay (loops included) and plays or pauses.
  void Goto(float seconds, bool andPlay = false);

  // State.
  bool IsActive() const { return !m_killed; }
  bool IsPlaying() const { return !m_killed && !m_paused && !m_complete; }
  bool IsComplete() const { return m_complete; }
  bool IsInSequence() const { return m_parent != nullptr; }
  float Duration(bool includeLoops = true) const;
  float Delay() const { return m_delay; }
  // Seconds after the delay (loops included).
  float Elapsed() const { return m_position; }
  float ElapsedPercentage() const;
  int CompletedLoops() const;
  int Loops() const { return m_loops; }
  Ease ease() const { return m_ease; }
  const std::string& id() const { return m_id; }
  Object* target() const { return m_target.Get(); }
  bool HasTarget() const { return m_hasTarget; }
  float timeScale = 1.0f;

 protected:
  Tween() = default;
  // Takes the start values (once, when the tween first runs).
  virtual void Startup() {}
  // Shows the value at `local` seconds into loop `loopIndex` (0 <= local <= duration).
  virtual void ApplyAt(float local, int loopIndex) = 0;
  // The eased fraction at `local` seconds into a loop of `loopIndex`.
  float EasedFraction(float local, int loopIndex) const;
  bool TargetLost() const { return m_hasTarget && m_target.Get() == nullptr; }
  bool started() const { return m_started; }
  // Called when the tween goes back to its start (restart, a sequence's next loop).
  virtual void OnRewind() {}
  float m_duration = 0.0f;
  bool m_relative = false;
  LoopType m_loopType = LoopType::Restart;

 private:
  friend class Sequence;
  friend class TweenManager;
  // Advances by `dt` seconds; false once the tween is done with (killed).
  bool Advance(float dt);
  // Shows the position `seconds` after the delay, firing the callbacks passed on the way.
  void MoveTo(float seconds);
  // Sequence children: shows the position `t` seconds after the child's placement.
  void DriveTo(float t);
  void ResetForLoop();
  bool EnsureStarted();
  float TotalDuration() const;

  Ease m_ease = Ease::Unset;
  float m_delay = 0.0f;
  float m_delayElapsed = 0.0f;
  float m_position = 0.0f;
  int m_loops = 1;
  std::string m_id;
  Ref<Object> m_target;
  bool m_hasTarget = false;
  bool m_autoKill = true;
  bool m_ignoreTimeScale = false;
  bool m_paused = false;
  bool m_started = false;
  bool m_complete = false;
  bool m_killed = false;
  Sequence* m_parent = nullptr;
  Callback m_onStart, m_onUpdate, m_onStepComplete, m_onComplete, m_onKill;
};

using TweenPtr = std::shared_ptr<Tween>;

template <class T>
class Tweener : public Tween {
 public:
  using Getter = std::function<T()>;
  using Setter = std::function<void(const T&)>;
  Tweener(Getter getter, Setter setter, T end, float duration)
      : m_getter(std::move(getter)), m_setter(std::move(setter)), m_end(end) {
    m_duration = duration;
  }
  const T& startValue() const { return m_start; }
  const T& endValue() const { return m_end; }
  // A start value of its own instead of the getter's (from the next start or now when running).
  Tweener& ChangeStartValue(T start) {
    m_start = start;
    m_startGiven = true;
    return *this;
  }
  Tweener& ChangeEndValue(T end) {
    m_end = end;
    return *this;
  }

 protected:
  void Startup() override {
    if (!m_startGiven && m_getter) m_start = m_getter();
    if (m_relative) m_end = m_start + m_end;
  }
  void ApplyAt(float local, int loopIndex) override {
    if (TargetLost()) return;
    const float f = EasedFraction(local, loopIndex);
    T value = m_start + (m_end - m_start) * f;
    if (m_loopType == LoopType::Incremental) value = value + (m_end - m_start) * static_cast<float>(loopIndex);
    if (m_setter) m_setter(value);
  }

 private:
  Getter m_getter;
  Setter m_setter;
  T m_start{};
  T m_end{};
  bool m_startGiven = false;
};

enum class PathType { Linear = 0, CatmullRom = 1 };

class PathTween : public Tween {
 public:
  using WaypointCallback = std::function<void(int)>;
  PathTween(SceneObject* object, std::vector<Vector3> waypoints, float duration, PathType type, bool local);
  // The waypoints after the start point; change them in place and call RefreshPath.
  std::vector<Vector3>& waypoints() { return m_waypoints; }
  void RefreshPath();
  PathType pathType() const { return m_type; }
  PathTween& OnWaypointChange(WaypointCallback cb) {
    m_onWaypoint = std::move(cb);
    return *this;
  }
  // The point at `fraction` (0..1) of the path's length (the start point as taken at startup).
  Vector3 PointAt(float fraction) const;
  float PathLength() const { return m_length; }

 protected:
  void Startup() override;
  void ApplyAt(float local, int loopIndex) override;

 private:
  void Build();
  Ref<SceneObject> m_object;
  std::vector<Vector3> m_waypoints;
  PathType m_type;
  bool m_local;
  Vector3 m_startPoint;
  std::vector<Vector3> m_samples;
  std::vector<float> m_sampleLengths;  // cumulative
  std::vector<float> m_waypointFractions;
  float m_length = 0.0f;
  int m_lastWaypoint = -1;
  WaypointCallback m_onWaypoint;
};

class Sequence : public Tween {
 public:
  Sequence() = default;
  // Each placed tween leaves the manager's list and plays on the sequence's timeline. A tween
  // already in a sequence, or the sequence itself, is refused with an error.
  Sequence& Append(const TweenPtr& tween);
  Sequence& Join(const TweenPtr& tween);
  Sequence& Insert(float at, const TweenPtr& tween);
  Sequence& Prepend(const TweenPtr& tween);
  Sequence& AppendInterval(float seconds);
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(Callback cb);
  Sequence& InsertCallback(float at, Callback cb);
  int ChildCount() const { return static_cast<int>(m_children.size()); }

 protected:
  void ApplyAt(float local, int loopIndex) override;
  void OnRewind() override;

 private:
  void Drive(float local);
  struct Child {
    float at;
    TweenPtr tween;
  };
  struct Cue {
    float at;
    Callback cb;
  };
  bool Place(float at, const TweenPtr& tween);
  void Recompute();
  std::vector<Child> m_children;
  std::vector<Cue> m_cues;
  float m_lastJoinAt = 0.0f;
  float m_lastLocal = -1.0f;
  int m_lastLoop = 0;
};

class TweenManager {
 public:
  static TweenManager& Instance();
  static Ease defaultEase;

  void Add(const TweenPtr& tween);
  // Advances every top-level tween (scaled or unscaled time, as each asks).
  void Update(float deltaTime, float unscaledDeltaTime);

  // Tweens of `target` / with `id`; returns how many were affected.
  int Kill(const Object* target, bool complete = false);
  int KillById(const std::string& id, bool complete = false);
  int Complete(const Object* target);
  int CompleteById(const std::string& id);
  int Pause(const Object* target);
  int Play(const Object* target);
  void KillAll(bool complete = false);
  bool IsTweening(const Object* target) const;
  int TotalPlayingTweens() const;
  int TotalActiveTweens() const;
  // Drops every tween without callbacks (Player::ResetForTests).
  void Clear();

 private:
  friend class Sequence;
  void Detach(const Tween* tween);
  std::vector<TweenPtr> m_tweens;
  bool m_updating = false;
};

// Makers of the common tweens; each is added to the manager and returned. A tween of an
// engine object has that object as target.
TweenPtr To(std::function<float()> getter, std::function<void(const float&)> setter, float end, float duration);
TweenPtr To(std::function<Vector3()> getter, std::function<void(const Vector3&)> setter, const Vector3& end,
            float duration);
TweenPtr To(std::function<Color()> getter, std::function<void(const Color&)> setter, const Color& end, float duration);
// A float from `start` to `end`, handed to `setter` (no target).
TweenPtr Float(float start, float end, float duration, std::function<void(float)> setter);
std::shared_ptr<Sequence> NewSequence();
std::shared_ptr<PathTween> Path(SceneObject* object, std::vector<Vector3> waypoints, float duration,
                                PathType type = PathType::Linear);
std::shared_ptr<PathTween> LocalPath(SceneObject* object, std::vector<Vector3> waypoints, float duration,
                                     PathType type = PathType::Linear);

}  // namespace engine::tween
