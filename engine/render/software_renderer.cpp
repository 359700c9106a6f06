/*
 * Draws the UI in two passes. Walk goes down the scene tree, carrying the inherited canvas, alpha
 * and clip state, and collects a DrawItem for each visible graphic; Render then sorts the items
 * and paints them back to front, so later ones blend over earlier ones. Draw turns an item into
 * pixels: images become a screen quad shaded per pixel, and text becomes small rectangles from the
 * bitmap font. Both write through Canvas2D, which limits them to the target and the clip.
 */
#include "engine/render/software_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/sprite.h"
#include "engine/camera/camera.h"
#include "engine/render/render_texture.h"
#include "engine/render/sorting_layer.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

// The bitmap font: the header keeps everything static, and this file uses only its printer and
// its width.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop

namespace engine {
namespace {

// The font's lines are this many of its units apart.
constexpr float kFontLineUnits = 12.0f;
// Each quad of the font's output: 4 vertices of x, y, z floats and 4 colour bytes.
constexpr int kFontQuadBytes = 64;

// One graphic to paint, with everything it inherited resolved. The first four fields are the sort
// keys, strongest first. The graphic is a plain pointer, held only during one Render call.
struct DrawItem {
  int layerValue = 0;
  int sortingOrder = 0;
  int canvasSequence = 0;
  int depth = 0;
  Graphic* graphic = nullptr;
  float alpha = 1.0f;
  std::optional<Rect> clip;  // screen pixels
};

// What a scene object passes down to its children. It is copied at each level, so a change made in
// one branch does not reach its siblings.
struct WalkState {
  bool underCanvas = false;
  int layerValue = 0;
  int sortingOrder = 0;
  int canvasSequence = 0;
  CanvasGroup::State group;
  std::optional<Rect> clip;
};

// Running numbers shared by the whole walk, unlike WalkState: they record hierarchy order across
// branches.
struct WalkCounters {
  int canvases = 0;
  int depth = 0;
};

// Rectangles that do not overlap give zero width or height rather than a negative size, so nothing
// is drawn inside the result.
Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Visits the parent before its children, which is what makes the depth numbers follow hierarchy
// order. Each early return drops the whole subtree.
void Walk(SceneObject& object, WalkState state, const Camera* camera, WalkCounters& counters,
          std::vector<DrawItem>& items) {
  if (!object.activeInHierarchy()) return;
  state.group = CanvasGroup::Combine(state.group, object);
  const std::vector<Canvas*> canvases = object.GetComponents<Canvas>();
  if (!canvases.empty()) {
    Canvas* canvas = Canvas::FirstActive(canvases);
    if (canvas == nullptr) return;  // a switched-off canvas shows nothing
    // Only a root canvas is tested against the culling mask; a nested one follows its root,
    // whatever its own layer.
    if (!state.underCanvas && camera != nullptr && (camera->cullingMask() & (1 << object.layer())) == 0) return;
    // A nested canvas without its own sorting keeps the parent's keys, so its graphics interleave
    // with the parent's by depth alone.
    if (!state.underCanvas || canvas->overrideSorting()) {
      state.layerValue = SortingLayer::GetLayerValueFromID(canvas->sortingLayerID());
      state.sortingOrder = canvas->sortingOrder();
      state.canvasSequence = ++counters.canvases;
    }
    state.underCanvas = true;
  }
  bool hideOwnGraphic = false;
  if (state.underCanvas) {
    for (const Mask* mask : object.GetComponents<Mask>()) {
      const RectTransform* rt = object.GetComponent<RectTransform>();
      if (!mask->isActiveAndEnabled() || rt == nullptr) continue;
      const Rect area = rt->screenRect();
      // Nested masks narrow the clip step by step. This runs before the object's own graphics are
      // collected, so they are clipped too.
      state.clip = state.clip ? Intersect(*state.clip, area) : area;
      // This flag is local to the object: children of a mask with a hidden graphic are still
      // drawn, inside the clip.
      hideOwnGraphic = hideOwnGraphic || !mask->showMaskGraphic();
    }
    for (Graphic* graphic : object.GetComponents<Graphic>()) {
      // Counted even for graphics that are then skipped; gaps are harmless because only the order
      // of the numbers matters.
      const int depth = ++counters.depth;
      if (!graphic->isActiveAndEnabled() || hideOwnGraphic) continue;
      items.push_back(
          {state.layerValue, state.sortingOrder, state.canvasSequence, depth, graphic, state.group.alpha, state.clip});
    }
  }
  Transform& t = object.transform();
  for (int i = 0; i < t.childCount(); ++i) Walk(*t.GetChild(i)->sceneObject(), state, camera, counters, items);
}

Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The texel of `texture` at texel coordinates (x, y) counted from the bottom-left corner; white
// for a texture without pixels.
Color Texel(const Texture2D& texture, float x, float y) {
  // Also protects the read from a buffer smaller than the stated size. White leaves the tint
  // unchanged when multiplied.
  if (texture.width() <= 0 || texture.height() <= 0 ||
      texture.pixels().size() < static_cast<std::size_t>(texture.width()) * texture.height() * 4)
    return Color::white;
  return texture.GetPixel(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

// Repeats a coordinate into 0 to 1: 1.25 gives 0.25, and -0.25 gives 0.75, because floor rounds
// down to -1.
float Wrap01(float t) { return t - std::floor(t); }

// Paints into a target within a pixel window fixed at construction. Blend does no bounds check, so
// its coordinates must come from Span.
class Canvas2D {
 public:
  Canvas2D(RenderTexture& target, const std::optional<Rect>& clip) : m_target(target) {
    m_x0 = 0;
    m_y0 = 0;
    m_x1 = target.width();
    m_y1 = target.height();
    if (clip) {
      // ceil(edge - 0.5) is the first pixel whose centre is at or past the edge: 2.5 gives 2, and
      // 2.6 gives 3. The same formula for the end makes it exclusive.
      m_x0 = std::max(m_x0, static_cast<int>(std::ceil(clip->xMin() - 0.5f)));
      m_y0 = std::max(m_y0, static_cast<int>(std::ceil(clip->yMin() - 0.5f)));
      m_x1 = std::min(m_x1, static_cast<int>(std::ceil(clip->xMax() - 0.5f)));
      m_y1 = std::min(m_y1, static_cast<int>(std::ceil(clip->yMax() - 0.5f)));
    }
  }

  // The pixel range [x0, x1) x [y0, y1) whose centres lie in [minX, maxX) x [minY, maxY).
  void Span(float minX, float minY, float maxX, float maxY, int& x0, int& y0, int& x1, int& y1) const {
    // Rectangles that share an edge neither overlap nor leave a gap, as both round it the same
    // way. Outside the window the end can fall at or below the start, and the callers' loops then
    // do nothing.
    x0 = std::max(m_x0, static_cast<int>(std::ceil(minX - 0.5f)));
    y0 = std::max(m_y0, static_cast<int>(std::ceil(minY - 0.5f)));
    x1 = std::min(m_x1, static_cast<int>(std::ceil(maxX - 0.5f)));
    y1 = std::min(m_y1, static_cast<int>(std::ceil(maxY - 0.5f)));
  }

  void Blend(int x, int y, const Color& c) {
    const float a = std::clamp(c.a, 0.0f, 1.0f);
    if (a <= 0.0f) return;
    std::uint8_t* p =
        &m_target.pixels()[(static_cast<std::size_t>(m_target.height() - 1 - y) * m_target.width() + x) * 4];
    const float src[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) {
      // Source-over mix: white at alpha 0.5 over black gives 0.5, stored as 128. With both inputs
      // in 0 to 1 the result stays in range.
      const float value = std::clamp(src[i], 0.0f, 1.0f) * a + (p[i] / 255.0f) * (1.0f - a);
      p[i] = static_cast<std::uint8_t>(value * 255.0f + 0.5f);
    }
    // Coverage only grows: 0.5 over 0.5 gives 0.75, and an opaque pixel stays opaque.
    const float outA = a + (p[3] / 255.0f) * (1.0f - a);
    p[3] = static_cast<std::uint8_t>(std::clamp(outA, 0.0f, 1.0f) * 255.0f + 0.5f);
  }

 private:
  RenderTexture& m_target;
  int m_x0, m_y0, m_x1, m_y1;
};

// Where the element's own rectangle lands on the screen: corner + u * uAxis + v * vAxis.
struct Quad {
  Vector2 origin, uAxis, vAxis;
  // Signed area of the quad in square pixels; negative when the element is mirrored.
  float det = 0.0f;
};

// Three corners are enough, since the fourth follows from the two axes.
std::optional<Quad> ScreenQuad(const RectTransform& rt) {
  const auto corners = rt.GetWorldCorners();  // bottom-left, top-left, top-right, bottom-right
  const Vector2 bl = rt.WorldToScreenPoint(corners[0]);
  const Vector2 tl = rt.WorldToScreenPoint(corners[1]);
  const Vector2 br = rt.WorldToScreenPoint(corners[3]);
  Quad q{bl, br - bl, tl - bl, 0.0f};
  q.det = q.uAxis.x * q.vAxis.y - q.uAxis.y * q.vAxis.x;
  // A collapsed or non-finite quad has no usable inverse, and FillQuad divides by this value.
  if (std::fabs(q.det) < 1e-6f || !std::isfinite(q.det)) return std::nullopt;
  return q;
}

// Scans the quad's bounding box and maps each pixel centre back to (u, v), so rotated and mirrored
// quads need no special case. `shade` gets u and v in [0, 1) and returns the colour to blend.
template <class Shade>
void FillQuad(Canvas2D& canvas, const Quad& q, Shade shade) {
  const Vector2 corners[4] = {q.origin, q.origin + q.uAxis, q.origin + q.vAxis, q.origin + q.uAxis + q.vAxis};
  float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Vector2& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  int x0, y0, x1, y1;
  canvas.Span(minX, minY, maxX, maxY, x0, y0, x1, y1);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - q.origin.x;
      const float dy = static_cast<float>(y) + 0.5f - q.origin.y;
      // Solves d = u * uAxis + v * vAxis. With origin (10, 10), axes (4, 0) and (0, 2) and det 8,
      // pixel (11, 10) has d = (1.5, 0.5), so u = 3 / 8 = 0.375 and v = 2 / 8 = 0.25.
      const float u = (dx * q.vAxis.y - dy * q.vAxis.x) / q.det;
      const float v = (q.uAxis.x * dy - q.uAxis.y * dx) / q.det;
      if (u < 0.0f || u >= 1.0f || v < 0.0f || v >= 1.0f) continue;
      canvas.Blend(x, y, shade(u, v));
    }
  }
}

// Printable ASCII for the font: each other code point (a UTF-8 sequence) becomes one '?'.
std::string FontText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Newlines are kept because Wrap and the font printer break lines on them.
    if (c == '\n' || (c >= 32 && c < 127)) {
      out += static_cast<char>(c);
    } else if (c < 0x80 || c >= 0xC0) {
      out += '?';  // a control character or the lead byte of a sequence; continuation bytes add nothing
    }
  }
  return out;
}

