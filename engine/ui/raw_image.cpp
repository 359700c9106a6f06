/*
 * Holds what a raw image shows: setting a texture overwrites the name, while a template gives only
 * the name and UV rectangle.
 */
#include "engine/ui/raw_image.h"

#include "engine/ui/field_reader.h"

namespace engine {

void RawImage::SetTexture(Texture2D* texture) {
  m_texture = texture;
  m_textureName = texture != nullptr ? texture->GetName() : std::string();
}

void RawImage::ApplyFields(const nlohmann::json& fields) {
  Graphic::ApplyFields(fields);
  FieldReader f(fields);
  f.Read("texture", m_textureName);
  f.Read("uvRect", m_uvRect);
}

}  // namespace engine
