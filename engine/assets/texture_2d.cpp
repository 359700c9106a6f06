// Texture2D's pixel calls and the textures made at run time (decoding lives in asset.cpp).

#include <algorithm>
#include <cmath>
#include <string>

#include <stb/stb_image_write.h>

#include "engine/assets/asset.h"
#include "engine/assets/runtime_asset_store.h"
#include "engine/core/log.h"
#include "engine/render/render_texture.h"

namespace engine {
namespace {

// Adding 0.5 rounds to the nearest byte instead of down: 0.5 gives 127.5 + 0.5 = 128, and 1 gives
// 255.5, cut to 255. The clamp keeps the result inside a byte.
std::uint8_t ToByte(float channel) {
  return static_cast<std::uint8_t>(std::clamp(channel, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Write callback for stb, with the output vector as `context`. It appends, so the PNG is whole
// however many pieces it arrives in.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

Texture2D* Texture2D::Create(int width, int height, TextureFormat format, std::string name) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0);
  if (format == TextureFormat::RGB24) {
    // Alpha is the fourth byte of each pixel, so the loop touches 3, 7, 11 and so on.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  }
  auto texture = std::make_unique<Texture2D>(std::move(name), std::vector<uint8_t>{}, width, height, std::move(rgba));
  texture->m_format = format;
  // Tells DestroyNow that the store owns this texture, not a bundle.
  texture->m_runtime = true;
  return RuntimeAssetStore<Texture2D>::Add(std::move(texture));
}

int Texture2D::RuntimeCount() { return RuntimeAssetStore<Texture2D>::Count(); }

void Texture2D::DestroyAllRuntime() { RuntimeAssetStore<Texture2D>::Clear(); }

// A runtime texture is taken out of the store and freed here; others follow the base class. Once
// this returns, the runtime object is gone.
void Texture2D::DestroyNow() {
  if (!m_runtime) {
    Asset::DestroyNow();
    return;
  }
  // Destroyed when `owned` goes, after it is marked.
  const std::unique_ptr<Texture2D> owned = RuntimeAssetStore<Texture2D>::Take(this);
  // The store no longer holds the texture, so there is nothing left to free here.
  if (!owned) return;
  MarkDestroyed();
}

Color Texture2D::GetPixel(int x, int y) const {
  // Comes before the clamps, which need an upper bound of at least 0.
  if (m_width <= 0 || m_height <= 0 || m_rgba.empty()) return Color::clear;
  x = std::clamp(x, 0, m_width - 1);
  y = std::clamp(y, 0, m_height - 1);
  // Rows are stored from the top while y counts from the bottom. In a 4 x 3 texture, (1, 0) lies
  // in stored row 2, at byte (2 * 4 + 1) * 4 = 36.
  const uint8_t* p = &m_rgba[(static_cast<std::size_t>(m_height - 1 - y) * m_width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  uint8_t* p = &m_rgba[(static_cast<std::size_t>(m_height - 1 - y) * m_width + x) * 4];
  p[0] = ToByte(color.r);
  p[1] = ToByte(color.g);
  p[2] = ToByte(color.b);
  p[3] = m_format == TextureFormat::RGB24 ? 255 : ToByte(color.a);
}

bool Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
  const RenderTexture* from = RenderTexture::active();
  if (from == nullptr) {
    Log::Error("Texture2D.ReadPixels: no render texture is active; set RenderTexture.active to the target to read");
    return false;
  }
  // The lower edges round down and the upper ones are cut to whole numbers: x from 1.5 to 4.7
  // gives x0 = 1 and w = 4 - 1 = 3, columns 1 to 3.
  const int x0 = static_cast<int>(std::floor(source.xMin()));
  const int y0 = static_cast<int>(std::floor(source.yMin()));
  const int w = static_cast<int>(source.xMax()) - x0;
  const int h = static_cast<int>(source.yMax()) - y0;
  bool clipped = false;
  // An empty rectangle runs no pass, copies nothing and still returns true.
  for (int dy = 0; dy < h; ++dy) {
    for (int dx = 0; dx < w; ++dx) {
      const int sx = x0 + dx, sy = y0 + dy, tx = destX + dx, ty = destY + dy;
      if (sx < 0 || sy < 0 || sx >= from->width() || sy >= from->height() || tx < 0 || ty < 0 || tx >= m_width ||
          ty >= m_height) {
        // Only noted here, so that a clipped rectangle logs one error after the loops rather than
        // one for each pixel.
        clipped = true;
        continue;
      }
      // Each side flips its row with its own height, since the two textures can differ in size.
      const uint8_t* s = &from->pixels()[(static_cast<std::size_t>(from->height() - 1 - sy) * from->width() + sx) * 4];
      uint8_t* t = &m_rgba[(static_cast<std::size_t>(m_height - 1 - ty) * m_width + tx) * 4];
      std::copy_n(s, 3, t);
      t[3] = m_format == TextureFormat::RGB24 ? 255 : s[3];
    }
  }
  if (clipped)
    Log::Error("Texture2D.ReadPixels: the rectangle (" + std::to_string(x0) + ", " + std::to_string(y0) + ", " +
               std::to_string(w) + ", " + std::to_string(h) +
               ") reaches outside the render texture or this texture; only the part inside both is read");
  return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  std::vector<uint8_t> png;
  // The encoder reads width * height * 4 bytes, so a shorter buffer is refused before it gets
  // there.
  if (m_width <= 0 || m_height <= 0 || m_rgba.size() < static_cast<std::size_t>(m_width) * m_height * 4) return png;
  int ok = 0;
  if (m_format == TextureFormat::RGB24) {
    // The encoder wants three packed bytes per pixel, so alpha is dropped: a 2 x 1 texture goes
    // from 8 bytes to 6, with a row stride of 6.
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(m_width) * m_height * 3);
    for (std::size_t i = 0; i < m_rgba.size(); i += 4)
      rgb.insert(rgb.end(), m_rgba.begin() + i, m_rgba.begin() + i + 3);
    ok = stbi_write_png_to_func(&AppendBytes, &png, m_width, m_height, 3, rgb.data(), m_width * 3);
  } else {
    ok = stbi_write_png_to_func(&AppendBytes, &png, m_width, m_height, 4, m_rgba.data(), m_width * 4);
  }
  // Drops whatever a failed write has already appended, so that empty means failure.
  if (ok == 0) png.clear();
  return png;
}

}  // namespace engine