// The width of `line` in font units.
float FontWidth(const std::string& line) {
  std::vector<char> text(line.begin(), line.end());
  // The font takes a writable, zero-terminated buffer, hence the copy.
  text.push_back('\0');
  return static_cast<float>(stb_easy_font_width(text.data()));
}

// `text` broken into lines no wider than `width` font units: at spaces where it can, inside a word
// that is wider than a line on its own.
std::string Wrap(const std::string& text, float width) {
  std::string out;
  std::size_t start = 0;
  // One pass per paragraph. The test includes text.size(), so text ending in a newline gets a
  // last, empty pass and leaves through the break.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line;
    std::size_t i = start;
    while (i < end) {
      std::size_t wordEnd = text.find(' ', i);
      if (wordEnd == std::string::npos || wordEnd > end) wordEnd = end;
      const std::string word = text.substr(i, wordEnd - i);
      const std::string candidate = line.empty() ? word : line + " " + word;
      // An empty line takes the word even when it is too wide; the loop below then cuts it.
      if (line.empty() || FontWidth(candidate) <= width) {
        line = candidate;
      } else {
        out += line + "\n";
        line = word;
      }
      while (line.size() > 1 && FontWidth(line) > width) {
        // Each cut takes at least one character, so the loop ends even when the width is less than
        // a single glyph.
        std::size_t fit = 1;
        while (fit + 1 < line.size() && FontWidth(line.substr(0, fit + 1)) <= width) ++fit;
        out += line.substr(0, fit) + "\n";
        line = line.substr(fit);
      }
      // Skips the space itself. A second space in a row then yields an empty word, which adds one
      // space to a line already begun.
      i = wordEnd + 1;
    }
    out += line;
    if (end == text.size()) break;
    out += "\n";
    start = end + 1;
  }
  return out;
}

