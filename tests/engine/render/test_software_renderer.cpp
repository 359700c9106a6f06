// The software renderer on small UI trees, render textures, and texture pixels with their PNG
// encoding.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "engine/assets/asset.h"
#include "engine/assets/sprite.h"
#include "engine/camera/camera.h"
#include "engine/render/render_texture.h"
#include "engine/render/software_renderer.h"
#include "engine/render/sorting_layer.h"
#include "engine/runtime/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/test_support.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_test_support.h"

namespace {

using engine::Color;
using engine::RenderTexture;
using engine::SceneObject;
using engine::Texture2D;

// Builds small UI trees, draws them on the CPU into a render texture and compares chosen pixels,
// or counts of pixels, with exact byte colours. A test places elements in screen pixels through
// the fixture's helpers, renders, then samples the target; y counts upward from the bottom edge.
// The screen must have the same size as the target, so the text tests, which need more room,
// change the resolution before building their canvas. The last two tests leave the drawing aside
// and follow pixels from a target into a texture and from a texture through PNG and back.
constexpr int kWidth = 40;
constexpr int kHeight = 30;

// Channels as bytes, for exact comparisons.
struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

// GoogleTest picks this operator up when it prints the two sides of a failed comparison, so a
// wrong pixel shows its four numbers.
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

Rgba Bytes(const Color& c) {
  auto b = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// Opaque black is also what the tests expect of a pixel no element covers when rendering without a
// camera.
const Rgba kBlack{0, 0, 0, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

class SoftwareRendererTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Matches the size of the targets that Render creates, so an element's units and the target's
    // pixels coincide.
    engine::Screen::SetResolution(kWidth, kHeight);
  }

  static SceneObject* MakeCanvas(const std::string& name, int order = 0) {
    SceneObject* go = SceneObject::Create(name);
    go->AddComponent<engine::Canvas>()->SetSortingOrder(order);
    return go;
  }

  // An element covering the screen pixels [x, x + w) x [y, y + h) of a root canvas.
  static SceneObject* MakeElement(SceneObject* parent, const std::string& name, float x, float y, float w, float h) {
    // Under a parent that is itself an element, x and y count from the parent's lower left corner:
    // (5, 0) inside an element at (0, 20) lands on screen pixel (5, 20).
    return uitest::MakeRect(name, parent, x, y, w, h);
  }

  static engine::Image* MakeImage(SceneObject* parent, const std::string& name, float x, float y, float w, float h,
                                  const Color& color) {
    auto* image = MakeElement(parent, name, x, y, w, h)->AddComponent<engine::Image>();
    image->SetColor(color);
    return image;
  }

  // Each call creates a new target, so a reference from an earlier call keeps its old picture
  // after the tree changes. The target is not made active, and it lives until it is destroyed
  // explicitly or by the engine.
  static RenderTexture& Render(const engine::Camera* camera = nullptr) {
    RenderTexture* target = RenderTexture::Create(kWidth, kHeight, 24);
    engine::SoftwareRenderer::Render(camera, *target);
    return *target;
  }

  static Rgba At(const RenderTexture& t, int x, int y) { return Bytes(t.GetPixel(x, y)); }

  // Pixels of `colour` in the whole target.
  static int Count(const RenderTexture& t, const Rgba& colour) {
    int n = 0;
    for (int y = 0; y < t.height(); ++y)
      for (int x = 0; x < t.width(); ++x) n += At(t, x, y) == colour ? 1 : 0;
    return n;
  }
};

TEST_F(SoftwareRendererTest, ImageFillsExactlyItsRectangleOverTheBackground) {
  MakeImage(MakeCanvas("Canvas"), "red", 5, 4, 10, 6, Color::red);
  const RenderTexture& t = Render();
  struct Case {
    int x, y;
    Rgba want;
  };
  // The rectangle spans x 5 to 14 and y 4 to 9. The red cases are two opposite corners and an
  // inner pixel; the black ones lie one step outside each edge and in two corners of the target.
  const Case cases[] = {{5, 4, kRed},    {14, 9, kRed},   {10, 6, kRed},
                        {4, 4, kBlack},  {15, 4, kBlack}, {5, 3, kBlack},
                        {5, 10, kBlack}, {0, 0, kBlack},  {kWidth - 1, kHeight - 1, kBlack}};
  for (const Case& c : cases) EXPECT_EQ(At(t, c.x, c.y), c.want) << c.x << ", " << c.y;
  // 10 x 6 pixels: the count over the whole target catches strays and holes that the sampled
  // points would miss.
  EXPECT_EQ(Count(t, kRed), 60);
}

TEST_F(SoftwareRendererTest, DrawOrderFollowsLayersOrdersAndTheHierarchy) {
  // A later sibling covers an earlier one; a child covers its parent.
  SceneObject* canvas = MakeCanvas("Canvas");
  // Covers x 0 to 19 while "front" covers 10 to 29, so x = 15 lies in both and x = 5 in this one
  // alone.
  engine::Image* back = MakeImage(canvas, "back", 0, 0, 20, 20, Color::red);
  MakeImage(canvas, "front", 10, 0, 20, 20, Color(0, 1, 0, 1));
  MakeImage(back->sceneObject(), "child", 0, 0, 4, 4, Color(0, 0, 1, 1));
  {
    const RenderTexture& t = Render();
    EXPECT_EQ(At(t, 5, 10), kRed);
    EXPECT_EQ(At(t, 15, 10), kGreen);  // where both lie
    EXPECT_EQ(At(t, 1, 1), kBlue);
  }

  // A canvas of a higher sorting order draws over one later in the hierarchy; a higher sorting
  // layer beats any order.
  SceneObject* top = MakeCanvas("Top", 5);
  // Created after "Top", so hierarchy order alone would let its red image win. Both images fill
  // the same square, and order 5 against 1 has to decide for blue.
  SceneObject* bottom = MakeCanvas("Bottom", 1);
  MakeImage(top, "top", 30, 0, 10, 10, Color(0, 0, 1, 1));
  MakeImage(bottom, "bottom", 30, 0, 10, 10, Color::red);
  EXPECT_EQ(At(Render(), 35, 5), kBlue);
  // The added layer ranks above the one "Top" stays on, so red now wins although its order is
  // still 1 against 5.
  engine::SortingLayer::Add("Overlay");
  bottom->GetComponent<engine::Canvas>()->SetSortingLayerName("Overlay");
  EXPECT_EQ(At(Render(), 35, 5), kRed);
}

TEST_F(SoftwareRendererTest, SwitchedOffObjectsGraphicsAndCanvasesAreNotDrawn) {
  SceneObject* canvas = MakeCanvas("Canvas");
  engine::Image* inactive = MakeImage(canvas, "inactive", 0, 0, 5, 5, Color::red);
  inactive->sceneObject()->SetActive(false);
  engine::Image* disabled = MakeImage(canvas, "disabled", 10, 0, 5, 5, Color::red);
  disabled->SetEnabled(false);
  SceneObject* parentOff = MakeElement(canvas, "parent", 0, 0, 40, 30);
  MakeImage(parentOff, "under inactive parent", 20, 0, 5, 5, Color::red);
  parentOff->SetActive(false);
  SceneObject* offCanvas = MakeCanvas("Off");
  MakeImage(offCanvas, "under disabled canvas", 30, 0, 5, 5, Color::red);
  offCanvas->GetComponent<engine::Canvas>()->SetEnabled(false);
  // A graphic outside any canvas is not UI and not drawn either.
  MakeImage(SceneObject::Create("loose"), "loose", 0, 20, 5, 5, Color::red);

  // The five red images lie in separate places, so one drawn by mistake would add its 25 pixels
  // without being hidden by another.
  EXPECT_EQ(Count(Render(), kRed), 0);
  // The counter-check: one image switched back on gives 5 x 5 pixels, which shows that the zero
  // above did not come from an empty rendering.
  inactive->sceneObject()->SetActive(true);
  EXPECT_EQ(Count(Render(), kRed), 25);
}

TEST_F(SoftwareRendererTest, CanvasGroupAlphaBlendsAndMasksClip) {
  SceneObject* canvas = MakeCanvas("Canvas");
  MakeImage(canvas, "white", 0, 0, 40, 30, Color::white);
  SceneObject* faded = MakeElement(canvas, "faded", 0, 0, 40, 30);
  // The group's alpha multiplies that of the images below it. Over white, black at 0.5 leaves 0.5,
  // byte 128; the dim image ends at 0.5 x 0.5 = 0.25 and leaves 0.75, byte 191.
  faded->AddComponent<engine::CanvasGroup>()->SetAlpha(0.5f);
  MakeImage(faded, "black", 0, 0, 10, 10, Color::black);
  // A half-transparent image in the group: 0.5 x 0.5 of black over white.
  MakeImage(faded, "dim", 20, 0, 10, 10, Color(0, 0, 0, 0.5f));

  engine::Image* window = MakeImage(canvas, "window", 0, 20, 10, 10, Color(0, 0, 1, 1));
  // Hiding the graphic must not switch off its clipping: the window still limits its child to x 0
  // to 9, while the child itself reaches from 5 to 24.
  window->sceneObject()->AddComponent<engine::Mask>()->SetShowMaskGraphic(false);
  MakeImage(window->sceneObject(), "content", 5, 0, 20, 10, Color::red);  // sticks out to the right

  const RenderTexture& t = Render();
  EXPECT_EQ(At(t, 5, 5), (Rgba{128, 128, 128, 255}));
  EXPECT_EQ(At(t, 25, 5), (Rgba{191, 191, 191, 255}));
  EXPECT_EQ(At(t, 2, 25), (Rgba{255, 255, 255, 255}));  // the mask's own graphic is hidden
  EXPECT_EQ(At(t, 7, 25), kRed);
  EXPECT_EQ(At(t, 12, 25), (Rgba{255, 255, 255, 255}));  // clipped away
}

TEST_F(SoftwareRendererTest, SpritesAndRawImagesShowTheirTexels) {
  // A 2x1 texture: red on the left, blue on the right.
  auto texture = std::make_unique<Texture2D>("two", std::vector<uint8_t>{}, 2, 1,
                                             std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255});
  // The components below receive plain pointers from get(), which pass on no ownership, so texture
  // and sprite have to outlive the rendering.
  auto sprite = engine::Sprite::Whole(*texture);
  SceneObject* canvas = MakeCanvas("Canvas");
  // Two texels over ten pixels: x 0 to 4 show the red one and 5 to 9 the blue one. The samples at
  // 2 and 7 sit in the middle of each half.
  MakeImage(canvas, "sprite", 0, 0, 10, 4, Color::white)->SetSprite(sprite.get());
  // The tint multiplies: a green tint leaves nothing of red or blue.
  MakeImage(canvas, "tinted", 0, 10, 10, 4, Color(0, 1, 0, 1))->SetSprite(sprite.get());
  auto* raw = MakeElement(canvas, "raw", 20, 0, 10, 4)->AddComponent<engine::RawImage>();
  raw->SetTexture(texture.get());
  // With u running from 0.5 to 1 the whole element shows the blue texel, hence blue near both its
  // left and right ends.
  raw->SetUvRect(engine::Rect(0.5f, 0.0f, 0.5f, 1.0f));  // the right half only
  engine::Image* grey = MakeImage(canvas, "grey", 20, 10, 10, 4, Color::red);
  grey->SetGrey(true);

