// Screen capture for sharing (the region read, the texture handed to Lua, what is freed) and the
// web page panel over the web-view stand-in.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/render/render_texture.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/screen.h"
#include "engine/scene/template_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/web/web_view.h"
#include "platform/browser_helper.h"
#include "platform/captrue_screen_shot.h"
#include "shell/lua_checks.h"

namespace {

using engine::SceneObject;
using ZvFramework::BrowserHelper;
using ZvFramework::CaptrueScreenShot;

// The colour the screen shows at pixel (x, y): x and y spelled into the channels, so any pixel
// read back tells where it came from.
std::array<uint8_t, 3> Code(int x, int y) {
  return {static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(((x >> 8) << 4) | (y >> 8)),
          static_cast<uint8_t>(y & 0xFF)};
}

class CaptureTest : public zvtest::LuaCheckTest {
 protected:
  // A screen of `width` x `height` whose pixel (x, y) shows Code(x, y).
  void CodedScreen(int width, int height) {
    engine::Screen::SetResolution(width, height);
    std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const auto c = Code(x, y);
        uint8_t* p = &rgba[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
        p[3] = 255;
      }
    }
    m_screenTexture = std::make_unique<engine::Texture2D>("coded", std::vector<uint8_t>{}, width, height, rgba);
    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    SceneObject* picture = SceneObject::Create("picture", canvas);
    auto* rt = engine::RectTransform::Ensure(picture);
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    rt->SetSizeDelta({0, 0});
    picture->AddComponent<engine::RawImage>()->SetTexture(m_screenTexture.get());
  }

  CaptrueScreenShot* MakeCapture() { return SceneObject::Create("capture")->AddComponent<CaptrueScreenShot>(); }

  // A Lua function that keeps every texture it gets in the global list `shots`.
  lua::Function Keeper() {
    EXPECT_TRUE(Run("shots = {} function keep(texture) shots[#shots + 1] = texture end"));
    return lua->GetFunction("keep");
  }

  int ShotCount() {
    Run("shot_count = #shots");
    return Global<int>("shot_count").value_or(-1);
  }

  engine::Texture2D* Shot(int index) {
    Run("shot = shots[" + std::to_string(index) + "]");
    return Global<engine::Texture2D*>("shot").value_or(nullptr);
  }

  std::unique_ptr<engine::Texture2D> m_screenTexture;
};

TEST_F(CaptureTest, ReadsTheRegionCentredHorizontallyFromTheBottomEdge) {
  CodedScreen(1280, 720);
  struct Case {
    float width, height;
    int left;
  };
  const Case cases[] = {
      {600, 400, 340},      // x 340..939, y 0..399
      {1280, 100, 0},       // as wide as the screen
      {601, 10, 339},       // (1280 - 601) / 2 rounds toward zero
      {600.9f, 3.7f, 340},  // sizes are truncated
  };
  CaptrueScreenShot* capture = MakeCapture();
  const lua::Function keep = Keeper();
  for (const Case& c : cases) {
    // The rectangle's own x and y play no part.
    capture->CaptureShot(nullptr, engine::Rect(77, 55, c.width, c.height), keep);
  }
  StepFrames(1);
  ASSERT_EQ(ShotCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.width);
    engine::Texture2D* shot = Shot(i + 1);
    ASSERT_NE(shot, nullptr);
    const int w = static_cast<int>(c.width), h = static_cast<int>(c.height);
    EXPECT_EQ(shot->width(), w);
    EXPECT_EQ(shot->height(), h);
    EXPECT_EQ(shot->format(), engine::TextureFormat::RGB24);
    const int points[][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 3}};
    for (const auto& p : points) {
      const auto want = Code(c.left + p[0], p[1]);
      const engine::Color got = shot->GetPixel(p[0], p[1]);
      EXPECT_EQ(static_cast<int>(got.r * 255 + 0.5f), want[0]) << p[0] << ", " << p[1];
      EXPECT_EQ(static_cast<int>(got.g * 255 + 0.5f), want[1]) << p[0] << ", " << p[1];
      EXPECT_EQ(static_cast<int>(got.b * 255 + 0.5f), want[2]) << p[0] << ", " << p[1];
    }
  }
  EXPECT_EQ(engine::RenderTexture::LiveCount(), 0);
  EXPECT_EQ(engine::Texture2D::RuntimeCount(), 4);  // the function's now
}