void DrawText(Canvas2D& canvas, const Text& text, const RectTransform& rt, const Color& color) {
  std::string ascii = FontText(text.text());
  if (ascii.empty() || text.fontSize() <= 0) return;
  const Rect local = rt.rect();
  const Rect screen = rt.screenRect();
  // Pixels per local unit, taken from the height; a flat rectangle falls back to 1 to avoid
  // dividing by zero.
  const float unitsToPixels = std::fabs(local.height) > 1e-6f ? screen.height / std::fabs(local.height) : 1.0f;
  const float scale =
      static_cast<float>(text.fontSize()) * Text::kLineHeightPerFontSize * unitsToPixels / kFontLineUnits;
  // Wrap measures in font units, so the pixel width is divided by the scale, which must be above
  // zero.
  if (text.horizontalOverflow() == Text::HorizontalWrapMode::Wrap && scale > 0.0f)
    ascii = Wrap(ascii, screen.width / scale);
  std::vector<char> input(ascii.begin(), ascii.end());
  input.push_back('\0');
  // Room for 40 quads per character, counted after wrapping, plus one spare. The printer is given
  // the size and stops at the end of the buffer.
  std::vector<char> quads(ascii.size() * 40 * kFontQuadBytes + kFontQuadBytes);
  const int count =
      stb_easy_font_print(0.0f, 0.0f, input.data(), nullptr, quads.data(), static_cast<int>(quads.size()));
  const float left = screen.xMin(), top = screen.yMax();
  for (int i = 0; i < count; ++i) {
    const float* v0 = reinterpret_cast<const float*>(quads.data() + static_cast<std::size_t>(i) * kFontQuadBytes);
    // A vertex takes 16 bytes, so byte 32 is the third one, the corner opposite the first; the two
    // span the rectangle.
    const float* v2 = reinterpret_cast<const float*>(quads.data() + static_cast<std::size_t>(i) * kFontQuadBytes + 32);
    // Font units grow to the right and downwards; the screen's y grows upwards.
    int x0, y0, x1, y1;
    // The y pair swaps as it is flipped: the font's lower edge, v2, becomes the smaller screen y.
    canvas.Span(left + v0[0] * scale, top - v2[1] * scale, left + v2[0] * scale, top - v0[1] * scale, x0, y0, x1, y1);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) canvas.Blend(x, y, color);
    }
  }
}

