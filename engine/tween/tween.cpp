/*
 * Moves tweens along their own timelines and fires their callbacks. TweenManager::Update hands
 * each listed tween its frame time, Advance takes off the delay, and MoveTo shows the new position
 * through the virtual ApplyAt before it fires callbacks. A sequence takes its children out of the
 * manager's list and drives them itself through DriveTo, which sets a position instead of adding
 * time, so children never pass through Advance. Callbacks may kill or change a tween in the middle
 * of a step, so m_killed is tested again after calls out. Killed tweens stay in the list until a
 * sweep, normally the one at the end of Update.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"

namespace engine::tween {
namespace {

// Build also uses this as the distance between waypoints in the sample list. Three points make two
// segments and 33 samples, with the waypoints at samples 0, 16 and 32.
constexpr int kSamplesPerSegment = 16;

// Calling an empty std::function throws, so callbacks that were never set are skipped here.
template <class F>
void Call(const F& cb) {
  if (cb) {
    auto copy = cb;  // the callback may replace itself
    copy();
  }
}

}  // namespace

// Read at every evaluation, not when a tween is made, so a change also reaches running tweens
// whose ease is still Unset.
Ease TweenManager::defaultEase = Ease::OutQuad;

// ---- Tween -------------------------------------------------------------------------------------

Tween& Tween::SetEase(Ease ease) {
  m_ease = ease;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  m_delay = std::max(0.0f, seconds);
  return *this;
}
// Any negative count becomes -1 and 0 becomes 1, so a finite tween has at least one loop; MoveTo
// relies on that for its last loop index.
Tween& Tween::SetLoops(int loops, LoopType type) {
  m_loops = loops < 0 ? -1 : std::max(1, loops);
  m_loopType = type;
  return *this;
}
Tween& Tween::SetId(std::string id) {
  m_id = std::move(id);
  return *this;
}
// m_hasTarget is kept apart from the reference so that a destroyed target can be told from a tween
// that never had one.
Tween& Tween::SetTarget(Object* target) {
  m_target = target;
  m_hasTarget = target != nullptr;
  return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
  m_autoKill = autoKill;
  return *this;
}
Tween& Tween::SetUpdate(bool ignoreTimeScale) {
  m_ignoreTimeScale = ignoreTimeScale;
  return *this;
}
// Tweener reads this once, in Startup, so it has to be set before the tween first runs.
Tween& Tween::SetRelative(bool relative) {
  m_relative = relative;
  return *this;
}
// There is one slot per event: setting a callback again replaces the earlier one.
Tween& Tween::OnStart(Callback cb) {
  m_onStart = std::move(cb);
  return *this;
}
Tween& Tween::OnUpdate(Callback cb) {
  m_onUpdate = std::move(cb);
  return *this;
}
Tween& Tween::OnStepComplete(Callback cb) {
  m_onStepComplete = std::move(cb);
  return *this;
}
Tween& Tween::OnComplete(Callback cb) {
  m_onComplete = std::move(cb);
  return *this;
}
Tween& Tween::OnKill(Callback cb) {
  m_onKill = std::move(cb);
  return *this;
}

// Infinity for endless loops lets the std::min in DriveTo and the comparison in Goto work without
// a special case.
float Tween::TotalDuration() const {
  if (m_loops < 0) return std::numeric_limits<float>::infinity();
  return m_duration * static_cast<float>(m_loops);
}

float Tween::Duration(bool includeLoops) const { return includeLoops ? TotalDuration() : m_duration; }

// An endless tween reports the fraction of its current loop: duration 2 at position 5 gives 0.5. A
// finite one counts all loops, so three loops of 2 seconds at position 3 also give 0.5.
float Tween::ElapsedPercentage() const {
  const float total = TotalDuration();
  if (!std::isfinite(total)) return m_duration > 0.0f ? std::fmod(m_position, m_duration) / m_duration : 1.0f;
  return total > 0.0f ? std::min(1.0f, m_position / total) : (m_complete ? 1.0f : 0.0f);
}

// The small addition keeps a position that rounding left just under a loop boundary from counting
// one loop short. A tween of zero length has no position to divide, so m_complete decides.
int Tween::CompletedLoops() const {
  if (m_duration <= 0.0f) return m_complete ? std::max(1, m_loops) : 0;
  const int done = static_cast<int>(std::floor(m_position / m_duration + 1e-6f));
  return m_loops < 0 ? done : std::min(done, m_loops);
}

// Yoyo flips the fraction before easing, so odd loops run the same curve backwards: duration 2,
// local 0.5 in loop 1 turns 0.25 into 0.75. A zero duration counts as fraction 1, the end of the
// loop.
float Tween::EasedFraction(float local, int loopIndex) const {
  float f = m_duration > 0.0f ? local / m_duration : 1.0f;
  if (m_loopType == LoopType::Yoyo && loopIndex % 2 == 1) f = 1.0f - f;
  return Evaluate(m_ease == Ease::Unset ? TweenManager::defaultEase : m_ease, f);
}

// The flag is set before Startup and OnStart, so a callback that moves the tween cannot start it a
// second time. The result is false when OnStart killed the tween.
bool Tween::EnsureStarted() {
  if (!m_started) {
    m_started = true;
    Startup();
    Call(m_onStart);
  }
  return !m_killed;
}

bool Tween::Advance(float dt) {
  if (m_killed) return false;
  // Tested before the pause, so paused and completed tweens with a lost target are dropped too.
  if (TargetLost()) {
    // The target is gone: the tween ends without touching it.
    m_killed = true;
    return false;
  }
  if (m_paused || m_complete) return true;
  dt *= timeScale;
  // Once started, a step that is zero, negative or NaN changes nothing. A tween that has not
  // started goes on, so without a delay it takes its start value even in a frame of zero length.
  if (!(dt > 0.0f) && m_started) return true;
  if (m_delayElapsed < m_delay) {
    m_delayElapsed += std::max(0.0f, dt);
    if (m_delayElapsed < m_delay) return true;
    // Time beyond the delay is carried into the tween: with a delay of 0.5, 0.4 already waited and
    // a step of 0.2, it starts at position 0.1.
    dt = m_delayElapsed - m_delay;
    m_delayElapsed = m_delay;
  }
  MoveTo(m_position + std::max(0.0f, dt));
  return !m_killed;
}

void Tween::MoveTo(float seconds) {
  if (!EnsureStarted()) return;
  const float total = TotalDuration();
  seconds = std::max(0.0f, seconds);
  if (m_loops >= 0) seconds = std::min(seconds, total);
  // Must be read before m_position changes, since CompletedLoops is worked out from it.
  const int loopsBefore = CompletedLoops();
  m_position = seconds;
  int loopIndex = 0;
  float local = 0.0f;
  if (m_duration <= 0.0f) {
    loopIndex = std::max(0, m_loops - 1);
  } else {
    loopIndex = static_cast<int>(std::floor(seconds / m_duration));
    local = seconds - static_cast<float>(loopIndex) * m_duration;
    // The exact end belongs to the last loop, not to the start of another. With duration 2 and 3
    // loops, 6 seconds gives index 3, which becomes loop 2 at local 2.
    if (m_loops >= 0 && loopIndex >= m_loops) {
      loopIndex = m_loops - 1;
      local = m_duration;
    }
  }
  ApplyAt(local, loopIndex);
  if (m_killed) return;
  Call(m_onUpdate);
  if (m_killed) return;
  const bool finished = m_loops >= 0 && seconds >= total;
  const int loopsAfter = finished ? std::max(1, m_loops) : CompletedLoops();
  // One call per loop boundary passed: a jump from 0.5 to 3.2 with duration 1 and 5 loops calls it
  // three times. Moving backwards calls nothing.
  for (int i = loopsBefore; i < loopsAfter && !m_killed; ++i) Call(m_onStepComplete);
  if (finished && !m_complete && !m_killed) {
    m_complete = true;
    Call(m_onComplete);
    // Children of a sequence are not auto-killed, because the sequence's next loop or restart
    // plays them again.
    if (m_autoKill && m_parent == nullptr) Kill();
  }
}

void Tween::DriveTo(float t) {
  if (m_killed || t < m_delay) return;
  const float pos = std::min(t - m_delay, TotalDuration());
  // A finished child is left alone, otherwise it would write its end value every frame over what
  // later children set.
  if (m_complete && pos >= TotalDuration()) return;
  MoveTo(pos);
}

void Tween::ResetForLoop() {
  m_complete = false;
  m_position = 0.0f;
  // Applied directly instead of through MoveTo, so rewinding fires none of this tween's own
  // callbacks. A tween that never started has no start value to show yet.
  if (m_started && !m_killed) ApplyAt(0.0f, 0);
  OnRewind();
}

// m_started stays set, so the start values taken at the first run are kept and OnStart is not
// called again.
void Tween::Restart(bool includeDelay) {
  if (m_killed) return;
  m_complete = false;
  m_paused = false;
  m_position = 0.0f;
  if (includeDelay) m_delayElapsed = 0.0f;
  if (m_started) ApplyAt(0.0f, 0);
  OnRewind();
}

void Tween::Complete() {
  if (m_killed || m_complete || m_loops < 0) return;
  // The delay is marked as waited, and MoveTo then starts the tween if needed and fires the
  // update, step and completion callbacks.
  m_delayElapsed = m_delay;
  MoveTo(TotalDuration());
}

void Tween::Kill(bool complete) {
  if (m_killed) return;
  if (complete) {
    const bool autoKill = m_autoKill;
    // Auto-kill is held off while completing, so that the kill happens below.
    m_autoKill = false;
    Complete();
    m_autoKill = autoKill;
  }
  // A completion callback may already have killed the tween; without this test OnKill would run
  // twice. The flag is set before OnKill for the same reason.
  if (m_killed) return;
  m_killed = true;
  Call(m_onKill);
}

void Tween::Goto(float seconds, bool andPlay) {
  if (m_killed) return;
  m_delayElapsed = m_delay;
  // Going back before the end clears completion, so OnComplete fires again when the end is
  // reached.
  if (seconds < TotalDuration()) m_complete = false;
  MoveTo(seconds);
  m_paused = !andPlay;
}

// ---- Path --------------------------------------------------------------------------------------

PathTween::PathTween(SceneObject* object, std::vector<Vector3> waypoints, float duration, PathType type, bool local)
    : m_object(object), m_waypoints(std::move(waypoints)), m_type(type), m_local(local) {
  m_duration = duration;
  SetTarget(object);
}

void PathTween::Startup() {
  if (SceneObject* o = m_object.Get()) {
    m_startPoint = m_local ? o->transform().GetLocalPosition() : o->transform().GetPosition();
  }
  Build();
}

void PathTween::RefreshPath() {
  // Before the start there is nothing to refresh: Startup builds the path from the waypoints as
  // they are then.
  if (started()) Build();
}

void PathTween::Build() {
  // Turns the points into straight pieces with running lengths, which is what lets PointAt move at
  // even speed however far apart the waypoints are.
  std::vector<Vector3> pts;
  pts.push_back(m_startPoint);
  pts.insert(pts.end(), m_waypoints.begin(), m_waypoints.end());
  m_samples.clear();
  m_sampleLengths.clear();
  m_waypointFractions.clear();
  const size_t n = pts.size();
  if (m_type == PathType::Linear || n < 2) {
    m_samples = pts;
  } else {
    // Catmull-Rom through every point, with mirrored control points at both ends.
    auto at = [&pts, n](long i) -> Vector3 {
      if (i < 0) return pts[0] * 2.0f - pts[1];
      if (i >= static_cast<long>(n)) return pts[n - 1] * 2.0f - pts[n - 2];
      return pts[static_cast<size_t>(i)];
    };
    for (size_t s = 0; s + 1 < n; ++s) {
      // The segment runs from p1 to p2; p0 and p3 only shape the tangents. At t = 0 the formula
      // gives exactly p1, so each segment's first sample is its waypoint.
      const Vector3 p0 = at(static_cast<long>(s) - 1), p1 = at(static_cast<long>(s)), p2 = at(static_cast<long>(s) + 1),
                    p3 = at(static_cast<long>(s) + 2);
      for (int k = 0; k < kSamplesPerSegment; ++k) {
        const float t = static_cast<float>(k) / kSamplesPerSegment;
        const float t2 = t * t, t3 = t2 * t;
        m_samples.push_back((p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
                             (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
                            0.5f);
      }
    }
    // The loop stops at t = 15/16 of the last segment, so the final point is added here.
    m_samples.push_back(pts[n - 1]);
  }
  float sum = 0.0f;
  for (size_t i = 0; i < m_samples.size(); ++i) {
    if (i > 0) sum += Vector3::Distance(m_samples[i - 1], m_samples[i]);
    m_sampleLengths.push_back(sum);
  }
  m_length = sum;
  const size_t stride = m_type == PathType::Linear || n < 2 ? 1 : kSamplesPerSegment;
  for (size_t w = 0; w < n; ++w) {
    const size_t idx = std::min(w * stride, m_sampleLengths.size() - 1);
    // Linear pieces of length 3 and 1 give fractions 0, 0.75 and 1. A path without length gives 0
    // for every waypoint.
    m_waypointFractions.push_back(m_length > 0.0f ? m_sampleLengths[idx] / m_length : 0.0f);
  }
}

Vector3 PathTween::PointAt(float fraction) const {
  if (m_samples.empty()) return m_startPoint;
  if (m_samples.size() == 1 || m_length <= 0.0f) return m_samples.front();
  // The clamp holds the object at an end of the path when an ease leaves 0..1.
  const float d = std::clamp(fraction, 0.0f, 1.0f) * m_length;
  const auto it = std::lower_bound(m_sampleLengths.begin(), m_sampleLengths.end(), d);
  if (it == m_sampleLengths.begin()) return m_samples.front();
  if (it == m_sampleLengths.end()) return m_samples.back();
  // The sample at hi is the first at or beyond d. With running lengths 0, 3, 4 and fraction 0.5, d
  // is 2, hi is 1 and t is 2/3.
  const size_t hi = static_cast<size_t>(it - m_sampleLengths.begin());
  const float span = m_sampleLengths[hi] - m_sampleLengths[hi - 1];
  const float t = span > 0.0f ? (d - m_sampleLengths[hi - 1]) / span : 1.0f;
  return Vector3::LerpUnclamped(m_samples[hi - 1], m_samples[hi], t);
}

void PathTween::ApplyAt(float local, int loopIndex) {
  SceneObject* o = m_object.Get();
  if (o == nullptr) return;
  const float f = EasedFraction(local, loopIndex);
  const Vector3 p = PointAt(f);
  if (m_local) {
    o->transform().SetLocalPosition(p);
  } else {
    o->transform().SetPosition(p);
  }
  int reached = -1;
  for (size_t i = 0; i < m_waypointFractions.size(); ++i) {
    if (m_waypointFractions[i] <= f + 1e-6f) reached = static_cast<int>(i);
  }
  // After a move back, the mark goes one below the waypoint now reached, so the loop reports that
  // one again: a restart from waypoint 3 sets it to -1 and reports 0.
  if (reached < m_lastWaypoint) m_lastWaypoint = reached - 1;
  // A step that passes several waypoints reports each in order. The callback is copied because it
  // may replace itself, and it may also kill the tween.
  while (m_lastWaypoint < reached) {
    ++m_lastWaypoint;
    if (m_onWaypoint) {
      auto cb = m_onWaypoint;
      cb(m_lastWaypoint);
      if (!IsActive()) return;
    }
  }
}

// ---- Sequence ----------------------------------------------------------------------------------

bool Sequence::Place(float at, const TweenPtr& tween) {
  if (!tween) {
    Log::Error("Sequence: a null tween cannot be placed");
    return false;
  }
  if (tween.get() == this || tween->m_parent != nullptr) {
    Log::Error("Sequence: the tween is already in a sequence (or is this one); each tween plays in one place");
    return false;
  }
  if (tween->m_loops < 0) {
    // An endless child would make the sequence's length infinite, leaving no end to append to.
    Log::Warning("Sequence: a tween looping forever plays one loop inside a sequence");
    tween->m_loops = 1;
  }
  // Leaving the manager's list keeps the tween from being advanced by both the manager and the
  // sequence.
  TweenManager::Instance().Detach(tween.get());
  tween->m_parent = this;
  tween->m_paused = false;
  m_children.push_back({std::max(0.0f, at), tween});
  Recompute();
  return true;
}

// The length only grows here, so time added by AppendInterval, which has no child behind it, is
// kept.
void Sequence::Recompute() {
  for (const Child& c : m_children) {
    m_duration = std::max(m_duration, c.at + c.tween->m_delay + c.tween->TotalDuration());
  }
  for (const Cue& q : m_cues) m_duration = std::max(m_duration, q.at);
}

Sequence& Sequence::Append(const TweenPtr& tween) {
  // Taken before Place, which lengthens the sequence. Appending a 1 second tween with a 0.5 delay
  // to a 2 second sequence places it at 2 and makes the length 3.5; a Join then also starts at 2.
  const float at = m_duration;
  if (Place(at, tween)) m_lastJoinAt = at;
  return *this;
}

Sequence& Sequence::Join(const TweenPtr& tween) {
  Place(m_lastJoinAt, tween);
  return *this;
}

Sequence& Sequence::Insert(float at, const TweenPtr& tween) {
  Place(at, tween);
  return *this;
}

Sequence& Sequence::Prepend(const TweenPtr& tween) {
  // A tween that Place would refuse goes straight there for its error, before anything is shifted.
  if (!tween || tween.get() == this || tween->m_parent != nullptr) return Insert(0.0f, tween);
  // An endless tween counts as one loop, matching what Place will make of it. Prepending 2 seconds
  // to a 3 second sequence moves a child from 1 to 3 and makes the length 5.
  const float shift = tween->m_delay + (tween->m_loops < 0 ? tween->m_duration : tween->TotalDuration());
  for (Child& c : m_children) c.at += shift;
  for (Cue& q : m_cues) q.at += shift;
  m_duration += shift;
  Place(0.0f, tween);
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  m_duration += std::max(0.0f, seconds);
  return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
  const float shift = std::max(0.0f, seconds);
  for (Child& c : m_children) c.at += shift;
  for (Cue& q : m_cues) q.at += shift;
  m_duration += shift;
  return *this;
}

Sequence& Sequence::AppendCallback(Callback cb) { return InsertCallback(m_duration, std::move(cb)); }

Sequence& Sequence::InsertCallback(float at, Callback cb) {
  m_cues.push_back({std::max(0.0f, at), std::move(cb)});
  Recompute();
  return *this;
}

void Sequence::OnRewind() {
  // Reverse order lets the child added first write last, so its start value stands when several
  // children drive the same property.
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) it->tween->ResetForLoop();
  // Below zero, so that a cue placed at 0 still counts as ahead and fires.
  m_lastLocal = -1.0f;
  m_lastLoop = 0;
}

void Sequence::ApplyAt(float local, int loopIndex) {
  // With a length of 2, a step from 1.9 to 2.1 drives the children to 2, rewinds them, then drives
  // them to 0.1.
  if (loopIndex != m_lastLoop) {
    // Finish the loop that ended, then start the next from its beginning.
    Drive(m_duration);
    if (!IsActive()) return;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) it->tween->ResetForLoop();
    m_lastLocal = -1.0f;
    m_lastLoop = loopIndex;
  }
  Drive(local);
}

void Sequence::Drive(float local) {
  // A callback may drop the last outside pointer to this sequence, so it holds itself until the
  // end. This needs the sequence to be owned by a shared_ptr, as NewSequence makes it.
  const auto keep = shared_from_this();
  for (size_t i = 0; i < m_children.size() && IsActive(); ++i) {
    // Copied, and looped by index, because a callback may place more children and move the
    // vector's storage.
    const Child c = m_children[i];
    if (local >= c.at) c.tween->DriveTo(local - c.at);
  }
  for (size_t i = 0; i < m_cues.size() && IsActive(); ++i) {
    const float at = m_cues[i].at;
    // The window leaves out its start and includes its end, so a cue at 0.5 fires in the step from
    // 0.4 to 0.6 and not in the next.
    if (at > m_lastLocal && at <= local) Call(m_cues[i].cb);
  }
  // Never moves back here, so cues already passed stay silent until a rewind or a new loop resets
  // it.
  m_lastLocal = std::max(m_lastLocal, local);
}

// ---- Manager -----------------------------------------------------------------------------------

TweenManager& TweenManager::Instance() {
  static TweenManager manager;
  return manager;
}

void TweenManager::Add(const TweenPtr& tween) {
  if (tween) m_tweens.push_back(tween);
}

void TweenManager::Detach(const Tween* tween) {
  for (auto& t : m_tweens) {
    // During Update the slot is only emptied, because erasing would shift the entries the loop has
    // yet to visit; the closing sweep removes it.
    if (t.get() == tween) t.reset();
  }
  if (!m_updating) std::erase(m_tweens, nullptr);
}

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
  m_updating = true;
  // The count is fixed up front, so tweens added by callbacks get their first step in the next
  // frame.
  const size_t count = m_tweens.size();
  for (size_t i = 0; i < count; ++i) {
    // The copy keeps the tween alive if a callback detaches it or makes the list grow.
    const TweenPtr t = m_tweens[i];
    if (t) t->Advance(t->m_ignoreTimeScale ? unscaledDeltaTime : deltaTime);
  }
  m_updating = false;
  std::erase_if(m_tweens, [](const TweenPtr& t) { return !t || t->m_killed; });
}

namespace {
template <class Pred, class Act>
int ForMatching(const std::vector<TweenPtr>& tweens, Pred pred, Act act) {
  // Matches are gathered first because acting on them can run callbacks that change the list. Only
  // listed tweens are searched, so children of a sequence are not found, and the result counts
  // matches.
  std::vector<TweenPtr> hits;
  for (const auto& t : tweens) {
    if (t && t->IsActive() && pred(*t)) hits.push_back(t);
  }
  for (const auto& t : hits) act(*t);
  return static_cast<int>(hits.size());
}
}  // namespace

int TweenManager::Kill(const Object* target, bool complete) {
  // A tween without a target also returns null from target(), so a null argument would otherwise
  // match all of those.
  if (target == nullptr) return 0;
  return ForMatching(
      m_tweens, [target](const Tween& t) { return t.target() == target; }, [complete](Tween& t) { t.Kill(complete); });
}

int TweenManager::KillById(const std::string& id, bool complete) {
  return ForMatching(
      m_tweens, [&id](const Tween& t) { return !id.empty() && t.id() == id; },
      [complete](Tween& t) { t.Kill(complete); });
}

int TweenManager::Complete(const Object* target) {
  if (target == nullptr) return 0;
  return ForMatching(
      m_tweens, [target](const Tween& t) { return t.target() == target; }, [](Tween& t) { t.Complete(); });
}

int TweenManager::CompleteById(const std::string& id) {
  return ForMatching(
      m_tweens, [&id](const Tween& t) { return !id.empty() && t.id() == id; }, [](Tween& t) { t.Complete(); });
}

int TweenManager::Pause(const Object* target) {
  if (target == nullptr) return 0;
  return ForMatching(
      m_tweens, [target](const Tween& t) { return t.target() == target; }, [](Tween& t) { t.Pause(); });
}

int TweenManager::Play(const Object* target) {
  if (target == nullptr) return 0;
  return ForMatching(
      m_tweens, [target](const Tween& t) { return t.target() == target; }, [](Tween& t) { t.Play(); });
}

void TweenManager::KillAll(bool complete) {
  ForMatching(
      m_tweens, [](const Tween&) { return true; }, [complete](Tween& t) { t.Kill(complete); });
  // Inside Update the list must keep its size; the killed tweens are then removed by the sweep
  // there.
  if (!m_updating) std::erase_if(m_tweens, [](const TweenPtr& t) { return !t || t->m_killed; });
}

bool TweenManager::IsTweening(const Object* target) const {
  if (target == nullptr) return false;
  // Counts tweens still waiting out their delay, but not paused or completed ones.
  return std::any_of(m_tweens.begin(), m_tweens.end(),
                     [target](const TweenPtr& t) { return t && t->IsPlaying() && t->target() == target; });
}

int TweenManager::TotalPlayingTweens() const {
  return static_cast<int>(
      std::count_if(m_tweens.begin(), m_tweens.end(), [](const TweenPtr& t) { return t && t->IsPlaying(); }));
}

// Unlike the playing count, this includes paused tweens and completed ones kept with auto-kill
// off.
int TweenManager::TotalActiveTweens() const {
  return static_cast<int>(
      std::count_if(m_tweens.begin(), m_tweens.end(), [](const TweenPtr& t) { return t && t->IsActive(); }));
}

void TweenManager::Clear() { m_tweens.clear(); }

// ---- Makers ------------------------------------------------------------------------------------

namespace {
// The getter is only stored here; it is called when the tween first runs, so the start value is
// the one current at that moment.
template <class T>
TweenPtr Make(std::function<T()> getter, std::function<void(const T&)> setter, const T& end, float duration) {
  auto t = std::make_shared<Tweener<T>>(std::move(getter), std::move(setter), end, duration);
  TweenManager::Instance().Add(t);
  return t;
}
}  // namespace

TweenPtr To(std::function<float()> getter, std::function<void(const float&)> setter, float end, float duration) {
  return Make<float>(std::move(getter), std::move(setter), end, duration);
}
TweenPtr To(std::function<Vector3()> getter, std::function<void(const Vector3&)> setter, const Vector3& end,
            float duration) {
  return Make<Vector3>(std::move(getter), std::move(setter), end, duration);
}
TweenPtr To(std::function<Color()> getter, std::function<void(const Color&)> setter, const Color& end, float duration) {
  return Make<Color>(std::move(getter), std::move(setter), end, duration);
}

TweenPtr Float(float start, float end, float duration, std::function<void(float)> setter) {
  // With no getter, the start value has to be given below. The setter must not be empty: the
  // lambda around it hides that from Tweener's own check, and calling it would throw.
  auto t = std::make_shared<Tweener<float>>(
      nullptr, [setter = std::move(setter)](const float& v) { setter(v); }, end, duration);
  t->ChangeStartValue(start);
  TweenManager::Instance().Add(t);
  return t;
}

std::shared_ptr<Sequence> NewSequence() {
  auto s = std::make_shared<Sequence>();
  // Listed while still empty, so it should be filled before the next Update: a sequence of zero
  // length completes on its first step and is auto-killed.
  TweenManager::Instance().Add(s);
  return s;
}

std::shared_ptr<PathTween> Path(SceneObject* object, std::vector<Vector3> waypoints, float duration, PathType type) {
  auto t = std::make_shared<PathTween>(object, std::move(waypoints), duration, type, false);
  TweenManager::Instance().Add(t);
  return t;
}

std::shared_ptr<PathTween> LocalPath(SceneObject* object, std::vector<Vector3> waypoints, float duration,
                                     PathType type) {
  auto t = std::make_shared<PathTween>(object, std::move(waypoints), duration, type, true);
  TweenManager::Instance().Add(t);
  return t;
}

}  // namespace engine::tween