TEST_F(CaptureTest, RendersTheCameraThenWaitsForTheEndOfTheFrameAndFreesTheTarget) {
  CodedScreen(64, 48);
  auto* camera = SceneObject::Create("camera")->AddComponent<engine::Camera>();
  CaptrueScreenShot* capture = MakeCapture();
  capture->CaptureShot(camera, engine::Rect(0, 0, 32, 16), Keeper());
  // Rendered into a screen-sized target with a depth buffer; read at the end of the frame.
  ASSERT_NE(camera->targetTexture(), nullptr);
  EXPECT_EQ(camera->targetTexture()->width(), 64);
  EXPECT_EQ(camera->targetTexture()->height(), 48);
  EXPECT_EQ(camera->targetTexture()->depth(), 24);
  EXPECT_EQ(ShotCount(), 0);
  StepFrames(1);
  EXPECT_EQ(ShotCount(), 1);
  EXPECT_EQ(camera->targetTexture(), nullptr);
  EXPECT_EQ(engine::RenderTexture::active(), nullptr);
  EXPECT_EQ(engine::RenderTexture::LiveCount(), 0);
  EXPECT_EQ(capture->rect, engine::Rect(0, 0, 32, 16));

  // Without a function: the capture runs, nothing is called, and nothing is left behind.
  capture->function.Reset();
  capture->StartRoutine(capture->CaptureToShare(camera, engine::Rect(0, 0, 32, 16)));
  EXPECT_EQ(engine::RenderTexture::LiveCount(), 1);
  StepFrames(1);
  EXPECT_EQ(ShotCount(), 1);
  EXPECT_EQ(engine::RenderTexture::LiveCount(), 0);
  EXPECT_EQ(engine::Texture2D::RuntimeCount(), 1);
  EXPECT_EQ(camera->targetTexture(), nullptr);

  // A rectangle without pixels captures nothing.
  capture->CaptureShot(camera, engine::Rect(0, 0, 0.5f, 10), lua->GetFunction("keep"));
  StepFrames(1);
  EXPECT_EQ(ShotCount(), 1);
  EXPECT_EQ(engine::RenderTexture::LiveCount(), 0);
}