// The weights add up to 1, so white stays white; alpha passes through.
Color Grey(const Color& c) {
  const float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
  return {l, l, l, c.a};
}

void Draw(const DrawItem& item, RenderTexture& target) {
  const Graphic& graphic = *item.graphic;
  const RectTransform* rt = graphic.rectTransform();
  if (rt == nullptr) return;
  Canvas2D canvas(target, item.clip);
  Color tint = graphic.color();
  tint.a *= item.alpha;
  // Text comes before the quad test because it is placed from the bounding rectangle instead.
  if (const auto* text = dynamic_cast<const Text*>(&graphic)) {
    DrawText(canvas, *text, *rt, tint);
    return;
  }
  const std::optional<Quad> quad = ScreenQuad(*rt);
  if (!quad) return;
  if (const auto* image = dynamic_cast<const Image*>(&graphic)) {
    const Sprite* sprite = image->sprite();
    const Texture2D* texture = sprite != nullptr ? sprite->texture() : nullptr;
    const bool grey = image->grey();
    const SpriteRect area = sprite != nullptr ? sprite->rect() : SpriteRect{};
    // u and v stay below 1, which keeps samples inside the sprite's part of the texture: with x 32
    // and width 16, u = 0.5 reads texel 40.
    FillQuad(canvas, *quad, [&](float u, float v) {
      Color c = texture != nullptr ? Multiply(tint, Texel(*texture, area.x + u * area.width, area.y + v * area.height))
                                   : tint;
      return grey ? Grey(c) : c;
    });
  } else if (const auto* raw = dynamic_cast<const RawImage*>(&graphic)) {
    const Texture2D* texture = raw->texture();
    const Rect uv = raw->uvRect();
    FillQuad(canvas, *quad, [&](float u, float v) {
      if (texture == nullptr) return tint;
      // A UV width of 2 shows the texture twice across: u = 0.75 gives 1.5, which wraps to 0.5.
      const float tu = Wrap01(uv.x + u * uv.width), tv = Wrap01(uv.y + v * uv.height);
      return Multiply(
          tint, Texel(*texture, tu * static_cast<float>(texture->width()), tv * static_cast<float>(texture->height())));
    });
  }
}

}  // namespace

void SoftwareRenderer::Render(const Camera* camera, RenderTexture& target) {
  target.Clear(camera != nullptr ? camera->backgroundColor() : Color::black);
  std::vector<DrawItem> items;
  WalkCounters counters;
  for (SceneObject* root : SceneManager::RootObjects()) Walk(*root, WalkState{}, camera, counters, items);
  // Collecting must be finished before painting, since a canvas found late may sort first. Depth
  // numbers are unique within a call, so no two items tie.
  std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.layerValue != b.layerValue) return a.layerValue < b.layerValue;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (a.canvasSequence != b.canvasSequence) return a.canvasSequence < b.canvasSequence;
    return a.depth < b.depth;
  });
  for (const DrawItem& item : items) Draw(item, target);
}

}  // namespace engine
