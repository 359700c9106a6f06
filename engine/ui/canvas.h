#pragma once
// Canvas: the root of a UI tree. A root canvas (one with no canvas above it) covers the screen:
// its rectangle is the screen size divided by the scale factor, centred on its origin, and it
// maps canvas units to screen pixels. Ray casts go through canvases topmost first: a higher
// sortingOrder first, then the canvas later in the hierarchy. A nested canvas draws with its
// parent canvas unless it overrides the sorting.
//
// The scale factor is either set directly or, when a reference resolution is set, derived from
// the screen size: a blend (in log space) of width / reference width and height / reference
// height, weighted by matchWidthOrHeight (0 = match the width, 1 = the height). The other match
// modes take the smaller ratio (Expand: the whole reference area stays visible) or the larger one
// (Shrink: the reference area covers the screen).

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/component.h"
#include "engine/ui/vector2.h"

namespace engine {

class Canvas : public Component {
 public:
  enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

  int sortingOrder() const { return m_sortingOrder; }
  void SetSortingOrder(int order) { m_sortingOrder = order; }
  bool overrideSorting() const { return m_overrideSorting; }
  void SetOverrideSorting(bool value) { m_overrideSorting = value; }
  const std::string& sortingLayerName() const { return m_sortingLayerName; }
  void SetSortingLayerName(std::string name) { m_sortingLayerName = std::move(name); }
  // The layer's id in SortingLayer's table (0, "Default", for a name the table does not have).
  int sortingLayerID() const;
  // An id missing from the table is refused (kept as it is, with an error).
  void SetSortingLayerID(int id);

  float scaleFactor() const;
  // Refused (kept as it is) for zero, negative or non-finite values.
  void SetScaleFactor(float factor);
  Vector2 referenceResolution() const { return m_referenceResolution; }
  // A zero resolution turns the reference mode off again.
  void SetReferenceResolution(const Vector2& resolution);
  float matchWidthOrHeight() const { return m_matchWidthOrHeight; }
  void SetMatchWidthOrHeight(float match);
  ScreenMatchMode screenMatchMode() const { return m_screenMatchMode; }
  void SetScreenMatchMode(ScreenMatchMode mode) { m_screenMatchMode = mode; }

  bool isRootCanvas() const;
  Canvas* rootCanvas();
  // The order this canvas draws with: its own when it is a root or overrides the sorting,
  // otherwise its parent canvas'.
  int renderOrder() const;
  // Size in canvas units: the screen's for a root canvas.
  Vector2 size() const;

  // Root-canvas mapping between screen pixels and this canvas' local space.
  Vector2 ScreenToCanvasPoint(const Vector2& screenPoint) const;
  Vector2 CanvasToScreenPoint(const Vector2& canvasPoint) const;

  void OnCreate() override;
  // Fields: "sortingOrder", "overrideSorting", "sortingLayerName", "scaleFactor",
  // "referenceResolution" ([w, h]), "matchWidthOrHeight", "screenMatchMode" ("MatchWidthOrHeight",
  // "Expand", "Shrink").
  void ApplyFields(const nlohmann::json& fields) override;

  // The enabled canvas nearest above `object` (the object included), or null.
  static Canvas* Of(const SceneObject* object);
  // The first of `canvases` (one object's) that is active and enabled, or null.
  static Canvas* FirstActive(const std::vector<Canvas*>& canvases);

 private:
  int m_sortingOrder = 0;
  bool m_overrideSorting = false;
  std::string m_sortingLayerName = "Default";
  float m_scaleFactor = 1.0f;
  Vector2 m_referenceResolution;
  float m_matchWidthOrHeight = 0.0f;
  ScreenMatchMode m_screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
};

}  // namespace engine
