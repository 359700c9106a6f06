/*
 * Drives a shader that leaves a hole in a dimming image, round through Execute or rectangular
 * through SquareExecute. Both find the target's centre in canvas space, open the hole as far as
 * the most distant canvas corner, write the parameters and activate the object. OnFrame then eases
 * the opening towards its final size, with isSquare choosing which set of values it moves.
 * Parameters go through MaskMaterial, which remembers them as well as passing them on, so
 * HoleCentre can read the centre back. InstallUtilHooks connects both entry points to the hooks
 * that scene objects are passed through.
 */
#include "ui/guide_highlight_mask.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/asset.h"
#include "engine/runtime/time.h"
#include "engine/scene/math.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "luahost/guide_mask_hook.h"

namespace ZvFramework {

namespace {

constexpr float kDefaultRoundSize = 115.0f;
constexpr float kDefaultSquareWidth = 1500.0f;
constexpr float kDefaultSquareHeight = 200.0f;
constexpr float kSquareSmoothTime = 0.1f;

// The tolerance grows with the values and has a floor of 1e-5 near zero. Around 1500 it is 0.0015,
// so 1500 and 1500.001 count as equal.
bool Approximately(float a, float b) {
  return std::fabs(a - b) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-5f);
}

}  // namespace

// Only swaps the reference. Values set earlier are not sent to the new material; they reach it
// when they are set again.
void MaskMaterial::Bind(engine::Material* material) { m_material = engine::Ref<engine::Material>(material); }

// Stored before the material is tested, so the getters answer even when nothing is bound.
void MaskMaterial::SetVector(const std::string& name, const Vector4& value) {
  m_vectors[name] = value;
  if (m_material) m_material->SetColor(name, engine::Color{value.x, value.y, value.z, value.w});
}

void MaskMaterial::SetFloat(const std::string& name, float value) {
  m_floats[name] = value;
  if (m_material) m_material->SetFloat(name, value);
}

void MaskMaterial::SetInt(const std::string& name, int value) {
  m_ints[name] = value;
  if (m_material) m_material->SetFloat(name, static_cast<float>(value));
}

// The getters read the stored copy, not the material, and give zero for a name that was not set
// through this object.
MaskMaterial::Vector4 MaskMaterial::GetVector(const std::string& name) const {
  const auto it = m_vectors.find(name);
  return it != m_vectors.end() ? it->second : Vector4{};
}
float MaskMaterial::GetFloat(const std::string& name) const {
  const auto it = m_floats.find(name);
  return it != m_floats.end() ? it->second : 0.0f;
}
int MaskMaterial::GetInt(const std::string& name) const {
  const auto it = m_ints.find(name);
  return it != m_ints.end() ? it->second : 0;
}

// Without an Image on the object the material stays unbound, and later parameter writes are only
// remembered.
void GuideHighlightMask::OnCreate() {
  auto* image = sceneObject()->GetComponent<engine::Image>();
  if (image == nullptr) return;
  if (image->material() == nullptr) image->SetMaterial(engine::Material::Create("GuideHighlightMask", kShader));
  material.Bind(image->material());
}

// The object found by name is kept in `canvas`, so the search is repeated only while it yields
// nothing.
engine::Canvas* GuideHighlightMask::CanvasOrDefault() {
  if (canvas == nullptr) {
    if (engine::SceneObject* named = engine::SceneObject::Find("Canvas"))
      canvas = named->GetComponent<engine::Canvas>();
  }
  return canvas;
}

// When no canvas rectangle can be found, the world x and y are returned unconverted.
engine::Vector2 GuideHighlightMask::ToCanvas(const engine::Vector3& world) {
  engine::Canvas* c = CanvasOrDefault();
  auto* rect = c != nullptr ? c->sceneObject()->GetComponent<engine::RectTransform>() : nullptr;
  engine::Vector2 local{world.x, world.y};
  // Through the screen point of the world point: the hole sits over the target whatever the
  // canvas' scale.
  if (rect != nullptr) rect->ScreenPointToLocalPoint(rect->WorldToScreenPoint(world), local);
  return local;
}

