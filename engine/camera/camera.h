#pragma once
// Camera: how world points map to the screen. An orthographic camera (the default) sees
// `orthographicSize` world units above and below its centre and as much as the aspect ratio
// gives left and right; a perspective one sees `fieldOfView` degrees vertically. The viewport
// rectangle `rect` (normalised, (0, 0, 1, 1) by default) places the camera on the screen;
// screen points are pixels from the lower-left corner with z the distance in front of the
// camera. The camera looks along its forward (+z) axis; its scale is ignored. `main` is the
// first enabled camera tagged "MainCamera"; `allCameras` sorts by depth.
//
// Render() draws what the camera sees of the UI into its target texture through the software
// renderer (engine/render/software_renderer.h): the canvases on layers in its culling mask, over
// its background colour. Clear flags and projection matrices are left out; nothing is drawn to a
// screen, so a camera without a target texture renders nothing.

#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/ref.h"
#include "engine/physics/collider.h"
#include "engine/render/render_texture.h"
#include "engine/scene/component.h"
#include "engine/scene/math.h"
#include "engine/ui/color.h"
#include "engine/ui/rect.h"

namespace engine {

class Camera : public Component {
 public:
  static Camera* main();
  static std::vector<Camera*> allCameras();

  bool orthographic() const { return m_orthographic; }
  void SetOrthographic(bool value) { m_orthographic = value; }
  float orthographicSize() const { return m_orthographicSize; }
  void SetOrthographicSize(float size) { m_orthographicSize = size; }
  float fieldOfView() const { return m_fieldOfView; }
  void SetFieldOfView(float degrees) { m_fieldOfView = degrees; }
  float nearClipPlane() const { return m_near; }
  void SetNearClipPlane(float d) { m_near = d; }
  float farClipPlane() const { return m_far; }
  void SetFarClipPlane(float d) { m_far = d; }
  float depth() const { return m_depth; }
  void SetDepth(float depth) { m_depth = depth; }
  int cullingMask() const { return m_cullingMask; }
  void SetCullingMask(int mask) { m_cullingMask = mask; }
  const Rect& rect() const { return m_rect; }
  void SetRect(const Rect& rect) { m_rect = rect; }
  // The viewport in screen pixels.
  Rect pixelRect() const;
  float aspect() const;

  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Vector3 ScreenToViewportPoint(const Vector3& screen) const;
  Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
  // From the near plane through the screen point.
  Ray ScreenPointToRay(const Vector3& screen) const;

  RenderTexture* targetTexture() const { return m_targetTexture.Get(); }
  void SetTargetTexture(RenderTexture* target) { m_targetTexture = Ref<RenderTexture>(target); }
  const Color& backgroundColor() const { return m_backgroundColor; }
  void SetBackgroundColor(const Color& color) { m_backgroundColor = color; }
  // Draws the camera's view into targetTexture; false (with an error) when it has none.
  bool Render();

  // Fields: "orthographic", "orthographicSize", "fieldOfView", "nearClipPlane", "farClipPlane",
  // "depth", "cullingMask", "rect" ([x, y, w, h]), "backgroundColor".
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  // Camera-local point (x right, y up, z forward) for a viewport point.
  Vector3 ViewportToLocal(const Vector3& viewport) const;
  bool m_orthographic = true;
  float m_orthographicSize = 5.0f;
  float m_fieldOfView = 60.0f;
  float m_near = 0.3f;
  float m_far = 1000.0f;
  float m_depth = 0.0f;
  int m_cullingMask = -1;
  Rect m_rect{0.0f, 0.0f, 1.0f, 1.0f};
  Ref<RenderTexture> m_targetTexture;
  Color m_backgroundColor = Color::black;
};

}  // namespace engine
