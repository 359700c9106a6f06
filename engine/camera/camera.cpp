/*
 * Converts points between world, viewport and screen space and finds the scene's cameras. Viewport
 * space is the hub: the direct world-to-screen conversions chain two steps through it, with
 * pixelRect giving the pixel scale and aspect the width. Both read the current Screen size, so
 * results change with it. The camera lookups walk the scene on each call and cache nothing.
 */
#include "engine/camera/camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/render/software_renderer.h"
#include "engine/runtime/screen.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/field_reader.h"

namespace engine {
namespace {

// Dividing by 360 halves the angle while turning degrees into radians: 60 degrees gives tan(30
// degrees), about 0.577.
float TanHalfFov(float degrees) { return std::tan(degrees * std::numbers::pi_v<float> / 360.0f); }

}  // namespace

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> cameras;
  for (SceneObject* root : SceneManager::RootObjects()) {
    for (Camera* c : root->GetComponentsInChildren<Camera>()) {
      if (c->isActiveAndEnabled()) cameras.push_back(c);
    }
  }
  // The stable sort keeps scene order among cameras of equal depth.
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
  return cameras;
}

Camera* Camera::main() {
  for (SceneObject* root : SceneManager::RootObjects()) {
    for (Camera* c : root->GetComponentsInChildren<Camera>()) {
      if (c->isActiveAndEnabled() && c->sceneObject()->CompareTag("MainCamera")) return c;
    }
  }
  return nullptr;
}

Rect Camera::pixelRect() const {
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  return {m_rect.x * w, m_rect.y * h, m_rect.width * w, m_rect.height * h};
}

float Camera::aspect() const {
  const Rect p = pixelRect();
  return p.height > 0.0f ? p.width / p.height : 1.0f;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const Transform& t = transform();
  const Vector3 local = Quaternion::Inverse(t.GetRotation()) * (world - t.GetPosition());
  float halfH = m_orthographicSize;
  // In perspective the visible half height grows with the point's depth. Behind the camera z is
  // negative, which makes both half extents negative and mirrors x and y, so callers must look at
  // the returned z.
  if (!m_orthographic) halfH = local.z != 0.0f ? local.z * TanHalfFov(m_fieldOfView) : 0.0f;
  const float halfW = halfH * aspect();
  if (halfH == 0.0f || halfW == 0.0f) return {0.5f, 0.5f, local.z};
  // With a half height of 5, a local y of 2.5 gives (0.5 + 1) * 0.5 = 0.75.
  return {(local.x / halfW + 1.0f) * 0.5f, (local.y / halfH + 1.0f) * 0.5f, local.z};
}

// Inverse of WorldToViewportPoint's mapping: with a half height of 5, viewport y 0.75 gives (1.5 -
// 1) * 5 = 2.5. In perspective, z = 0 collapses every viewport point onto the camera's position.
Vector3 Camera::ViewportToLocal(const Vector3& viewport) const {
  float halfH = m_orthographic ? m_orthographicSize : viewport.z * TanHalfFov(m_fieldOfView);
  const float halfW = halfH * aspect();
  return {(viewport.x * 2.0f - 1.0f) * halfW, (viewport.y * 2.0f - 1.0f) * halfH, viewport.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
  const Transform& t = transform();
  return t.GetPosition() + t.GetRotation() * ViewportToLocal(viewport);
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
  const Rect p = pixelRect();
  return {p.x + viewport.x * p.width, p.y + viewport.y * p.height, viewport.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
  const Rect p = pixelRect();
  return {p.width != 0.0f ? (screen.x - p.x) / p.width : 0.0f, p.height != 0.0f ? (screen.y - p.y) / p.height : 0.0f,
          screen.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
  const Vector3 nearPoint = ScreenToWorldPoint(Vector3(screen.x, screen.y, m_near));
  // Orthographic rays are parallel, so each starts at its own near-plane point; perspective rays
  // share the camera's position as origin.
  if (m_orthographic) return Ray(nearPoint, transform().forward());
  return Ray(transform().GetPosition(), nearPoint - transform().GetPosition());
}

bool Camera::Render() {
  RenderTexture* target = targetTexture();
  if (target == nullptr) {
    Log::Error("Camera.Render: camera '" + GetName() +
               "' has no target texture; set targetTexture to a RenderTexture to draw into");
    return false;
  }
  SoftwareRenderer::Render(this, *target);
  return true;
}

// The target texture is not among these fields; SetTargetTexture must supply it before Render can
// draw.
void Camera::ApplyFields(const nlohmann::json& fields) {
  FieldReader f(fields);
  f.Read("orthographic", m_orthographic);
  f.Read("orthographicSize", m_orthographicSize);
  f.Read("fieldOfView", m_fieldOfView);
  f.Read("nearClipPlane", m_near);
  f.Read("farClipPlane", m_far);
  f.Read("depth", m_depth);
  f.Read("cullingMask", m_cullingMask);
  f.Read("rect", m_rect);
  f.Read("backgroundColor", m_backgroundColor);
}

}  // namespace engine
