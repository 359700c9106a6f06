/*
 * Resolves lists of object paths once, at creation, and then switches those objects on or off.
 * EffectLod applies its lists a single time from the static LodLevel, so a later change of level
 * reaches just the effects created afterwards; EffectShowOrHide keeps its groups and switches them
 * whenever UpdateEffect is called.
 */
#include "fish/effect_lod.h"

#include "engine/ui/field_reader.h"

namespace ZvFramework {

int32_t EffectLod::LodLevel = 3;

namespace {

void SetAll(const std::vector<engine::Ref<engine::SceneObject>>& objects, bool active) {
  for (const auto& object : objects)
    if (object) object->SetActive(active);
}

}  // namespace

std::vector<engine::Ref<engine::SceneObject>> ResolveObjects(const engine::Component& from,
                                                             const nlohmann::json& list) {
  std::vector<engine::Ref<engine::SceneObject>> objects;
  if (!list.is_array()) return objects;
  for (const auto& path : list) {
    if (!path.is_string()) continue;
    if (engine::SceneObject* found = engine::ResolveFieldReference(from, path.get<std::string>()))
      objects.emplace_back(found);
  }
  return objects;
}

void EffectLod::OnCreate() {
  // Paths resolve here, when the template's whole tree stands.
  for (auto [key, list] : {std::pair{"highList", &highList}, std::pair{"middleList", &middleList},
                           std::pair{"highShowList", &highShowList}, std::pair{"middleShowList", &middleShowList}}) {
    if (const auto it = m_fields.find(key); it != m_fields.end()) *list = ResolveObjects(*this, *it);
  }
  m_fields = nlohmann::json();
  // Hiding comes before showing, so an object in both kinds of list ends up shown. Level 2 hides
  // highList and shows middleShowList; level 3 hides nothing and shows both show lists.
  if (LodLevel <= 2) SetAll(highList, false);
  if (LodLevel <= 1) SetAll(middleList, false);
  if (LodLevel > 2) SetAll(highShowList, true);
  if (LodLevel >= 2) SetAll(middleShowList, true);
}

void EffectShowOrHide::OnCreate() {
  if (const auto it = m_fields.find("Effect"); it != m_fields.end() && it->is_array()) {
    Effect.clear();
    for (const auto& group : *it) {
      Group g;
      if (group.is_array()) g.effects = ResolveObjects(*this, group);
      // A group that is not an array is still added, so the numbers of the groups after it do not
      // shift.
      Effect.push_back(std::move(g));
    }
  }
  m_fields = nlohmann::json();
}

void EffectShowOrHide::HideAllEffect() {
  for (const Group& group : Effect)
    if (group.effects) SetAll(*group.effects, false);
}

void EffectShowOrHide::ShowEffect(const std::vector<engine::Ref<engine::SceneObject>>& objects) {
  SetAll(objects, true);
}

void EffectShowOrHide::UpdateEffect(int num) {
  // Hiding first keeps an object shown when it belongs to both the old and the new group.
  HideAllEffect();
  if (num < 1 || num > static_cast<int>(Effect.size())) return;
  const Group& group = Effect[static_cast<std::size_t>(num - 1)];
  if (group.effects && !group.effects->empty()) ShowEffect(*group.effects);
}

}  // namespace ZvFramework
