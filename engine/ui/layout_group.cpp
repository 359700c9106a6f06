/*
 * Computes child positions for rows, columns and grids. Each Rebuild walks the children in
 * hierarchy order through ForEachLaidOutChild and hands a top-left offset to Place, which turns it
 * into an anchored position. Nothing is remembered between passes, so every Rebuild starts again
 * from the padding.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/field_reader.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

// Pins `child` to its parent's top-left corner and puts its top-left corner at (x, -y).
void Place(RectTransform& child, float x, float y) {
  child.SetAnchorMin({0.0f, 1.0f});
  child.SetAnchorMax({0.0f, 1.0f});
  const Vector2 pivot = child.pivot();
  const Vector2 size = child.sizeDelta();
  // The anchored position locates the pivot, so the pivot's distance from the top-left corner is
  // added. A 100 x 40 child with a centred pivot, placed at (10, 20), gets (60, -40).
  child.SetAnchoredPosition({x + size.x * pivot.x, -y - size.y * (1.0f - pivot.y)});
}

template <class F>
void ForEachLaidOutChild(Transform& parent, F&& f) {
  for (int i = 0; i < parent.childCount(); ++i) {
    SceneObject* child = parent.GetChild(i)->sceneObject();
    // Skipped children take no slot, so the ones after them close the gap.
    if (!child->activeSelf()) continue;
    if (auto* rect = child->GetComponent<RectTransform>()) f(*rect);
  }
}

}  // namespace

void LayoutGroup::ApplyFields(const nlohmann::json& fields) {
  const auto it = fields.find("padding");
  // Anything but an array of exactly four leaves the padding as it was.
  if (it != fields.end() && it->is_array() && it->size() == 4) {
    padding = RectOffset{(*it)[0].get<int>(), (*it)[1].get<int>(), (*it)[2].get<int>(), (*it)[3].get<int>()};
  }
}

void HorizontalOrVerticalLayoutGroup::ApplyFields(const nlohmann::json& fields) {
  LayoutGroup::ApplyFields(fields);
  FieldReader(fields).Read("spacing", spacing);
}

void HorizontalOrVerticalLayoutGroup::Rebuild() {
  float cursor = static_cast<float>(m_vertical ? padding.top : padding.left);
  ForEachLaidOutChild(transform(), [&](RectTransform& child) {
    const Vector2 size = child.sizeDelta();
    if (m_vertical) {
      Place(child, static_cast<float>(padding.left), cursor);
      // With top padding 10, spacing 5 and a first child 30 high, the second starts at 45.
      cursor += size.y + spacing;
    } else {
      Place(child, cursor, static_cast<float>(padding.top));
      cursor += size.x + spacing;
    }
  });
}

void GridLayoutGroup::ApplyFields(const nlohmann::json& fields) {
  LayoutGroup::ApplyFields(fields);
  FieldReader f(fields);
  f.Read("cellSize", cellSize);
  f.Read("spacing", spacing);
  f.Read("constraintCount", constraintCount);
}

void GridLayoutGroup::Rebuild() {
  int columns = constraintCount;
  if (columns <= 0) {
    auto* own = sceneObject()->GetComponent<RectTransform>();
    const float room = own != nullptr ? own->rect().width - static_cast<float>(padding.left + padding.right) : 0.0f;
    // n cells have only n - 1 gaps, so one spacing is added to the room first: width 320, cells of
    // 100 and spacing 10 give 330 / 110 = 3. The minimum of 1 also keeps the row division below
    // from dividing by zero.
    columns = std::max(1, static_cast<int>(std::floor((room + spacing.x) / (cellSize.x + spacing.x))));
  }
  int index = 0;
  ForEachLaidOutChild(transform(), [&](RectTransform& child) {
    const int row = index / columns;
    const int column = index % columns;
    child.SetSizeDelta(cellSize);
    Place(child, static_cast<float>(padding.left) + static_cast<float>(column) * (cellSize.x + spacing.x),
          static_cast<float>(padding.top) + static_cast<float>(row) * (cellSize.y + spacing.y));
    ++index;
  });
}

}  // namespace engine