  const RenderTexture& t = Render();
  EXPECT_EQ(At(t, 2, 2), kRed);
  EXPECT_EQ(At(t, 7, 2), kBlue);
  EXPECT_EQ(At(t, 2, 12), kBlack);
  EXPECT_EQ(At(t, 21, 2), kBlue);
  EXPECT_EQ(At(t, 28, 2), kBlue);
  // Full red weighted by 0.299 gives 76.2, which rounds to 76 in all three colour channels.
  EXPECT_EQ(At(t, 25, 12), (Rgba{76, 76, 76, 255}));  // red's luminance
}

TEST_F(SoftwareRendererTest, TextDrawsGlyphsInsideItsRectangleFromTheTopLeft) {
  engine::Screen::SetResolution(200, 60);
  SceneObject* canvas = MakeCanvas("Canvas");
  auto* label = MakeElement(canvas, "label", 10, 10, 180, 40)->AddComponent<engine::Text>();
  label->SetFontSize(24);
  label->SetColor(Color::white);
  RenderTexture* target = RenderTexture::Create(200, 60, 24);
  // Counts only fully white pixels, with x1 and y1 exclusive. It reads the target by reference, so
  // it sees the latest rendering. The same target is used throughout, so every rendering has to
  // clear it first or old glyphs would add to the next count.
  auto whiteIn = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Bytes(target->GetPixel(x, y)) == Rgba{255, 255, 255, 255} ? 1 : 0;
    return n;
  };
  label->SetText("");
  engine::SoftwareRenderer::Render(nullptr, *target);
  EXPECT_EQ(whiteIn(0, 0, 200, 60), 0);

  label->SetText("HELLO");
  engine::SoftwareRenderer::Render(nullptr, *target);
  const int all = whiteIn(0, 0, 200, 60);
  // A loose lower bound, so the test does not depend on the exact glyph shapes.
  EXPECT_GT(all, 100);
  // The label's top edge is at y = 50, and one line of size 24 hangs below it in rows 26 to 49. An
  // equal count means no white pixel lies elsewhere.
  EXPECT_EQ(whiteIn(10, 26, 200, 50), all);  // all in the first line, below the top edge

  // A wider text covers more; characters the font lacks are drawn as '?', without harm.
  label->SetText("HELLO HELLO");
  engine::SoftwareRenderer::Render(nullptr, *target);
  EXPECT_GT(whiteIn(0, 0, 200, 60), all);
  label->SetText("\xE6\xAC\xA2\xE8\xBF\x8E\t");  // two Chinese characters and a tab
  engine::SoftwareRenderer::Render(nullptr, *target);
  const int unknown = whiteIn(0, 0, 200, 60);
  label->SetText("???");
  engine::SoftwareRenderer::Render(nullptr, *target);
  // Two characters of three UTF-8 bytes each and the tab make three characters, so the count must
  // equal that of three question marks. Decoding byte by byte would give seven.
  EXPECT_EQ(whiteIn(0, 0, 200, 60), unknown);
  EXPECT_GT(unknown, 0);
}

