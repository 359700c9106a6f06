/*
 * Plays named states on independent layers, a layer being a list of states, the index of the
 * current one and its normalised time. OnFrame feeds scaled time through Update into AdvanceLayer,
 * which moves the time on, has RaiseEvents report what was crossed and, at the end of a state with
 * a successor, runs Exit, Enter and then itself again with the time left over. Play takes the same
 * path from Exit to Enter on request. FindState looks states up by hash, so a state must be added
 * before it can be played or given behaviours; ApplyFields builds them in that order from JSON.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/runtime/time.h"
#include "engine/ui/field_reader.h"

namespace engine {
namespace {

constexpr const char* kBaseLayer = "Base Layer";
// Long frames wrap a looping state many times; more than this many events per frame is noise.
constexpr int kMaxWrapsPerStep = 64;

std::map<std::string, Animator::BehaviourFactory>& BehaviourFactories() {
  // Built on the first call, so a static initialiser in another source file can register a
  // behaviour whatever the order of initialisation.
  static std::map<std::string, Animator::BehaviourFactory> factories;
  return factories;
}

}  // namespace

bool AnimatorStateInfo::IsName(const std::string& stateName) const {
  const int hash = Animator::StringToHash(stateName);
  return hash == shortNameHash || hash == fullPathHash;
}

int Animator::StringToHash(const std::string& name) {
  // FNV-1a, 32 bits.
  std::uint32_t h = 2166136261u;
  // Reading the bytes as unsigned keeps those above 127 from being sign-extended, which would
  // change the upper bits of the hash.
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  // About half of the hashes come out negative, so a negative value does not mean "no state" the
  // way a negative index does.
  return static_cast<int>(h);
}

void Animator::RegisterBehaviour(const std::string& typeName, BehaviourFactory factory) {
  BehaviourFactories()[typeName] = std::move(factory);
}

// Names are not checked for duplicates; GetLayerIndex finds the first match. Growing m_layers may
// move the layers, so take a Layer reference after this call, not before it.
int Animator::AddLayer(const std::string& name) {
  m_layers.push_back(Layer{name, {}, {}, -1, 0.0f});
  return static_cast<int>(m_layers.size()) - 1;
}

std::string Animator::GetLayerName(int layer) const {
  return layer >= 0 && layer < layerCount() ? m_layers[static_cast<size_t>(layer)].name : std::string();
}

int Animator::GetLayerIndex(const std::string& name) const {
  for (int i = 0; i < layerCount(); ++i) {
    if (m_layers[static_cast<size_t>(i)].name == name) return i;
  }
  return -1;
}

void Animator::AddState(const StateDef& state, int layer) {
  if (layer < 0) {
    Log::Error("Animator.AddState: layer " + std::to_string(layer) + " does not exist");
    return;
  }
  // Missing layers are created up to the one asked for: layer 2 on an empty animator gives "Base
  // Layer", "Layer 1" and "Layer 2".
  if (m_layers.empty()) AddLayer(kBaseLayer);
  while (layer >= layerCount()) AddLayer("Layer " + std::to_string(layerCount()));
  Layer& l = m_layers[static_cast<size_t>(layer)];
  const int existing = FindState(l, StringToHash(state.name));
  if (existing >= 0) {
    // Replacing in place keeps the index, so a layer that is in this state stays in it, at the
    // same normalised time.
    l.states[static_cast<size_t>(existing)] = state;
  } else {
    l.states.push_back(state);
  }
  if (l.current < 0) {
    // If a default is named but not yet added, def is -1 and the layer stays without a current
    // state until that one arrives. The state is set directly, without Enter, so no callbacks run.
    const int def = FindState(l, StringToHash(l.defaultState.empty() ? l.states.front().name : l.defaultState));
    if (def >= 0) {
      l.current = def;
      l.normalizedTime = 0.0f;
    }
  }
}

void Animator::SetDefaultState(const std::string& name, int layer) {
  if (layer < 0 || layer >= layerCount()) return;
  Layer& l = m_layers[static_cast<size_t>(layer)];
  l.defaultState = name;
  const int def = FindState(l, StringToHash(name));
  // Before anything has played the default is what the layer is in.
  if (def >= 0 && l.normalizedTime == 0.0f) l.current = def;
}

bool Animator::HasState(int layer, int stateHash) const {
  return layer >= 0 && layer < layerCount() && FindState(m_layers[static_cast<size_t>(layer)], stateHash) >= 0;
}

// Accepts the hash of "Idle" as well as that of "Base Layer.Idle" and returns the first match.
// Hashes are recomputed on each search, so the cost grows with the number of states and the length
// of their names.
int Animator::FindState(const Layer& layer, int hash) const {
  for (size_t i = 0; i < layer.states.size(); ++i) {
    const std::string& n = layer.states[i].name;
    if (StringToHash(n) == hash || StringToHash(layer.name + "." + n) == hash) return static_cast<int>(i);
  }
  return -1;
}

// Settles the layer here, before handing over to the hash overload, so that the warning can give
// the name that was asked for and not just its hash.
void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
  const int hash = StringToHash(stateName);
  int target = layer;
  if (target < 0) {
    for (int i = 0; i < layerCount() && target < 0; ++i) {
      if (FindState(m_layers[static_cast<size_t>(i)], hash) >= 0) target = i;
    }
  }
  if (target < 0 || target >= layerCount() || FindState(m_layers[static_cast<size_t>(target)], hash) < 0) {
    Log::Warning("Animator.Play: '" + GetName() + "' has no state '" + stateName + "' on layer " +
                 std::to_string(layer));
    return;
  }
  Play(hash, target, normalizedTime);
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
  if (layer < 0) {
    for (int i = 0; i < layerCount() && layer < 0; ++i) {
      if (FindState(m_layers[static_cast<size_t>(i)], stateHash) >= 0) layer = i;
    }
  }
  if (layer < 0 || layer >= layerCount()) {
    Log::Warning("Animator.Play: '" + GetName() + "' has no state of hash " + std::to_string(stateHash));
    return;
  }
  Layer& l = m_layers[static_cast<size_t>(layer)];
  const int state = FindState(l, stateHash);
  if (state < 0) {
    Log::Warning("Animator.Play: '" + GetName() + "' has no state of hash " + std::to_string(stateHash) + " on layer " +
                 std::to_string(layer));
    return;
  }
  const bool keepTime = std::isinf(normalizedTime) && normalizedTime < 0.0f;
  // Asking for the state already playing leaves it alone, with no exit or enter callbacks. An
  // explicit time, even 0, restarts it and does raise both.
  if (keepTime && state == l.current) return;
  const float start = keepTime ? 0.0f : normalizedTime;
  // Exit reads the current state and time from the layer, so it has to run before Enter overwrites
  // them.
  if (l.current >= 0) Exit(layer);
  Enter(layer, state, start);
}

// Fills the info from the definition and the given time. A state index out of range, such as the
// -1 of a layer without states, gives the default info; the layer index is not checked and must be
// valid.
AnimatorStateInfo Animator::InfoOf(int layer, int state, float normalizedTime) const {
  AnimatorStateInfo info;
  const Layer& l = m_layers[static_cast<size_t>(layer)];
  if (state < 0 || state >= static_cast<int>(l.states.size())) return info;
  const StateDef& s = l.states[static_cast<size_t>(state)];
  info.name = s.name;
  info.shortNameHash = StringToHash(s.name);
  info.fullPathHash = StringToHash(l.name + "." + s.name);
  info.normalizedTime = normalizedTime;
  info.length = s.length;
  info.speed = s.speed;
  info.loop = s.loop;
  return info;
}

void Animator::Enter(int layer, int state, float normalizedTime) {
  Layer& l = m_layers[static_cast<size_t>(layer)];
  // State and time are stored before the callbacks, so a behaviour or listener that queries the
  // animator already sees the new state.
  l.current = state;
  l.normalizedTime = normalizedTime;
  const AnimatorStateInfo info = InfoOf(layer, state, normalizedTime);
  const std::string name = info.name;
  // Walked by index because a callback may attach another behaviour and so reallocate
  // m_behaviours, which would invalidate iterators.
  for (size_t i = 0; i < m_behaviours.size(); ++i) {
    if (m_behaviours[i].layer == layer && m_behaviours[i].state == name) {
      m_behaviours[i].behaviour->OnStateEnter(*this, info, layer);
    }
  }
  onStateEnter.Invoke(info, layer);
}

// Only reports the exit: the layer still holds the old state while the callbacks run, and the
// caller follows up with Enter.
void Animator::Exit(int layer) {
  const Layer& l = m_layers[static_cast<size_t>(layer)];
  const AnimatorStateInfo info = InfoOf(layer, l.current, l.normalizedTime);
  for (size_t i = 0; i < m_behaviours.size(); ++i) {
    if (m_behaviours[i].layer == layer && m_behaviours[i].state == info.name) {
      m_behaviours[i].behaviour->OnStateExit(*this, info, layer);
    }
  }
  onStateExit.Invoke(info, layer);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  const Layer& l = m_layers[static_cast<size_t>(layer)];
  return InfoOf(layer, l.current, l.normalizedTime);
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  const Layer& l = m_layers[static_cast<size_t>(layer)];
  if (l.current < 0) return {};
  // With no blending the one current clip has full weight. A state without a clip still gives one
  // entry, with an empty name.
  return {AnimatorClipInfo{l.states[static_cast<size_t>(l.current)].clip, 1.0f}};
}

// Behaviours are tied to a state by name and layer, not by index, so they survive its replacement
// through AddState. When the state is unknown the behaviour is destroyed on return, which is why
// AddBehaviour then gives null.
bool Animator::AttachBehaviour(const std::string& stateName, int layer,
                               std::unique_ptr<StateMachineBehaviour> behaviour) {
  if (!HasState(layer, StringToHash(stateName))) {
    Log::Error("Animator.AddBehaviour: '" + GetName() + "' has no state '" + stateName + "' on layer " +
               std::to_string(layer));
    return false;
  }
  m_behaviours.push_back({layer, stateName, std::move(behaviour)});
  return true;
}

// The animator's own speed is applied here and nowhere else; code that calls Update directly
// passes time that is already scaled.
void Animator::OnFrame() { Update(static_cast<float>(Time::deltaTime()) * m_speed); }

void Animator::Update(float seconds) {
  for (int i = 0; i < layerCount(); ++i) AdvanceLayer(i, seconds, 0);
}

void Animator::AdvanceLayer(int layer, float seconds, int depth) {
  Layer& l = m_layers[static_cast<size_t>(layer)];
  // The zero test also ends the recursion when a state finishes exactly at the end of the step.
  if (l.current < 0 || seconds == 0.0f) return;
  const StateDef& s = l.states[static_cast<size_t>(l.current)];
  const float length = s.length > 0.0f ? s.length : 1e-6f;
  const float before = l.normalizedTime;
  const float after = before + seconds * s.speed / length;
  const int state = l.current;
  // The depth limit stops a ring of very short states from recursing without end: after 64 moves
  // in one step the layer stays where it is and goes on at the next.
  const bool moveOn = !s.loop && !s.next.empty() && after >= 1.0f && depth < kMaxWrapsPerStep;
  l.normalizedTime = after;
  // When the state is about to move on, events are cut off at 1, since the time beyond that
  // belongs to the next state.
  RaiseEvents(layer, state, before, moveOn ? 1.0f : after);
  // Listeners may have played another state meanwhile: that one wins.
  if (!moveOn || l.current != state) return;
  // Turns the excess back into seconds. With length 0.5, speed 1 and a step of 0.1 s from 0.9,
  // after is 1.1 and 0.05 s is left for the next state, which applies its own length and speed.
  const float overflow = (after - 1.0f) * length / (s.speed != 0.0f ? s.speed : 1.0f);
  const int next = FindState(l, StringToHash(s.next));
  if (next < 0) {
    Log::Warning("Animator: state '" + s.name + "' moves on to '" + s.next + "', which '" + GetName() +
                 "' does not have");
    return;
  }
  Exit(layer);
  Enter(layer, next, 0.0f);
  // Looks up the current state afresh, so if a callback in Enter played something else, that state
  // receives the remaining time.
  AdvanceLayer(layer, overflow, depth + 1);
}

// Covers times after `from` up to and including `to`, so steps that follow one another neither
// repeat nor lose an event on their border. Time that stands still or runs backwards raises
// nothing.
void Animator::RaiseEvents(int layer, int state, float from, float to) {
  if (to <= from) return;
  const StateDef& s = m_layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
  if (s.events.empty()) return;
  std::vector<AnimationEvent> due;
  if (s.loop) {
    // k counts passes through the loop. Going from 0.9 to 2.3, an event at 0.25 is tested at 0.25,
    // 1.25 and 2.25 and is raised twice.
    const int first = static_cast<int>(std::floor(from));
    const int last = std::min(static_cast<int>(std::floor(to)), first + kMaxWrapsPerStep);
    for (int k = first; k <= last; ++k) {
      for (const AnimationEvent& e : s.events) {
        const float t = static_cast<float>(k) + e.time;
        if (t > from && t <= to) due.push_back(e);
      }
    }
  } else {
    for (const AnimationEvent& e : s.events) {
      if (e.time > from && e.time <= to) due.push_back(e);
    }
  }
  for (AnimationEvent& e : due) {
    // The due events are copies, so filling in the name leaves the state's definition unchanged.
    e.stateName = s.name;
    onAnimationEvent.Invoke(e);
  }
}

// Bad input throws part of the way through, and the layers and states read before that point stay
// in place.
void Animator::ApplyFields(const nlohmann::json& fields) {
  FieldReader f(fields);
  f.Read("speed", m_speed);
  auto readLayer = [this](const nlohmann::json& layerFields, const std::string& defaultName) {
    FieldReader lf(layerFields);
    std::string name = defaultName;
    lf.Read("name", name);
    // A layer that already has this name is extended, not duplicated.
    int index = GetLayerIndex(name);
    if (index < 0) index = AddLayer(name);
    std::string def;
    // Stored before the states are read so that AddState does not settle on the first state
    // instead.
    if (lf.Read("defaultState", def)) m_layers[static_cast<size_t>(index)].defaultState = def;
    if (!layerFields.contains("states")) return;
    const nlohmann::json& states = layerFields["states"];
    if (!states.is_array()) throw std::invalid_argument("\"states\" must be an array of states");
    for (const nlohmann::json& st : states) {
      FieldReader sf(st);
      StateDef s;
      if (!sf.Read("name", s.name) || s.name.empty()) throw std::invalid_argument("a state needs a \"name\"");
      s.clip = s.name;
      if (st.contains("clip")) {
        if (st["clip"].is_null()) {
          s.clip.clear();
        } else {
          sf.Read("clip", s.clip);
        }
      }
      sf.Read("length", s.length);
      sf.Read("loop", s.loop);
      sf.Read("speed", s.speed);
      sf.Read("next", s.next);
      if (st.contains("events")) {
        if (!st["events"].is_array()) throw std::invalid_argument("\"events\" must be an array");
        for (const nlohmann::json& ev : st["events"]) {
          FieldReader ef(ev);
          AnimationEvent e;
          ef.Read("time", e.time);
          ef.Read("function", e.functionName);
          ef.Read("string", e.stringParameter);
          ef.Read("float", e.floatParameter);
          ef.Read("int", e.intParameter);
          s.events.push_back(std::move(e));
        }
      }
      // Has to come before the behaviours, because AttachBehaviour refuses a state the layer does
      // not have.
      AddState(s, index);
      if (st.contains("behaviours")) {
        if (!st["behaviours"].is_array()) throw std::invalid_argument("\"behaviours\" must be an array of names");
        for (const nlohmann::json& b : st["behaviours"]) {
          const std::string typeName = b.is_string() ? b.get<std::string>() : std::string();
          const auto it = BehaviourFactories().find(typeName);
          if (it == BehaviourFactories().end()) {
            throw std::invalid_argument("unknown state behaviour \"" + typeName +
                                        "\"; register it with Animator::RegisterBehaviour");
          }
          AttachBehaviour(s.name, index, it->second());
        }
      }
    }
    Layer& l = m_layers[static_cast<size_t>(index)];
    // Checked once the whole list is in, so the default may name a state that comes late in it.
    // The layer is put there at time 0 without callbacks.
    if (!l.defaultState.empty()) {
      const int d = FindState(l, StringToHash(l.defaultState));
      if (d < 0) throw std::invalid_argument("\"defaultState\" \"" + l.defaultState + "\" is not a state");
      l.current = d;
      l.normalizedTime = 0.0f;
    }
  };
  if (fields.is_object() && fields.contains("layers")) {
    if (!fields["layers"].is_array()) throw std::invalid_argument("\"layers\" must be an array of layers");
    bool first = true;
    for (const nlohmann::json& layer : fields["layers"]) {
      readLayer(layer, first ? kBaseLayer : "Layer " + std::to_string(layerCount()));
      first = false;
    }
  } else if (fields.is_object() && (fields.contains("states") || fields.contains("defaultState"))) {
    // In the short form the component's own object doubles as the layer description; "layers" wins
    // when both are present.
    readLayer(fields, kBaseLayer);
  }
}

}  // namespace engine