TEST_F(CaptureTest, DestroyingTheComponentReleasesTheFunction) {
  CaptrueScreenShot* capture = MakeCapture();
  ASSERT_TRUE(Run(R"(
    weak = setmetatable({}, {__mode = "v"})
    local f = function() end
    weak[1] = f
    SceneObject.Find("capture"):GetComponent("CaptrueScreenShot")["function"] = f
  )"));
  ASSERT_TRUE(capture->function.IsValid());
  ASSERT_TRUE(Run("collectgarbage() collectgarbage() alive_before = weak[1] ~= nil"));
  EXPECT_EQ(Global<bool>("alive_before"), true);
  engine::Object::DestroyImmediate(capture->sceneObject());
  ASSERT_TRUE(Run("collectgarbage() collectgarbage() alive_after = weak[1] ~= nil"));
  EXPECT_EQ(Global<bool>("alive_after"), false);
}

TEST_F(CaptureTest, LuaGetsATextureWhosePngDecodes) {
  CodedScreen(320, 200);
  ASSERT_TRUE(Run(R"(
    local go = SceneObject.Create("share")
    capture = go:AddComponent("CaptrueScreenShot")
    capture:CaptureShot(nil, Rect.New(0, 0, 100, 50), function(texture)
      got_width, got_height = texture.width, texture.height
      png = texture:EncodeToPNG()
      corner = texture:GetPixel(99, 49)
      Object.Destroy(texture)
    end)
  )"));
  StepFrames(1);
  // The routine on its own calls the function set beforehand.
  ASSERT_TRUE(Run(R"(
    capture["function"] = function(texture) second = texture.width end
    capture:CaptureToShare(nil, Rect.New(0, 0, 8, 8))
  )"));
  StepFrames(1);
  EXPECT_EQ(Global<int>("got_width"), 100);
  EXPECT_EQ(Global<int>("got_height"), 50);
  EXPECT_EQ(Global<int>("second"), 8);
  const auto png = Global<std::vector<uint8_t>>("png");
  ASSERT_TRUE(png.has_value());
  int w = 0, h = 0, n = 0;
  stbi_uc* pixels = stbi_load_from_memory(png->data(), static_cast<int>(png->size()), &w, &h, &n, 3);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 50);
  // The PNG's top-left pixel is the region's top-left: screen (110, 49).
  const auto want = Code(110, 49);
  EXPECT_EQ(pixels[0], want[0]);
  EXPECT_EQ(pixels[1], want[1]);
  EXPECT_EQ(pixels[2], want[2]);
  stbi_image_free(pixels);
  ExpectCases(R"(
    check("corner red", math.floor(corner.r * 255 + 0.5), (110 + 99) % 256)
    check("corner blue", math.floor(corner.b * 255 + 0.5), 49)
  )");
  EXPECT_EQ(engine::Texture2D::RuntimeCount(), 1);  // the first was destroyed by the script
}

class BrowserHelperTest : public zvtest::LuaShellTest {
 protected:
  static SceneObject* Build(const std::string& json) {
    std::string error;
    const auto templ = engine::TemplateObject::Parse(json, &error);
    EXPECT_TRUE(templ.has_value()) << error;
    return templ ? templ->Instantiate() : nullptr;
  }
};

TEST_F(BrowserHelperTest, UsesTheWebViewOfTheTemplateEvenBelowAnInactiveChild) {
  SceneObject* panel = Build(R"({"name": "Panel", "components": [{"type": "BrowserHelper"}], "children": [
      {"name": "Holder", "active": false, "children": [{"name": "View", "components": [{"type": "WebView"}]}]},
      {"name": "WebView"}]})");
  ASSERT_NE(panel, nullptr);
  auto* helper = panel->GetComponent<BrowserHelper>();
  ASSERT_NE(helper, nullptr);
  SceneObject* view = panel->transform().Find("Holder/View")->sceneObject();
  EXPECT_EQ(helper->GetWebView(), view->GetComponent<engine::WebView>());
  EXPECT_EQ(panel->GetComponentsInChildren<engine::WebView>(true).size(), 1u);  // none added
  EXPECT_EQ(helper->browserObj.Get(), nullptr);
  EXPECT_EQ(helper->GetEmbeddedBrowser(), nullptr);
}

TEST_F(BrowserHelperTest, AddsAWebViewToTheReservedChildAndSwitchesTheEmbeddedBrowserOff) {
  SceneObject* panel = Build(R"({"name": "Panel",
      "components": [{"type": "BrowserHelper", "fields": {"embeddedBrowser": "Embedded"}}],
      "children": [{"name": "Embedded", "components": [{"type": "Image"}]}, {"name": "WebView"}]})");
  ASSERT_NE(panel, nullptr);
  auto* helper = panel->GetComponent<BrowserHelper>();
  SceneObject* reserved = panel->transform().Find(BrowserHelper::kWebViewChildName)->sceneObject();
  SceneObject* embedded = panel->transform().Find("Embedded")->sceneObject();
  EXPECT_EQ(helper->browserObj.Get(), reserved);
  ASSERT_NE(helper->GetWebView(), nullptr);
  EXPECT_EQ(helper->GetWebView()->sceneObject(), reserved);
  ASSERT_NE(helper->GetEmbeddedBrowser(), nullptr);
  EXPECT_EQ(helper->GetEmbeddedBrowser()->sceneObject(), embedded);
  EXPECT_FALSE(embedded->activeSelf());

  // A panel with neither a web view nor the reserved child says what is missing.
  zvtest::LogCapture log;
  SceneObject* bare = Build(R"({"name": "Bare", "components": [{"type": "BrowserHelper"}]})");
  auto* lonely = bare->GetComponent<BrowserHelper>();
  EXPECT_EQ(lonely->GetWebView(), nullptr);
  EXPECT_TRUE(log.Contains("has no web view and no child 'WebView'"));
  lonely->LoadPage("https://example.test/");
  EXPECT_TRUE(log.Contains("https://example.test/ is not shown"));
  EXPECT_TRUE(engine::PlatformServices::CallsOf(engine::PlatformServices::LoadWebPage).empty());
}

