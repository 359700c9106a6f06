/*
 * Plays timed animations on numbered tracks and writes the result as a text pose. SetAnimation and
 * AddAnimation build entries through MakeEntry and place them on a track; Update advances the
 * tracks, hands over to queued entries and then raises the events; Apply turns the current entries
 * into the pose. SkeletonGraphic owns the data, state and skeleton, and runs Update before Apply
 * on each frame that is not frozen, once Initialize has built the state.
 */
#include "engine/anim/skeleton_animation.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/runtime/time.h"
#include "engine/ui/field_reader.h"

namespace engine {

float SkeletonData::Duration(const std::string& name) const {
  auto it = m_animations.find(name);
  return it != m_animations.end() ? it->second : -1.0f;
}

// Touches no track, so a failed request leaves what is playing as it was.
std::shared_ptr<TrackEntry> AnimationState::MakeEntry(int track, const std::string& name, bool loop,
                                                      float delay) const {
  const float duration = m_data ? m_data->Duration(name) : -1.0f;
  if (duration < 0) {
    Log::Warning("AnimationState: the skeleton has no animation '" + name + "'");
    return nullptr;
  }
  auto entry = std::make_shared<TrackEntry>();
  entry->trackIndex = track;
  entry->animationName = name;
  entry->duration = duration;
  entry->loop = loop;
  entry->delay = delay;
  return entry;
}

// Creates the track if it is missing, so callers ask for it only once they have a valid entry.
AnimationState::Track& AnimationState::TrackAt(int track) { return m_tracks[track]; }

// The replaced entry gets no Complete event for being cut off.
std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, const std::string& name, bool loop) {
  auto entry = MakeEntry(track, name, loop, 0);
  if (!entry) return nullptr;
  Track& t = TrackAt(track);
  t.queue.clear();
  t.current = entry;
  Start.Invoke(*entry);
  return entry;
}

std::shared_ptr<TrackEntry> AnimationState::AddAnimation(int track, const std::string& name, bool loop, float delay) {
  auto entry = MakeEntry(track, name, loop, delay);
  if (!entry) return nullptr;
  Track& t = TrackAt(track);
  if (!t.current) {
    // Nothing plays: the delay counts from now.
    t.current = entry;
    // A delay becomes negative track time: 0.5 starts at -0.5 and reaches the animation's
    // beginning half a second later. Start is still raised at once.
    entry->trackTime = delay > 0 ? -delay : 0;
    Start.Invoke(*entry);
  } else {
    t.queue.push_back(entry);
  }
  return entry;
}

void AnimationState::ClearTracks() { m_tracks.clear(); }
void AnimationState::ClearTrack(int track) { m_tracks.erase(track); }

std::shared_ptr<TrackEntry> AnimationState::GetCurrent(int track) const {
  auto it = m_tracks.find(track);
  return it != m_tracks.end() ? it->second.current : nullptr;
}

int AnimationState::QueuedCount(int track) const {
  auto it = m_tracks.find(track);
  return it != m_tracks.end() ? static_cast<int>(it->second.queue.size()) : 0;
}