// The offset is added in world units, before the conversion to canvas space. With left and right
// edges at 100 and 300, bottom and top at 50 and 150 and no offset, the world centre is (200,
// 100).
engine::Vector2 GuideHighlightMask::TargetCentre(const engine::Vector2& offset) {
  auto* rect = target != nullptr ? target->sceneObject()->GetComponent<engine::RectTransform>() : nullptr;
  if (rect != nullptr) corners = rect->GetWorldCorners();
  // Corners: bottom-left, top-left, top-right, bottom-right.
  const float x = (corners[0].x + corners[3].x) / 2.0f + offset.x;
  const float y = (corners[0].y + corners[1].y) / 2.0f + offset.y;
  return ToCanvas({x, y, 0.0f});
}

// Gives the opening needed to uncover the canvas from `from`. If the corners lie at (±960, ±540)
// in canvas space and the hole is at (400, 0), the farthest is hypot(1360, 540), about 1463.
float GuideHighlightMask::FarthestCanvasCorner(const engine::Vector2& from) {
  engine::Canvas* c = CanvasOrDefault();
  auto* rect = c != nullptr ? c->sceneObject()->GetComponent<engine::RectTransform>() : nullptr;
  if (rect == nullptr) return 0.0f;
  float farthest = 0.0f;
  for (const engine::Vector3& corner : rect->GetWorldCorners()) {
    const engine::Vector2 p = ToCanvas(corner);
    farthest = std::max(farthest, std::hypot(p.x - from.x, p.y - from.y));
  }
  return farthest;
}

engine::Vector2 GuideHighlightMask::HoleCentre() const {
  const MaskMaterial::Vector4 v = material.GetVector("_Center");
  return {v.x, v.y};
}

// `centre` is an offset from the target's centre, while `centre2` is a world point of its own,
// with (0, 0) meaning there is no second hole. The target and canvas must be stored first, because
// TargetCentre and ToCanvas read them from the fields.
void GuideHighlightMask::Execute(engine::Image* targetImage, engine::Canvas* onCanvas, const engine::Vector2& centre,
                                 const engine::Vector2& centre2, float size) {
  isSquare = false;
  target = targetImage;
  canvas = onCanvas;
  centerV2 = centre;
  center2V2 = centre2;
  diameter = size == 0.0f ? kDefaultRoundSize : size;
  const engine::Vector2 hole = TargetCentre(centerV2);
  material.SetVector("_Center", {hole.x, hole.y, 0.0f, 0.0f});
  if (center2V2.x != 0.0f || center2V2.y != 0.0f) {
    const engine::Vector2 second = ToCanvas({center2V2.x, center2V2.y, 0.0f});
    material.SetVector("_Center2", {second.x, second.y, 0.0f, 0.0f});
    material.SetInt("_IsSetCenter2", 1);
  } else {
    // Written explicitly so that a second hole from an earlier call does not linger.
    material.SetInt("_IsSetCenter2", 0);
  }
  // An opening that is already wider is kept, so a new call can widen the hole but does not make
  // it jump smaller.
  current = std::max(FarthestCanvasCorner(hole), current);
  material.SetFloat("_Silder", current);
  sceneObject()->SetActive(true);
}