TEST_F(BrowserHelperTest, LoadPageShowsWithoutTransitionsAndLoadsTheUrlUnchanged) {
  SceneObject* panel =
      Build(R"({"name": "Panel", "components": [{"type": "BrowserHelper"}], "children": [{"name": "WebView"}]})");
  auto* helper = panel->GetComponent<BrowserHelper>();
  engine::WebView* view = helper->GetWebView();
  ASSERT_NE(view, nullptr);
  std::vector<std::string> journal;
  view->OnPageStarted.Add([&](const std::string& url) { journal.push_back("started " + url); });
  view->OnPageFinished.Add(
      [&](int code, const std::string& url) { journal.push_back("finished " + std::to_string(code) + " " + url); });
  view->OnPageErrorReceived.Add(
      [&](int code, const std::string& text) { journal.push_back("error " + std::to_string(code) + " " + text); });

  const std::string url = "https://example.test/notice page?lang=\xE4\xB8\xAD&a=%41";
  helper->LoadPage(url);
  EXPECT_TRUE(view->shown());
  ASSERT_EQ(view->transitions().size(), 1u);
  const engine::WebView::Transition& shown = view->transitions()[0];
  EXPECT_TRUE(shown.show);
  EXPECT_FALSE(shown.fade);
  EXPECT_EQ(shown.edge, engine::WebView::Edge::None);
  EXPECT_FLOAT_EQ(shown.duration, 0.4f);
  ASSERT_EQ(view->requestedPages(), std::vector<std::string>{url});
  const auto calls = engine::PlatformServices::CallsOf(engine::PlatformServices::LoadWebPage);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, std::vector<std::string>{url});
  EXPECT_TRUE(journal.empty());  // loads report later

  StepFrames(1);
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0], "started " + url);
  EXPECT_EQ(journal[1].rfind("error -1 ", 0), 0u) << journal[1];

  // A host that can show pages makes the load finish; showing again records nothing new.
  engine::PlatformServices::SetHandler(engine::PlatformServices::LoadWebPage,
                                       [](const std::vector<std::string>&) { return true; });
  journal.clear();
  helper->LoadPage("https://example.test/ok");
  EXPECT_EQ(view->transitions().size(), 1u);
  StepFrames(1);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"started https://example.test/ok", "finished 200 https://example.test/ok"}));
}

TEST_F(BrowserHelperTest, WebViewEncodesUrlsUnlessAskedNotTo) {
  auto* view = SceneObject::Create("view")->AddComponent<engine::WebView>();
  struct Case {
    std::string url;
    bool skip;
    std::string passed;
  };
  const Case cases[] = {
      {"https://a.test/x y", false, "https://a.test/x%20y"},
      {"https://a.test/?q=\xE4\xB8\xAD", false, "https://a.test/?q=%E4%B8%AD"},
      {"https://a.test/p?a=1&b=%41#top", false, "https://a.test/p?a=1&b=%41#top"},
      {"https://a.test/x y", true, "https://a.test/x y"},
  };
  for (const Case& c : cases) {
    view->Load(c.url, c.skip);
    EXPECT_EQ(view->url(), c.passed) << c.url;
  }
  EXPECT_TRUE(view->isLoading());
  StepFrames(1);
  EXPECT_FALSE(view->isLoading());
}

TEST_F(BrowserHelperTest, LuaDrivesThePanel) {
  SceneObject* panel =
      Build(R"({"name": "Panel", "components": [{"type": "BrowserHelper"}], "children": [{"name": "WebView"}]})");
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(Run(R"(
    local helper = SceneObject.Find("Panel"):GetComponent("BrowserHelper")
    view = helper:GetWebView()
    errors = {}
    view.OnPageErrorReceived:Add(function(code, text) errors[#errors + 1] = code end)
    helper:LoadPage("https://example.test/rules")
    shown, url, holder = view.shown, view.url, helper.browserObj.name
  )"));
  StepFrames(1);
  ASSERT_TRUE(Run("first_error = errors[1]"));
  EXPECT_EQ(Global<bool>("shown"), true);
  EXPECT_EQ(Global<std::string>("url"), "https://example.test/rules");
  EXPECT_EQ(Global<std::string>("holder"), "WebView");
  EXPECT_EQ(Global<int>("first_error"), engine::WebView::kErrorCannotShow);
}

}  // namespace