TEST_F(SoftwareRendererTest, TextWrapsAtItsRectangleUnlessItOverflows) {
  engine::Screen::SetResolution(200, 100);
  auto* label = MakeElement(MakeCanvas("Canvas"), "label", 0, 20, 60, 80)->AddComponent<engine::Text>();
  label->SetFontSize(12);
  label->SetColor(Color::white);
  label->SetText("WIDE WIDER WIDEST");
  RenderTexture* target = RenderTexture::Create(200, 100, 24);
  // The columns and rows that show any glyph pixel.
  auto extent = [&](int& right, int& lines) {
    engine::SoftwareRenderer::Render(nullptr, *target);
    // Stays -1 when nothing is drawn, which the first check below tells apart from text that
    // merely ends before column 60.
    right = -1;
    std::vector<bool> rows(100, false);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        if (Bytes(target->GetPixel(x, y)) == Rgba{255, 255, 255, 255}) {
          right = std::max(right, x);
          rows[static_cast<std::size_t>(y)] = true;
        }
    lines = 0;  // runs of rows with ink, one per line of text
    // A line is counted where an inked row follows an empty one. That works because the texts are
    // all capitals, with no dots or descenders to split a line or join two. The walk starts at 1
    // since it looks at the row before.
    for (int y = 1; y < 100; ++y) lines += rows[static_cast<std::size_t>(y)] && !rows[static_cast<std::size_t>(y - 1)];
  };
  int right = 0, lines = 0;
  extent(right, lines);
  EXPECT_GE(right, 0);
  EXPECT_LT(right, 60);
  EXPECT_GE(lines, 2);
  label->SetHorizontalOverflow(engine::Text::HorizontalWrapMode::Overflow);
  extent(right, lines);
  EXPECT_GE(right, 60);
  EXPECT_EQ(lines, 1);
  // A word wider than the rectangle is broken inside.
  label->SetHorizontalOverflow(engine::Text::HorizontalWrapMode::Wrap);
  label->SetText("WWWWWWWWWWWWWWWWWW");
  extent(right, lines);
  EXPECT_LT(right, 60);
  EXPECT_GE(lines, 2);
}