void AnimationState::Update(float delta) {
  const float dt = delta * TimeScale;
  // Events are gathered here and raised after the loop, because a listener may add or clear tracks
  // while m_tracks is being walked.
  std::vector<std::shared_ptr<TrackEntry>> completed, started;
  for (auto& [index, track] : m_tracks) {
    float remaining = dt;
    // An entry may end and hand over to the next within one update.
    for (int guard = 0; track.current && guard < 64; ++guard) {
      TrackEntry& e = *track.current;
      const float before = e.trackTime;
      float startNext = -1;  // track time of `e` at which the next entry starts
      if (!track.queue.empty()) {
        const TrackEntry& next = *track.queue.front();
        // For an entry of 2 s, a delay of 0.5 starts the next one at 0.5, and a delay of -0.5
        // starts it at 1.5.
        startNext = next.delay > 0 ? next.delay : e.duration + next.delay;
        // A negative value means that nothing is queued, so an overlap longer than the entry is
        // held at 0.
        if (startNext < 0) startNext = 0;
      }
      float after = before + remaining;
      const bool handOver = startNext >= 0 && after >= startNext;
      // With the start at 2, time 1.9 and 0.3 s to go, the entry stops at 2 and 0.2 s passes on.
      // If it is already beyond the start, its time stays put and the next entry gets the full
      // step.
      if (handOver) after = std::max(before, startNext);
      if (e.duration > 0 && after > 0) {
        // Counts the passes finished so far: a loop of 0.5 s at 1.6 has 3, so an entry with 1
        // completion gets two more events.
        const int passes = e.loop ? static_cast<int>(std::floor(after / e.duration)) : (after >= e.duration ? 1 : 0);
        while (e.completions < passes) {
          ++e.completions;
          completed.push_back(track.current);
        }
      } else if (e.duration <= 0 && after >= 0 && e.completions == 0) {
        // An entry without length completes once, even when it loops.
        ++e.completions;
        completed.push_back(track.current);
      }
      if (!handOver) {
        e.trackTime = after;
        break;
      }
      remaining -= after - before;
      e.trackTime = after;
      track.current = track.queue.front();
      track.queue.erase(track.queue.begin());
      started.push_back(track.current);
    }
  }
  // The lists share ownership, so an entry outlives a listener that clears its track.
  for (auto& e : started) Start.Invoke(*e);
  for (auto& e : completed) Complete.Invoke(*e);
}

void AnimationState::Apply(Skeleton& skeleton) const {
  std::string pose;
  for (const auto& [index, track] : m_tracks) {
    if (!track.current) continue;
    const TrackEntry& e = *track.current;
    float t = std::max(0.0f, e.trackTime);
    // At 5.5 s, an animation of 2 s shows 1.5 when looping and holds at 2 when not.
    if (e.duration > 0) t = e.loop ? std::fmod(t, e.duration) : std::min(t, e.duration);
    char at[32];
    std::snprintf(at, sizeof at, "@%.3f", t);
    if (!pose.empty()) pose += ", ";
    pose += e.animationName + at;
  }
  // With nothing playing the last pose stays.
  if (!pose.empty()) skeleton.SetPose(pose);
}

// Replaces any earlier state, along with its tracks and listeners. A state keeps the data it was
// built with, so new skeleton data needs another call.
bool SkeletonGraphic::Initialize() {
  if (!m_data) return false;
  m_state = std::make_shared<AnimationState>(m_data);
  return true;
}

void SkeletonGraphic::OnCreate() {
  if (m_initializeOnCreate && m_data && !m_state) Initialize();
}

void SkeletonGraphic::OnFrame() {
  if (!m_state || freeze) return;
  m_state->Update(static_cast<float>(Time::deltaTime()) * timeScale);
  m_state->Apply(m_skeleton);
}

void SkeletonGraphic::ApplyFields(const nlohmann::json& fields) {
  for (const char* key : {"animations", "timeScale", "initialize"}) FieldKeyRecorder::Note(key);
  if (auto it = fields.find("animations"); it != fields.end() && it->is_object()) {
    auto data = std::make_shared<SkeletonData>();
    for (const auto& [name, duration] : it->items()) {
      if (!duration.is_number())
        throw std::invalid_argument("\"animations\": the duration of '" + name + "' is not a number");
      data->AddAnimation(name, duration.get<float>());
    }
    // Assigned only after every duration has been read, so a bad one leaves the old data; the new
    // set replaces the old and is not merged.
    m_data = data;
  }
  if (auto it = fields.find("timeScale"); it != fields.end() && it->is_number()) timeScale = it->get<float>();
  if (auto it = fields.find("initialize"); it != fields.end() && it->is_boolean())
    m_initializeOnCreate = it->get<bool>();
}

}  // namespace engine