void GuideHighlightMask::SquareExecute(engine::SceneObject* mask, engine::SceneObject* area,
                                       engine::SceneObject* canvasObject) {
  isSquare = true;
  auto* maskRect = mask != nullptr ? mask->GetComponent<engine::RectTransform>() : nullptr;
  auto* areaRect = area != nullptr ? area->GetComponent<engine::RectTransform>() : nullptr;
  const engine::Rect m = maskRect != nullptr ? maskRect->rect() : engine::Rect{};
  const engine::Rect a = areaRect != nullptr ? areaRect->rect() : engine::Rect{};
  const float dw = m.width - a.width;
  const float dh = m.height - a.height;
  // The side with more room to shrink moves faster; skipped when a ratio has no meaning.
  if (m.width > 0.0f && m.height > 0.0f) {
    if (dw / m.width > dh / m.height) {
      if (dh != 0.0f) wSpead *= dw / dh;
    } else if (dw != 0.0f) {
      hSpead *= dh / dw;
    }
  }
  target = area != nullptr ? area->GetComponent<engine::Image>() : nullptr;
  canvas = canvasObject != nullptr ? canvasObject->GetComponent<engine::Canvas>() : nullptr;
  // A side measuring 0 falls back to its default, each side on its own: an area 300 wide and 0
  // high gives a hole of 300 by 200.
  widthValue = a.width == 0.0f ? kDefaultSquareWidth : a.width;
  heightValue = a.height == 0.0f ? kDefaultSquareHeight : a.height;
  const engine::Vector2 hole = TargetCentre({0.0f, 0.0f});
  material.SetVector("_Center", {hole.x, hole.y, 0.0f, 0.0f});
  const float farthest = FarthestCanvasCorner(hole);
  // The one distance serves as the starting value for both sides, again without cutting down a
  // side that is already larger.
  curWidth = std::max(farthest, curWidth);
  curHeight = std::max(farthest, curHeight);
  material.SetFloat("_Width", curWidth);
  material.SetFloat("_Height", curHeight);
  sceneObject()->SetActive(true);
}

void GuideHighlightMask::OnFrame() {
  const float dt = static_cast<float>(engine::Time::deltaTime());
  if (!isSquare) {
    // Nothing to ease before the first Execute, when both values are still 0.
    if (diameter <= 0.0f && current <= 0.0f) return;
    // `speed` is passed as the smoothing time, so a larger value closes the hole more slowly.
    // yVelocity carries the motion from one frame to the next.
    const float next = engine::SmoothDamp(current, diameter, yVelocity, speed, dt);
    // The material is spared writes for changes too small to see, but `current` still advances
    // below.
    if (!Approximately(next, current)) material.SetFloat("_Silder", next);
    current = next;
    return;
  }
  const float width = engine::SmoothDamp(curWidth, widthValue, m_squareVelocity, kSquareSmoothTime, dt);
  const float height = engine::SmoothDamp(curHeight, heightValue, m_squareVelocity, kSquareSmoothTime, dt);
  if (!Approximately(width, curWidth)) material.SetFloat("_Width", width);
  if (!Approximately(height, curHeight)) material.SetFloat("_Height", height);
  curWidth = width;
  curHeight = height;
}

// Each hook returns false when the object carries no mask, telling the caller that nothing was
// done.
void GuideHighlightMask::InstallUtilHooks() {
  GuideMaskHooks::round() = [](engine::SceneObject* go, engine::SceneObject* targetObject,
                               engine::SceneObject* canvasObject, float cen, float cen2, float silder) {
    auto* mask = go != nullptr ? go->GetComponent<GuideHighlightMask>() : nullptr;
    if (mask == nullptr) return false;
    // The two floats are the x and y of a single offset, not two centres. The second centre is
    // passed as (0, 0), which turns the second hole off, and a size of 0 selects the default of
    // 115.
    mask->Execute(targetObject->GetComponent<engine::Image>(), canvasObject->GetComponent<engine::Canvas>(),
                  {cen, cen2}, {0.0f, 0.0f}, silder);
    return true;
  };
  GuideMaskHooks::square() = [](engine::SceneObject* go, engine::SceneObject* targetObject,
                                engine::SceneObject* canvasObject) {
    auto* mask = go != nullptr ? go->GetComponent<GuideHighlightMask>() : nullptr;
    if (mask == nullptr) return false;
    mask->SquareExecute(go, targetObject, canvasObject);
    return true;
  };
}

}  // namespace ZvFramework