TEST_F(SoftwareRendererTest, CameraDrawsItsBackgroundAndTheCanvasesItsMaskSees) {
  SceneObject* canvas = MakeCanvas("Canvas");
  MakeImage(canvas, "red", 0, 0, 10, 10, Color::red);
  SceneObject* hidden = MakeCanvas("Hidden");
  hidden->SetLayer(5);
  MakeImage(hidden, "green", 20, 0, 10, 10, Color(0, 1, 0, 1));

  auto* camera = SceneObject::Create("camera")->AddComponent<engine::Camera>();
  camera->SetBackgroundColor(Color(0, 0, 1, 1));
  // Clears bit 5 alone, so the canvas on layer 5 is skipped and its place shows the camera's blue
  // background instead of black.
  camera->SetCullingMask(~(1 << 5));
  EXPECT_FALSE(camera->Render());  // no target yet
  EXPECT_EQ(log().Count(engine::LogType::Error, "has no target texture"), 1);

  RenderTexture* target = RenderTexture::Create(kWidth, kHeight, 24);
  camera->SetTargetTexture(target);
  ASSERT_TRUE(camera->Render());
  EXPECT_EQ(At(*target, 5, 5), kRed);
  EXPECT_EQ(At(*target, 25, 5), kBlue);
  EXPECT_EQ(At(*target, 35, 25), kBlue);
  // All bits set, bit 5 included: the same target drawn again now has the green canvas.
  camera->SetCullingMask(-1);
  camera->Render();
  EXPECT_EQ(At(*target, 25, 5), kGreen);
}

