#pragma once
// Effect levels: at creation an effect hides its costly parts and shows the ones meant for the
// device's level (3 high, 2 middle, 1 low), read from the scripts' LodLevel.

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace ZvFramework {

class EffectLod : public engine::Component {
 public:
  using Objects = std::vector<engine::Ref<engine::SceneObject>>;

  void OnCreate() override;
  // Fields: "highList", "middleList", "highShowList", "middleShowList" as lists of object paths.
  void ApplyFields(const nlohmann::json& fields) override { m_fields = fields; }

  Objects highList;
  Objects middleList;
  Objects highShowList;
  Objects middleShowList;
  static int32_t LodLevel;

 private:
  nlohmann::json m_fields;
};

// Groups of effects of which at most one is shown.
class EffectShowOrHide : public engine::Component {
 public:
  struct Group {
    std::optional<std::vector<engine::Ref<engine::SceneObject>>> effects;  // none: a group without an array
  };

  void OnCreate() override;
  // Fields: "Effect", a list of groups, each a list of object paths.
  void ApplyFields(const nlohmann::json& fields) override { m_fields = fields; }

  void HideAllEffect();
  void ShowEffect(const std::vector<engine::Ref<engine::SceneObject>>& objects);
  // Hides everything, then shows group `num` counted from 1; any other number shows nothing.
  void UpdateEffect(int num);

  std::vector<Group> Effect{Group{}};

 private:
  nlohmann::json m_fields;
};

// Resolves a template list of object paths below `from` (entries that match nothing are left out).
std::vector<engine::Ref<engine::SceneObject>> ResolveObjects(const engine::Component& from, const nlohmann::json& list);

}  // namespace ZvFramework
