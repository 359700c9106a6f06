/*
 * Drives the playback clock and state of a particle system. The playback calls go through ForTree,
 * which applies them to this system alone or to those found in its object's tree. OnFrame and
 * Simulate both move time through Advance, which uses up the start delay first, then wraps or ends
 * at the duration.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/runtime/time.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/field_reader.h"

namespace engine {

template <class F>
void ParticleSystem::ForTree(bool withChildren, F&& f) {
  if (!withChildren || sceneObject() == nullptr) {
    f(*this);
    return;
  }
  for (ParticleSystem* ps : sceneObject()->GetComponentsInChildren<ParticleSystem>(true)) f(*ps);
}

void ParticleSystem::Play(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& ps) {
    // Only a stopped system rewinds and takes its start delay again; a paused one resumes with its
    // time and remaining delay.
    if (ps.m_state == State::Stopped) {
      ps.m_time = 0.0f;
      ps.m_delayLeft = ps.m_main.startDelay;
    }
    ps.m_cleared = false;
    ps.m_state = State::Playing;
  });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  ForTree(withChildren, [clear](ParticleSystem& ps) {
    ps.m_state = State::Stopped;
    ps.m_time = 0.0f;
    if (clear) ps.m_cleared = true;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& ps) {
    // A stopped system stays stopped, otherwise the next Play would skip the rewind and the start
    // delay.
    if (ps.m_state == State::Playing) ps.m_state = State::Paused;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& ps) { ps.m_cleared = true; });
}

void ParticleSystem::Simulate(float seconds, bool withChildren, bool restart) {
  ForTree(withChildren, [seconds, restart](ParticleSystem& ps) {
    if (restart) {
      ps.m_time = 0.0f;
      // A restart drops the delay instead of reloading startDelay, so all of `seconds` counts as
      // playing time.
      ps.m_delayLeft = 0.0f;
    }
    ps.m_cleared = false;
    // Set before Advance so that the check after it can tell a system that ended, now Stopped,
    // from one still running, which is left Paused.
    ps.m_state = State::Playing;
    ps.Advance(seconds);
    if (ps.m_state == State::Playing) ps.m_state = State::Paused;
  });
}

void ParticleSystem::SetTime(float seconds) { m_time = std::max(0.0f, seconds); }

ParticleSystemRenderer* ParticleSystem::renderer() const {
  return sceneObject() != nullptr ? sceneObject()->GetComponent<ParticleSystemRenderer>() : nullptr;
}

void ParticleSystem::OnCreate() {
  if (renderer() == nullptr) sceneObject()->AddComponent<ParticleSystemRenderer>();
}

void ParticleSystem::OnFirstActive() {
  // A system already playing or paused by an earlier call is left as it is.
  if (m_main.playOnAwake && m_state == State::Stopped) Play(false);
}

void ParticleSystem::OnFrame() {
  if (m_state != State::Playing) return;
  const double dt = m_main.useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
  Advance(static_cast<float>(dt) * m_main.simulationSpeed);
}

void ParticleSystem::Advance(float seconds) {
  // Written as a negated test so that NaN is refused along with zero and negative steps.
  if (!(seconds > 0.0f)) return;
  if (m_delayLeft > 0.0f) {
    m_delayLeft -= seconds;
    if (m_delayLeft > 0.0f) return;
    // The part of the step beyond the delay counts as playing time: with 0.5 left and a step of
    // 0.75, m_time gains 0.25.
    seconds = -m_delayLeft;
    m_delayLeft = 0.0f;
  }
  m_time += seconds;
  if (m_time < m_main.duration) return;
  // A zero duration takes the other branch, since fmod by zero would make m_time NaN. With a
  // duration of 2, a time of 4.5 wraps to 0.5.
  if (m_main.loop && m_main.duration > 0.0f) {
    m_time = std::fmod(m_time, m_main.duration);
  } else {
    // A one-shot system has emitted everything at its duration and ends.
    m_time = 0.0f;
    m_state = State::Stopped;
  }
}

void ParticleSystem::ApplyFields(const nlohmann::json& fields) {
  FieldReader f(fields);
  f.Read("duration", m_main.duration);
  f.Read("loop", m_main.loop);
  f.Read("playOnAwake", m_main.playOnAwake);
  f.Read("simulationSpeed", m_main.simulationSpeed);
  // Play copies this into m_delayLeft when it starts a stopped system, so a delay already running
  // keeps its length.
  f.Read("startDelay", m_main.startDelay);
  f.Read("startLifetime", m_main.startLifetime);
  f.Read("startSpeed", m_main.startSpeed);
  f.Read("startSize", m_main.startSize);
  f.Read("startColor", m_main.startColor);
  f.Read("useUnscaledTime", m_main.useUnscaledTime);
}

}  // namespace engine
