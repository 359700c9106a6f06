#pragma once
// A sprite: a rectangle of a texture with a pivot, as images show it.

#include <string>

#include "engine/assets/asset.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace engine {

struct SpriteRect {
  float x = 0, y = 0, width = 0, height = 0;
};

class Sprite : public Object {
 public:
  Sprite(std::string name, Texture2D* texture, SpriteRect rect, float pivotX, float pivotY)
      : Object(std::move(name)), m_texture(texture), m_rect(rect), m_pivotX(pivotX), m_pivotY(pivotY) {}

  // Over the whole texture with the pivot in the centre.
  static std::unique_ptr<Sprite> Whole(Texture2D& texture) {
    return std::make_unique<Sprite>(
        texture.GetName(), &texture,
        SpriteRect{0, 0, static_cast<float>(texture.width()), static_cast<float>(texture.height())}, 0.5f, 0.5f);
  }

  Texture2D* texture() const { return m_texture.Get(); }
  const SpriteRect& rect() const { return m_rect; }
  float pivotX() const { return m_pivotX; }
  float pivotY() const { return m_pivotY; }

 private:
  Ref<Texture2D> m_texture;
  SpriteRect m_rect;
  float m_pivotX;
  float m_pivotY;
};

}  // namespace engine
