/*
 * Works out where a canvas stands among nested canvases and how its units map to screen pixels.
 * Of() climbs the parents to the nearest enabled canvas, and the root test, the root lookup and
 * the draw order all build on it, so disabling one canvas can change the answers of those below
 * it. The scale factor is computed afresh on each call, so a root canvas' size and the point
 * mappings follow a change of screen size at once.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/log.h"
#include "engine/render/sorting_layer.h"
#include "engine/runtime/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/field_reader.h"
#include "engine/ui/rect_transform.h"

namespace engine {

// Looks at the component's own switch only, while FirstActive also asks that the object is active.
Canvas* Canvas::Of(const SceneObject* object) {
  for (const SceneObject* o = object; o != nullptr; o = o->parent()) {
    for (Canvas* c : o->GetComponents<Canvas>()) {
      if (c->enabled()) return c;
    }
  }
  return nullptr;
}

Canvas* Canvas::FirstActive(const std::vector<Canvas*>& canvases) {
  for (Canvas* c : canvases) {
    if (c->isActiveAndEnabled()) return c;
  }
  return nullptr;
}

int Canvas::sortingLayerID() const { return SortingLayer::NameToID(m_sortingLayerName); }

void Canvas::SetSortingLayerID(int id) {
  if (!SortingLayer::IsValid(id)) {
    Log::Error("Canvas.sortingLayerID: sorting layer id " + std::to_string(id) +
               " is not in the table; add the layer with SortingLayer::Add first");
    return;
  }
  m_sortingLayerName = SortingLayer::IDToName(id);
}

bool Canvas::isRootCanvas() const {
  const SceneObject* owner = sceneObject();
  return owner == nullptr || Of(owner->parent()) == nullptr;
}

// Each step searches above the canvas just found, so the last one found is the topmost. With none
// above, the canvas is its own root.
Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  for (Canvas* c = Of(sceneObject() != nullptr ? sceneObject()->parent() : nullptr); c != nullptr;
       c = Of(c->sceneObject()->parent())) {
    root = c;
  }
  return root;
}

int Canvas::renderOrder() const {
  if (isRootCanvas() || m_overrideSorting) return m_sortingOrder;
  // A canvas that is not a root has an enabled one above it, so Of() cannot return null here. The
  // recursion stops at a root or at an override.
  return Of(sceneObject()->parent())->renderOrder();
}

float Canvas::scaleFactor() const {
  if (m_referenceResolution.x <= 0.0f || m_referenceResolution.y <= 0.0f) return m_scaleFactor;
  const float widthRatio = static_cast<float>(Screen::width()) / m_referenceResolution.x;
  const float heightRatio = static_cast<float>(Screen::height()) / m_referenceResolution.y;
  if (m_screenMatchMode == ScreenMatchMode::Expand) return std::min(widthRatio, heightRatio);
  if (m_screenMatchMode == ScreenMatchMode::Shrink) return std::max(widthRatio, heightRatio);
  const float logWidth = std::log2(widthRatio);
  const float logHeight = std::log2(heightRatio);
  const float match = std::clamp(m_matchWidthOrHeight, 0.0f, 1.0f);
  // Blending logarithms lets opposite ratios cancel out. Ratios 2 and 0.5 with a match of 0.5 have
  // logs 1 and -1, which blend to 0 and give a scale of 1; a plain average would give 1.25.
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

void Canvas::SetScaleFactor(float factor) {
  if (!(factor > 0.0f) || !std::isfinite(factor)) {
    Log::Error("Canvas::SetScaleFactor: " + std::to_string(factor) + " is not a scale; give a positive factor");
    return;
  }
  m_scaleFactor = factor;
}

void Canvas::SetReferenceResolution(const Vector2& resolution) { m_referenceResolution = resolution; }
void Canvas::SetMatchWidthOrHeight(float match) { m_matchWidthOrHeight = std::clamp(match, 0.0f, 1.0f); }

Vector2 Canvas::size() const {
  if (!isRootCanvas()) {
    const RectTransform* rt = sceneObject()->GetComponent<RectTransform>();
    return rt != nullptr ? rt->rect().size() : Vector2();
  }
  const float scale = scaleFactor();
  return {static_cast<float>(Screen::width()) / scale, static_cast<float>(Screen::height()) / scale};
}

Vector2 Canvas::ScreenToCanvasPoint(const Vector2& screenPoint) const {
  const Vector2 half(static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.5f);
  // The canvas origin is the screen centre. On an 800 x 600 screen at scale 2, pixel (600, 300)
  // lies (200, 0) from the centre and maps to (100, 0).
  return (screenPoint - half) / scaleFactor();
}

Vector2 Canvas::CanvasToScreenPoint(const Vector2& canvasPoint) const {
  const Vector2 half(static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.5f);
  return canvasPoint * scaleFactor() + half;
}

void Canvas::OnCreate() { RectTransform::Ensure(sceneObject()); }

void Canvas::ApplyFields(const nlohmann::json& fields) {
  FieldReader f(fields);
  f.Read("sortingOrder", m_sortingOrder);
  f.Read("overrideSorting", m_overrideSorting);
  f.Read("sortingLayerName", m_sortingLayerName);
  // Read into a local first, so a rejected scale never reaches the member.
  float scale = m_scaleFactor;
  if (f.Read("scaleFactor", scale)) {
    if (!(scale > 0.0f)) throw std::invalid_argument("\"scaleFactor\" must be a positive number");
    m_scaleFactor = scale;
  }
  f.Read("referenceResolution", m_referenceResolution);
  int mode = static_cast<int>(m_screenMatchMode);
  if (f.ReadChoice("screenMatchMode", {"MatchWidthOrHeight", "Expand", "Shrink"}, mode))
    m_screenMatchMode = static_cast<ScreenMatchMode>(mode);
  // The value is read straight into the member, so the setter runs over it to clamp it.
  if (f.Read("matchWidthOrHeight", m_matchWidthOrHeight)) SetMatchWidthOrHeight(m_matchWidthOrHeight);
}

}  // namespace engine
