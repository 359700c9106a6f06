#pragma once
// Switches a turret's effect groups: one group shown at a time, the others hidden.

#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace ZvFramework {

class TurretEffect : public engine::Component {
 public:
  using Effects = std::vector<engine::Ref<engine::SceneObject>>;

  void OnCreate() override;
  // Fields: each group as a list of scene-object paths ("idleEffects": ["Idle/Glow", ...]),
  // resolved at creation, when the template's whole tree stands.
  void ApplyFields(const nlohmann::json& fields) override { m_fields = fields; }

  // 0 enter, 2 attack, 3 rampage attack, 4 rampage idle, 5 switch; anything else (1 too) idle.
  void UpdateEffect(int index);
  void HideAllEffect();

  Effects idleEffects;
  Effects attackEffects;
  Effects rampageIdleEffects;
  Effects rampageAttackEffects;
  Effects switchEffects;
  Effects enterEffects;

 private:
  nlohmann::json m_fields;
};

}  // namespace ZvFramework
