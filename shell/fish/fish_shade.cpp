/*
 * Polls the followed image each frame and copies its sprite when it differs from the shadow's own.
 * OnCreate resolves the path stored by ApplyFields, but references that are already set take
 * precedence.
 */
#include "fish/fish_shade.h"

#include <nlohmann/json.hpp>

#include "engine/scene/scene_object.h"
#include "engine/ui/field_reader.h"

namespace ZvFramework {

void FishShade::ApplyFields(const nlohmann::json& fields) {
  engine::FieldReader(fields).Read("targetImage", m_targetPath);
}

void FishShade::OnCreate() {
  if (!m_Image) m_Image = sceneObject()->GetComponent<engine::Image>();
  if (!targetImage && !m_targetPath.empty()) {
    if (engine::SceneObject* target = engine::ResolveFieldReference(*this, m_targetPath))
      targetImage = target->GetComponent<engine::Image>();
  }
}

void FishShade::OnFrame() {
  engine::Image* own = m_Image.Get();
  engine::Image* target = targetImage.Get();
  // Equal sprites end the frame here, so SetSprite and the parent lookup run just when there is
  // something to copy.
  if (own == nullptr || target == nullptr || own->sprite() == target->sprite()) return;
  if (m_TargetTs == nullptr) m_TargetTs = target->transform().parent();
  own->SetSprite(target->sprite());
}

}  // namespace ZvFramework
