#pragma once
// CanvasGroup: alpha, interactable and blocksRaycasts for a whole subtree. Groups combine down
// the hierarchy (alphas multiply, the flags must all be on), except that a group with
// ignoreParentGroups starts afresh from its own values. Only enabled groups on active objects
// count.

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/component.h"

namespace engine {

class SceneObject;

class CanvasGroup : public Component {
 public:
  struct State {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
  };

  float alpha() const { return m_alpha; }
  void SetAlpha(float alpha);  // clamped to [0, 1]
  bool interactable() const { return m_interactable; }
  void SetInteractable(bool value) { m_interactable = value; }
  bool blocksRaycasts() const { return m_blocksRaycasts; }
  void SetBlocksRaycasts(bool value) { m_blocksRaycasts = value; }
  bool ignoreParentGroups() const { return m_ignoreParentGroups; }
  void SetIgnoreParentGroups(bool value) { m_ignoreParentGroups = value; }

  // What the groups at and above `object` add up to.
  static State EffectiveState(const SceneObject* object);
  // `inherited` combined with the groups on `object` alone (for walks down the hierarchy).
  static State Combine(const State& inherited, const SceneObject& object);

  // Fields: "alpha", "interactable", "blocksRaycasts", "ignoreParentGroups".
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  float m_alpha = 1.0f;
  bool m_interactable = true;
  bool m_blocksRaycasts = true;
  bool m_ignoreParentGroups = false;
};

}  // namespace engine
