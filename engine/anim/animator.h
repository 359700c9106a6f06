#pragma once
// Animator: a state machine of named animation states in layers (layer 0 is "Base Layer").
// Each state has a length in seconds, a loop flag, a speed, the name of its clip, animation
// events at normalised times and, for a state that does not loop, the state it moves on to when
// it has played once ("next"; without one it holds at its end, its normalised time growing past
// 1). Play starts a state by name on a layer at a normalised time; the time advances each
// frame by the scaled frame time times the animator's speed and the state's speed while the
// animator is enabled. Entering and leaving a state calls the state behaviours attached to it
// and the onStateEnter / onStateExit listeners; crossing an event's time calls
// onAnimationEvent. A new animator is in each layer's default state (or its first) as soon as
// its states are known, so a component created after it reads that state at once.
//
// The desktop stand-in animates no properties: blend trees, transitions with blending and
// conditions, parameters, root motion and avatars are left out; CrossFade is an immediate Play.
// A disabled animator keeps its state and time.

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/event.h"
#include "engine/scene/component.h"

namespace engine {

class Animator;

struct AnimatorStateInfo {
  std::string name;  // the state's short name (for logs and tests)
  int fullPathHash = 0;
  int shortNameHash = 0;
  float normalizedTime = 0.0f;
  float length = 0.0f;  // seconds at speed 1
  float speed = 1.0f;
  bool loop = false;
  // True for the short name ("Idle") or the full path ("Base Layer.Idle").
  bool IsName(const std::string& name) const;
};

struct AnimatorClipInfo {
  std::string clipName;
  float weight = 1.0f;
};

struct AnimationEvent {
  float time = 0.0f;  // normalised time in the state
  std::string functionName;
  std::string stringParameter;
  float floatParameter = 0.0f;
  int intParameter = 0;
  std::string stateName;  // filled in when the event is raised
};

// Script-free behaviour attached to a state: the animator owns it.
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layer) {}
  virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& state, int layer) {}
};

class Animator : public Component {
 public:
  struct StateDef {
    std::string name;
    std::string clip;  // empty: the state has no clip
    float length = 1.0f;
    bool loop = false;
    float speed = 1.0f;
    std::string next;
    std::vector<AnimationEvent> events;
  };

  static int StringToHash(const std::string& name);
  static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

  // Layers and states, for code that builds an animator without a template.
  int AddLayer(const std::string& name);
  int layerCount() const { return static_cast<int>(m_layers.size()); }
  std::string GetLayerName(int layer) const;
  int GetLayerIndex(const std::string& name) const;
  // Adds (or replaces) a state; the first state of a layer is its default unless one is set.
  void AddState(const StateDef& state, int layer = 0);
  void SetDefaultState(const std::string& name, int layer = 0);
  bool HasState(int layer, int stateHash) const;

  // Plays the state on `layer` (-1: the first layer that has it) from `normalizedTime`; the
  // default kKeepTime starts it from 0 unless it is already the current state, which then goes
  // on. An unknown state is a warning and changes nothing.
  void Play(const std::string& stateName, int layer = -1, float normalizedTime = kKeepTime);
  void Play(int stateHash, int layer = -1, float normalizedTime = kKeepTime);
  void CrossFade(const std::string& stateName, float duration, int layer = -1, float normalizedTime = kKeepTime) {
    Play(stateName, layer, normalizedTime);
  }

  float speed() const { return m_speed; }
  void SetSpeed(float speed) { m_speed = speed; }

  // The current state of `layer`; an empty info for a layer without states.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layer) const;

  // Behaviours attached to states. AddBehaviour returns the new behaviour (null for an unknown
  // state). GetBehaviour finds the first behaviour of type T on any state.
  template <class T, class... Args>
  T* AddBehaviour(const std::string& stateName, int layer = 0, Args&&... args) {
    auto behaviour = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = behaviour.get();
    return AttachBehaviour(stateName, layer, std::move(behaviour)) ? raw : nullptr;
  }
  template <class T>
  T* GetBehaviour() const {
    for (const auto& b : m_behaviours) {
      if (auto* typed = dynamic_cast<T*>(b.behaviour.get())) return typed;
    }
    return nullptr;
  }
  // Behaviours by type name, for templates ("behaviours": ["Name", ...] on a state).
  using BehaviourFactory = std::function<std::unique_ptr<StateMachineBehaviour>()>;
  static void RegisterBehaviour(const std::string& typeName, BehaviourFactory factory);
  template <class T>
  static void RegisterBehaviour(const std::string& typeName) {
    RegisterBehaviour(typeName, [] { return std::make_unique<T>(); });
  }

  Event<const AnimatorStateInfo&, int> onStateEnter;
  Event<const AnimatorStateInfo&, int> onStateExit;
  Event<const AnimationEvent&> onAnimationEvent;

  // Advances every layer by `seconds` of state time (speed already applied by OnFrame).
  void Update(float seconds);

  FrameHooks hooks() const override { return FrameHooks::Frame; }
  void OnFrame() override;
  // Fields: "speed", and either "layers": [{"name", "defaultState", "states": [...]}] or, for
  // layer 0 alone, "defaultState" and "states". A state: {"name", "length", "loop", "speed",
  // "clip" (default: the name; null for none), "next", "events": [{"time", "function",
  // "string", "float", "int"}], "behaviours": ["TypeName", ...]}.
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  struct Layer {
    std::string name;
    std::vector<StateDef> states;
    std::string defaultState;
    int current = -1;
    float normalizedTime = 0.0f;
  };
  struct AttachedBehaviour {
    int layer;
    std::string state;
    std::unique_ptr<StateMachineBehaviour> behaviour;
  };

  bool AttachBehaviour(const std::string& stateName, int layer, std::unique_ptr<StateMachineBehaviour> behaviour);
  int FindState(const Layer& layer, int hash) const;
  AnimatorStateInfo InfoOf(int layer, int state, float normalizedTime) const;
  void Enter(int layer, int state, float normalizedTime);
  void Exit(int layer);
  void AdvanceLayer(int layer, float seconds, int depth);
  void RaiseEvents(int layer, int state, float from, float to);

  std::vector<Layer> m_layers;
  std::vector<AttachedBehaviour> m_behaviours;
  float m_speed = 1.0f;
};

}  // namespace engine