TEST_F(SoftwareRendererTest, ReadPixelsCopiesARegionOfTheActiveTarget) {
  MakeImage(MakeCanvas("Canvas"), "red", 10, 0, 1, 1, Color::red);
  RenderTexture& target = Render();
  Texture2D* texture = Texture2D::Create(4, 3, engine::TextureFormat::RGB24);
  // Rendering into a target does not make it the active one, so there is nothing to read from yet
  // and the call returns false.
  EXPECT_FALSE(texture->ReadPixels(engine::Rect(0, 0, 4, 3), 0, 0));  // nothing active

  RenderTexture::SetActive(&target);
  // The region's corner (10, 0) lands on texel (0, 0), so the single red pixel appears there and
  // its neighbours stay black.
  ASSERT_TRUE(texture->ReadPixels(engine::Rect(10, 0, 4, 3), 0, 0));
  EXPECT_EQ(Bytes(texture->GetPixel(0, 0)), kRed);
  EXPECT_EQ(Bytes(texture->GetPixel(1, 0)), kBlack);
  EXPECT_EQ(Bytes(texture->GetPixel(0, 2)), kBlack);
  EXPECT_EQ(log().Count(engine::LogType::Error, "reaches outside"), 0);

  // Past the target's right edge: the inside part is read, the rest left as it was.
  texture->SetPixel(3, 0, Color(0, 1, 0, 1));
  // Asks for columns 37 to 40, of which 40 is outside. Texel column 3 has no source and keeps the
  // green set above; the call logs an error but still returns true.
  ASSERT_TRUE(texture->ReadPixels(engine::Rect(kWidth - 3, 0, 4, 3), 0, 0));
  EXPECT_EQ(Bytes(texture->GetPixel(3, 0)), kGreen);
  EXPECT_EQ(log().Count(engine::LogType::Error, "reaches outside"), 1);

  // Runtime textures and targets live until destroyed.
  EXPECT_EQ(Texture2D::RuntimeCount(), 1);
  EXPECT_EQ(RenderTexture::LiveCount(), 1);
  engine::Object::DestroyImmediate(texture);
  engine::Object::DestroyImmediate(&target);
  EXPECT_EQ(Texture2D::RuntimeCount(), 0);
  EXPECT_EQ(RenderTexture::LiveCount(), 0);
  // Destroying the target that is active also clears the active pointer, so it is not left
  // dangling.
  EXPECT_EQ(RenderTexture::active(), nullptr);
}

TEST_F(SoftwareRendererTest, PngDecodesBackToTheSamePixels) {
  struct Case {
    engine::TextureFormat format;
    int channels;
  };
  for (const Case& c : {Case{engine::TextureFormat::RGB24, 3}, Case{engine::TextureFormat::RGBA32, 4}}) {
    SCOPED_TRACE(c.channels);
    Texture2D* texture = Texture2D::Create(3, 2, c.format);
    const Color colours[] = {Color::red,   Color(0, 1, 0, 1),          Color(0, 0, 1, 0.5f),
                             Color::white, Color(0.2f, 0.4f, 0.6f, 1), Color::black};
    for (int i = 0; i < 6; ++i) texture->SetPixel(i % 3, i / 3, colours[i]);
    const std::vector<uint8_t> png = texture->EncodeToPNG();
    ASSERT_FALSE(png.empty());
    int w = 0, h = 0, n = 0;
    // The final 4 makes stb_image return four bytes per pixel whatever the file holds, while n
    // reports the channels of the file itself. The offset below can therefore use 4 for both
    // formats.
    stbi_uc* decoded = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(n, c.channels);
    for (int i = 0; i < 6; ++i) {
      // PNG rows run from the top: pixel (x, y) from the bottom is in row h - 1 - y.
      const int x = i % 3, y = i / 3;
      const stbi_uc* p = decoded + ((h - 1 - y) * w + x) * 4;
      // Compares with the texture's own pixels rather than the colours put in, since RGB24 cannot
      // hold the alpha of the half-transparent blue.
      EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), Bytes(texture->GetPixel(x, y))) << x << ", " << y;
    }
    stbi_image_free(decoded);
  }
}

}  // namespace
