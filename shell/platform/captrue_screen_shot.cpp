#include "platform/captrue_screen_shot.h"

#include <string>

#include "engine/assets/asset.h"
#include "engine/core/log.h"
#include "engine/render/render_texture.h"
#include "engine/render/software_renderer.h"
#include "engine/runtime/screen.h"

namespace ZvFramework {

void CaptrueScreenShot::CaptureShot(engine::Camera* camera, const engine::Rect& area, const lua::Function& func) {
  function = func;
  StartRoutine(CaptureToShare(camera, area));
}

engine::Routine CaptrueScreenShot::CaptureToShare(engine::Camera* camera, engine::Rect area) {
  rect = area;
  const int width = static_cast<int>(area.width);
  const int height = static_cast<int>(area.height);
  if (width < 1 || height < 1) {
    engine::Log::Error("CaptrueScreenShot.CaptureToShare: a " + std::to_string(width) + "x" + std::to_string(height) +
                       " capture has no pixels; pass a rectangle of at least 1x1");
    co_return;
  }
  const int screenWidth = engine::Screen::width();
  engine::Ref<engine::Camera> cam(camera);
  engine::Ref<engine::RenderTexture> target(engine::RenderTexture::Create(screenWidth, engine::Screen::height(), 24));
  if (camera != nullptr) {
    camera->SetTargetTexture(target.Get());
    camera->Render();
  } else {
    engine::SoftwareRenderer::Render(nullptr, *target);
  }

  co_await engine::EndOfFrame{};

  engine::RenderTexture::SetActive(target.Get());
  engine::Texture2D* texture = engine::Texture2D::Create(width, height, engine::TextureFormat::RGB24, "ScreenShot");
  texture->ReadPixels(engine::Rect(static_cast<float>(RegionLeft(screenWidth, width)), 0.0f, static_cast<float>(width),
                                   static_cast<float>(height)),
                      0, 0);
  texture->Apply();
  if (engine::Camera* c = cam.Get()) c->SetTargetTexture(nullptr);
  engine::RenderTexture::SetActive(nullptr);
  engine::Object::DestroyImmediate(target.Get());

  if (function) {
    function.Call(texture);
  } else {
    engine::Object::DestroyImmediate(texture);  // nobody to hand it to
  }
}

void CaptrueScreenShot::OnDestroy() { function.Reset(); }

}  // namespace ZvFramework
