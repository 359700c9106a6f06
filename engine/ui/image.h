#pragma once
// Image: a graphic showing a sprite (by reference, or by name until the sprite is loaded), with a
// fill amount for progress bars. SetGrey(true) draws it with the shared grey material (shader
// "UI/Default Grey"), SetGrey(false) with the default material again.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/sprite.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"

namespace engine {

class Image : public Graphic {
 public:
  Sprite* sprite() const { return m_sprite.Get(); }
  // Also sets spriteName to the sprite's name (empty for null).
  void SetSprite(Sprite* sprite);
  const std::string& spriteName() const { return m_spriteName; }
  void SetSpriteName(std::string name) { m_spriteName = std::move(name); }
  float fillAmount() const { return m_fillAmount; }
  void SetFillAmount(float amount);  // clamped to [0, 1]
  bool grey() const;
  void SetGrey(bool grey);
  static constexpr const char* kGreyShader = "UI/Default Grey";
  // The one grey material the images share, made on first use.
  static Material* GreyMaterial();

  // Fields: those of Graphic, "sprite" (name), "fillAmount".
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  Ref<Sprite> m_sprite;
  std::string m_spriteName;
  float m_fillAmount = 1.0f;
};

}  // namespace engine
