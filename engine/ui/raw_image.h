#pragma once
// RawImage: a graphic showing a texture directly, through a UV rectangle.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/asset.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect.h"

namespace engine {

class RawImage : public Graphic {
 public:
  Texture2D* texture() const { return m_texture.Get(); }
  void SetTexture(Texture2D* texture);
  const std::string& textureName() const { return m_textureName; }
  const Rect& uvRect() const { return m_uvRect; }
  void SetUvRect(const Rect& rect) { m_uvRect = rect; }

  // Fields: those of Graphic, "texture" (name), "uvRect" ([x, y, w, h]).
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  Ref<Texture2D> m_texture;
  std::string m_textureName;
  Rect m_uvRect{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace engine
