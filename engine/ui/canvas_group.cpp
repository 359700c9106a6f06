/*
 * Works out the alpha and input flags that groups give an object. Combine applies one object's
 * groups to an inherited state, and EffectiveState repeats it along the whole parent chain.
 */
#include "engine/ui/canvas_group.h"

#include <algorithm>
#include <vector>

#include "engine/scene/scene_object.h"
#include "engine/ui/field_reader.h"

namespace engine {

void CanvasGroup::SetAlpha(float alpha) { m_alpha = std::clamp(alpha, 0.0f, 1.0f); }

CanvasGroup::State CanvasGroup::Combine(const State& inherited, const SceneObject& object) {
  State state = inherited;
  for (const CanvasGroup* group : object.GetComponents<CanvasGroup>()) {
    if (!group->isActiveAndEnabled()) continue;
    // Drops all that was gathered so far, including earlier groups on this same object: an
    // inherited alpha of 0.5 and an own alpha of 0.8 give 0.8, not 0.4.
    if (group->m_ignoreParentGroups) state = State{};
    state.alpha *= group->m_alpha;
    state.interactable = state.interactable && group->m_interactable;
    state.blocksRaycasts = state.blocksRaycasts && group->m_blocksRaycasts;
  }
  return state;
}

CanvasGroup::State CanvasGroup::EffectiveState(const SceneObject* object) {
  std::vector<const SceneObject*> chain;
  for (const SceneObject* o = object; o != nullptr; o = o->parent()) chain.push_back(o);
  State state;
  // Runs from the root down, because a reset must discard the ancestors and not the descendants.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) state = Combine(state, **it);
  return state;
}

void CanvasGroup::ApplyFields(const nlohmann::json& fields) {
  FieldReader f(fields);
  if (f.Read("alpha", m_alpha)) SetAlpha(m_alpha);
  f.Read("interactable", m_interactable);
  f.Read("blocksRaycasts", m_blocksRaycasts);
  f.Read("ignoreParentGroups", m_ignoreParentGroups);
}

}  // namespace engine
