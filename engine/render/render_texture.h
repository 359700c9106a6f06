#pragma once
// RenderTexture: an off-screen target that a camera renders into (engine/render/
// software_renderer.h), with the size and depth-buffer bits it was made with. Pixels are RGBA8,
// stored top row first; GetPixel counts (x, y) from the bottom-left corner. `active` is the
// target that Texture2D::ReadPixels reads from. Render textures are made at run time and belong
// to the engine until destroyed (Object::Destroy or DestroyImmediate). Main thread only.

#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/color.h"

namespace engine {

class RenderTexture : public Object {
 public:
  // Sizes below 1 count as 1; the pixels start clear (0, 0, 0, 0).
  static RenderTexture* Create(int width, int height, int depth);
  // Render textures still alive (tests, diagnostics).
  static int LiveCount();
  // Frees every render texture (Player::ResetForTests).
  static void DestroyAllRuntime();

  static RenderTexture* active();
  static void SetActive(RenderTexture* target);

  int width() const { return m_width; }
  int height() const { return m_height; }
  int depth() const { return m_depth; }
  std::vector<std::uint8_t>& pixels() { return m_rgba; }
  const std::vector<std::uint8_t>& pixels() const { return m_rgba; }
  // Clamped to the edges.
  Color GetPixel(int x, int y) const;
  void Clear(const Color& color);

 protected:
  void DestroyNow() override;

 private:
  RenderTexture(int width, int height, int depth);
  int m_width;
  int m_height;
  int m_depth;
  std::vector<std::uint8_t> m_rgba;
};

}  // namespace engine
