// Textures, render textures, camera rendering and web views as the scripts see them.

#include <optional>

#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/render/render_texture.h"
#include "engine/web/web_view.h"
#include "lua/class_builder.h"
#include "luahost/luahost_bindings.h"

namespace ZvFramework {

void BindEngineTextureClasses(lua::Vm& vm) {
  using namespace engine;
  lua::Class<Texture2D>(vm, "Engine.Texture2D", "Texture2D")
      .Enum("Format", {{"RGB24", 3}, {"RGBA32", 4}})
      // Texture2D.New(width, height[, format]): a texture the caller frees with Object.Destroy.
      .StaticMethod("New",
                    [](int width, int height, std::optional<int> format) {
                      return Texture2D::Create(width, height,
                                               format.value_or(4) == 3 ? TextureFormat::RGB24 : TextureFormat::RGBA32);
                    })
      .Property("format", [](Texture2D& t) { return static_cast<int>(t.format()); })
      .Method("GetPixel", &Texture2D::GetPixel)
      .Method("SetPixel", &Texture2D::SetPixel)
      .Method("ReadPixels", &Texture2D::ReadPixels)
      .Method("Apply", &Texture2D::Apply)
      .Method("EncodeToPNG", &Texture2D::EncodeToPNG);
  lua::Class<RenderTexture>(vm, "Engine.RenderTexture", "RenderTexture")
      .Base<Object>()
      .StaticMethod("New", [](int width, int height, int depth) { return RenderTexture::Create(width, height, depth); })
      .StaticProperty(
          "active", [] { return RenderTexture::active(); }, [](RenderTexture* t) { RenderTexture::SetActive(t); })
      .Property("width", &RenderTexture::width)
      .Property("height", &RenderTexture::height)
      .Property("depth", &RenderTexture::depth)
      .Method("GetPixel", &RenderTexture::GetPixel);
  lua::Class<Camera>(vm, "Engine.Camera", "Camera")
      .Property("targetTexture", &Camera::targetTexture, &Camera::SetTargetTexture)
      .Property("backgroundColor", &Camera::backgroundColor, &Camera::SetBackgroundColor)
      .Method("Render", &Camera::Render);
  lua::Class<WebView>(vm, "Engine.WebView", "WebView")
      .Base<Component>()
      .Enum("Edge", {{"None", 0}, {"Top", 1}, {"Left", 2}, {"Bottom", 3}, {"Right", 4}})
      .Method("Show",
              [](WebView& w, std::optional<bool> fade, std::optional<int> edge, std::optional<float> duration) {
                return w.Show(fade.value_or(false), static_cast<WebView::Edge>(edge.value_or(0)),
                              duration.value_or(0.4f));
              })
      .Method("Hide",
              [](WebView& w, std::optional<bool> fade, std::optional<int> edge, std::optional<float> duration) {
                return w.Hide(fade.value_or(false), static_cast<WebView::Edge>(edge.value_or(0)),
                              duration.value_or(0.4f));
              })
      .Method("Load", [](WebView& w, const std::string& url,
                         std::optional<bool> skipEncoding) { w.Load(url, skipEncoding.value_or(false)); })
      .Property("shown", &WebView::shown)
      .Property("url", &WebView::url)
      .Property("isLoading", &WebView::isLoading)
      .Property("requestedPages", &WebView::requestedPages)
      .Event("OnPageStarted", &WebView::OnPageStarted)
      .Event("OnPageFinished", &WebView::OnPageFinished)
      .Event("OnPageErrorReceived", &WebView::OnPageErrorReceived);
}

}  // namespace ZvFramework
