/*
 * Keeps an image's sprite name, fill amount and grey state, the last held purely as a choice of
 * material.
 */
#include "engine/ui/image.h"

#include <algorithm>

#include "engine/assets/asset.h"
#include "engine/ui/field_reader.h"

namespace engine {

void Image::SetSprite(Sprite* sprite) {
  m_sprite = sprite;
  m_spriteName = sprite != nullptr ? sprite->GetName() : std::string();
}

void Image::SetFillAmount(float amount) { m_fillAmount = std::clamp(amount, 0.0f, 1.0f); }

Material* Image::GreyMaterial() {
  static Ref<Material> shared;
  if (!shared) shared = Ref<Material>(Material::Create("UIGrey", kGreyShader));
  return shared.Get();
}

bool Image::grey() const { return material() != nullptr && material()->shader() == kGreyShader; }

// Replaces whatever material was set before, so turning grey off also drops a custom one.
void Image::SetGrey(bool grey) { SetMaterial(grey ? GreyMaterial() : nullptr); }

void Image::ApplyFields(const nlohmann::json& fields) {
  Graphic::ApplyFields(fields);
  FieldReader f(fields);
  f.Read("sprite", m_spriteName);
  // Read stores the raw number, then the setter clamps it: 1.5 ends as 1.
  if (f.Read("fillAmount", m_fillAmount)) SetFillAmount(m_fillAmount);
}

}  // namespace engine
