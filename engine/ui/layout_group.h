#pragma once
// Layout groups: place the active children that have a RectTransform in a row, a column or a
// grid inside the group's rectangle, from its top-left corner (top-right for a right-to-left
// row is not supported), after the frame's updates or when Rebuild is called. Children are laid
// out by their current size (rows and columns) or by cellSize (grids); their anchors and pivots
// are set to the top-left corner so that the anchored position is the offset from it.

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/component.h"
#include "engine/ui/vector2.h"

namespace engine {

struct RectOffset {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

class LayoutGroup : public Component {
 public:
  RectOffset padding;

  FrameHooks hooks() const override { return FrameHooks::AfterFrame; }
  void OnAfterFrame() override { Rebuild(); }
  virtual void Rebuild() = 0;
  // Fields: "padding" ([left, right, top, bottom]), and those of each kind.
  void ApplyFields(const nlohmann::json& fields) override;

 protected:
  LayoutGroup() = default;
};

// A row (horizontal) or a column (vertical) with `spacing` units between neighbours.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0.0f;
  void ApplyFields(const nlohmann::json& fields) override;  // adds "spacing"

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : m_vertical(vertical) {}
  void Rebuild() override;

 private:
  bool m_vertical;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

// Cells of cellSize, `spacing` apart, filled row by row; a row holds constraintCount cells when it
// is positive, else as many as fit the group's width (at least one).
class GridLayoutGroup : public LayoutGroup {
 public:
  Vector2 cellSize{100.0f, 100.0f};
  Vector2 spacing;
  int constraintCount = 0;
  void Rebuild() override;
  // Fields: "cellSize", "spacing" ([x, y]), "constraintCount".
  void ApplyFields(const nlohmann::json& fields) override;
};

}  // namespace engine
