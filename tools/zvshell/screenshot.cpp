/*
 * Renders the current screen into an off-screen texture, reads it back into a picture, and saves
 * that as PNG bytes. CheckWritable() tests the path without creating anything, so it can be called
 * well before Write(). Write() borrows the camera's target and the active render texture and puts
 * both back.
 */
#include "screenshot.h"

#include <filesystem>

#include <unistd.h>

#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/render/render_texture.h"
#include "engine/render/software_renderer.h"
#include "engine/runtime/screen.h"
#include "text_file.h"

namespace fs = std::filesystem;

namespace zvshell {

std::string Screenshot::CheckWritable(const std::string& path) {
  std::error_code ec;
  // A bare name such as "shot.png" has no parent folder; making it absolute supplies the current
  // directory for the checks below.
  const fs::path file = fs::absolute(path, ec);
  if (ec) return "the screenshot path " + path + " cannot be resolved: " + ec.message();
  if (fs::is_directory(file, ec)) return "the screenshot path " + path + " is a directory; name a .png file";
  const fs::path folder = file.parent_path();
  if (!fs::is_directory(folder, ec)) return "the screenshot folder " + folder.string() + " does not exist";
  // The folder must be writable even when the picture already exists, since the temporary file is
  // created beside it.
  if (::access(folder.c_str(), W_OK) != 0) return "the screenshot folder " + folder.string() + " is not writable";
  if (fs::exists(file, ec) && ::access(file.c_str(), W_OK) != 0)
    return "the screenshot file " + path + " is not writable";
  return {};
}

bool Screenshot::Write(const std::string& path, std::string& error) {
  const int width = engine::Screen::width();
  const int height = engine::Screen::height();
  engine::RenderTexture* target = engine::RenderTexture::Create(width, height, 24);
  if (engine::Camera* camera = engine::Camera::main()) {
    engine::RenderTexture* previous = camera->targetTexture();
    camera->SetTargetTexture(target);
    camera->Render();
    camera->SetTargetTexture(previous);
  } else {
    engine::SoftwareRenderer::Render(nullptr, *target);
  }
  engine::RenderTexture* previousActive = engine::RenderTexture::active();
  // ReadPixels() takes its pixels from the active render texture, so the target must be active
  // first.
  engine::RenderTexture::SetActive(target);
  engine::Texture2D* picture = engine::Texture2D::Create(width, height, engine::TextureFormat::RGB24, "screenshot");
  picture->ReadPixels(engine::Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)), 0, 0);
  engine::RenderTexture::SetActive(previousActive);
  const std::vector<uint8_t> png = picture->EncodeToPNG();
  // Both objects are released before the empty check, so the failure return frees them too.
  engine::Object::DestroyImmediate(picture);
  engine::Object::DestroyImmediate(target);
  if (png.empty()) {
    error = "the screen does not encode as PNG";
    return false;
  }
  return WriteTextFile(path, std::string(png.begin(), png.end()), error);
}

}  // namespace zvshell
