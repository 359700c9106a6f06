/*
 * Switches a turret's groups of effect objects so that one group shows at a time. OnCreate
 * resolves the object references stored in m_fields and hides everything; UpdateEffect then hides
 * all groups before showing the chosen one.
 */
#include "fish/turret_effect.h"

#include <nlohmann/json.hpp>

#include "engine/ui/field_reader.h"

namespace ZvFramework {

namespace {

void Show(const TurretEffect::Effects& effects, bool shown) {
  for (const auto& effect : effects)
    if (effect) effect->SetActive(shown);
}

}  // namespace

void TurretEffect::OnCreate() {
  auto read = [&](const char* key, Effects& out) {
    const auto list = m_fields.find(key);
    if (list == m_fields.end() || !list->is_array()) return;
    // Reached only when the field is a list, so a missing field leaves the group as it was.
    out.clear();
    for (const auto& path : *list) {
      if (!path.is_string()) continue;
      // References that resolve to nothing are left out.
      if (engine::SceneObject* found = engine::ResolveFieldReference(*this, path.get<std::string>())) {
        out.emplace_back(found);
      }
    }
  };
  read("idleEffects", idleEffects);
  read("attackEffects", attackEffects);
  read("rampageIdleEffects", rampageIdleEffects);
  read("rampageAttackEffects", rampageAttackEffects);
  read("switchEffects", switchEffects);
  read("enterEffects", enterEffects);
  // The references are resolved by now, so the field data is dropped.
  m_fields = nlohmann::json();
  HideAllEffect();
}

void TurretEffect::HideAllEffect() {
  for (const Effects* group :
       {&idleEffects, &attackEffects, &rampageIdleEffects, &rampageAttackEffects, &switchEffects, &enterEffects})
    Show(*group, false);
}

void TurretEffect::UpdateEffect(int index) {
  // Hiding comes first so that an object listed in two groups still ends up shown when the chosen
  // group contains it.
  HideAllEffect();
  switch (index) {
    case 0:
      Show(enterEffects, true);
      break;
    case 2:
      Show(attackEffects, true);
      break;
    case 3:
      Show(rampageAttackEffects, true);
      break;
    case 4:
      Show(rampageIdleEffects, true);
      break;
    case 5:
      Show(switchEffects, true);
      break;
    // Index 1 and unknown values show the idle group.
    default:
      Show(idleEffects, true);
      break;
  }
}

}  // namespace ZvFramework
