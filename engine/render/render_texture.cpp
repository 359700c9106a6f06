/*
 * Owns the engine's render textures in one static list: Create appends to it, and DestroyNow and
 * DestroyAllRuntime take textures out and free them. Callers therefore hold plain pointers that
 * they must not delete. The active target is a separate reference that owns nothing.
 */
#include "engine/render/render_texture.h"

#include <algorithm>
#include <memory>

#include "engine/core/ref.h"

namespace engine {
namespace {

std::vector<std::unique_ptr<RenderTexture>>& Store() {
  static std::vector<std::unique_ptr<RenderTexture>> store;
  return store;
}

Ref<RenderTexture>& Active() {
  static Ref<RenderTexture> active;
  return active;
}

// Clamps, then rounds to nearest: 0.5 gives 127.5 + 0.5, stored as 128. Without the clamp a
// channel above 1 would not fit the byte.
std::uint8_t ToByte(float channel) {
  return static_cast<std::uint8_t>(std::clamp(channel, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth)
    : Object("RenderTexture"),
      m_width(std::max(width, 1)),
      m_height(std::max(height, 1)),
      m_depth(depth),
      m_rgba(static_cast<std::size_t>(m_width) * m_height * 4, 0) {}

RenderTexture* RenderTexture::Create(int width, int height, int depth) {
  // The constructor is private, so std::make_unique could not reach it.
  Store().push_back(std::unique_ptr<RenderTexture>(new RenderTexture(width, height, depth)));
  return Store().back().get();
}

int RenderTexture::LiveCount() { return static_cast<int>(Store().size()); }

void RenderTexture::DestroyAllRuntime() {
  // Moving the list out delays freeing until the function returns, when the list is already empty
  // and the active reference reset.
  auto store = std::move(Store());
  Store().clear();
  Active() = Ref<RenderTexture>();
}

RenderTexture* RenderTexture::active() { return Active().Get(); }

void RenderTexture::SetActive(RenderTexture* target) { Active() = Ref<RenderTexture>(target); }

Color RenderTexture::GetPixel(int x, int y) const {
  x = std::clamp(x, 0, m_width - 1);
  y = std::clamp(y, 0, m_height - 1);
  // In a target 4 wide and 3 high, (1, 0) is in stored row 2: texel 2 * 4 + 1 = 9, byte 36.
  const std::uint8_t* p = &m_rgba[(static_cast<std::size_t>(m_height - 1 - y) * m_width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void RenderTexture::Clear(const Color& color) {
  const std::uint8_t rgba[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
  for (std::size_t i = 0; i < m_rgba.size(); i += 4)
    std::copy_n(rgba, 4, m_rgba.begin() + static_cast<std::ptrdiff_t>(i));
}

void RenderTexture::DestroyNow() {
  auto& store = Store();
  const auto it = std::find_if(store.begin(), store.end(),
                               [this](const std::unique_ptr<RenderTexture>& t) { return t.get() == this; });
  if (it == store.end()) return;
  // The local keeps this object alive through erase and MarkDestroyed; it is freed on return.
  std::unique_ptr<RenderTexture> owned = std::move(*it);
  store.erase(it);
  MarkDestroyed();
}

}  // namespace engine
