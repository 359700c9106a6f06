#pragma once
// ParticleSystem: an effect's clock. Play starts it (from the start after a stop, from where it
// was after a pause), the time advances each frame by the scaled frame time times the simulation
// speed, a looping system wraps at its duration and a one-shot system stops there. Play, Stop,
// Pause and Clear act on the child systems too unless told otherwise. Its drawing order lives
// on the ParticleSystemRenderer of the same object, which it adds when missing.
//
// The desktop stand-in emits no particles: shapes, emission, lifetimes, sub-emitters and
// collision are left out, and particleCount is 0, or 1 while playing inside its duration, for
// code that only asks whether anything is alive.

#include <nlohmann/json_fwd.hpp>

#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/ui/color.h"

namespace engine {

class ParticleSystemRenderer : public Renderer {};

class ParticleSystem : public Component {
 public:
  // The main module's settings, as the scripts reach them through `main`.
  struct MainModule {
    float duration = 5.0f;
    bool loop = true;
    bool playOnAwake = true;
    float simulationSpeed = 1.0f;
    float startDelay = 0.0f;
    float startLifetime = 5.0f;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    Color startColor;
    bool useUnscaledTime = false;
  };

  MainModule& main() { return m_main; }
  const MainModule& main() const { return m_main; }

  void Play(bool withChildren = true);
  // Stops emitting and rewinds; `clear` also drops what was emitted.
  void Stop(bool withChildren = true, bool clear = false);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  void Simulate(float seconds, bool withChildren = true, bool restart = true);

  bool isPlaying() const { return m_state == State::Playing; }
  bool isPaused() const { return m_state == State::Paused; }
  bool isStopped() const { return m_state == State::Stopped; }
  bool isEmitting() const { return isPlaying() && m_time < m_main.duration; }
  bool IsAlive() const { return particleCount() > 0; }
  int particleCount() const { return m_cleared ? 0 : (isEmitting() ? 1 : 0); }
  // Seconds into the current loop (0 after a stop).
  float time() const { return m_time; }
  void SetTime(float seconds);

  ParticleSystemRenderer* renderer() const;

  FrameHooks hooks() const override { return FrameHooks::Frame; }
  void OnCreate() override;
  void OnFirstActive() override;
  void OnFrame() override;
  // Fields: "duration", "loop", "playOnAwake", "simulationSpeed", "startDelay",
  // "startLifetime", "startSpeed", "startSize", "startColor", "useUnscaledTime".
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  enum class State { Stopped, Playing, Paused };
  void Advance(float seconds);
  template <class F>
  void ForTree(bool withChildren, F&& f);

  MainModule m_main;
  State m_state = State::Stopped;
  float m_time = 0.0f;
  float m_delayLeft = 0.0f;
  bool m_cleared = false;
};

}  // namespace engine
