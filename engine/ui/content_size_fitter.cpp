/*
 * Measures an object's content and resizes its rectangle to fit. SetLayout gets the wanted size
 * from ContentSize, which asks the text if there is one and otherwise measures the children, and
 * then writes just the axes that are constrained and differ.
 */
#include "engine/ui/content_size_fitter.h"

#include <algorithm>

#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/field_reader.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine {

Vector2 ContentSizeFitter::ContentSize() const {
  if (const auto* text = sceneObject()->GetComponent<Text>()) return {text->preferredWidth(), text->preferredHeight()};
  // The children's extent from the top-left corner, as a layout group places them.
  if (auto* group = sceneObject()->GetComponent<LayoutGroup>()) group->Rebuild();
  float right = 0.0f;
  float bottom = 0.0f;
  bool any = false;
  for (int i = 0; i < transform().childCount(); ++i) {
    SceneObject* child = transform().GetChild(i)->sceneObject();
    const auto* rect = child->activeSelf() ? child->GetComponent<RectTransform>() : nullptr;
    // Skips inactive children and those not anchored to the left and top edges, whose offsets do
    // not count from the top-left corner.
    if (rect == nullptr || rect->anchorMin().x != 0.0f || rect->anchorMax().y != 1.0f) continue;
    const Vector2 size = rect->sizeDelta();
    const Vector2 at = rect->anchoredPosition();
    const Vector2 pivot = rect->pivot();
    right = std::max(right, at.x + size.x * (1.0f - pivot.x));
    // Y grows upwards, so the lower edge is negated into a distance down from the top. With y -10,
    // height 20 and pivot 0.5 the edge is at -20, which gives 20.
    bottom = std::max(bottom, -(at.y - size.y * pivot.y));
    any = true;
  }
  if (const auto* group = sceneObject()->GetComponent<LayoutGroup>()) {
    // The left and top padding is taken to be in the children's positions already, so only the far
    // sides are added.
    right += static_cast<float>(group->padding.right);
    bottom += static_cast<float>(group->padding.bottom);
    // With no child measured there is no position to carry the near padding, so both sides are
    // summed.
    if (!any) {
      right = static_cast<float>(group->padding.left + group->padding.right);
      bottom = static_cast<float>(group->padding.top + group->padding.bottom);
    }
  }
  return {right, bottom};
}

void ContentSizeFitter::SetLayout() {
  auto* rect = sceneObject()->GetComponent<RectTransform>();
  if (rect == nullptr || (horizontalFit == FitMode::Unconstrained && verticalFit == FitMode::Unconstrained)) return;
  const Vector2 size = ContentSize();
  // An axis that already fits is not written again, which matters because this runs after each
  // frame.
  if (horizontalFit != FitMode::Unconstrained && rect->rect().width != size.x)
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, size.x);
  if (verticalFit != FitMode::Unconstrained && rect->rect().height != size.y)
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, size.y);
}

void ContentSizeFitter::ApplyFields(const nlohmann::json& fields) {
  FieldReader f(fields);
  int mode = static_cast<int>(horizontalFit);
  if (f.ReadChoice("horizontalFit", {"Unconstrained", "MinSize", "PreferredSize"}, mode))
    horizontalFit = static_cast<FitMode>(mode);
  mode = static_cast<int>(verticalFit);
  if (f.ReadChoice("verticalFit", {"Unconstrained", "MinSize", "PreferredSize"}, mode))
    verticalFit = static_cast<FitMode>(mode);
}

}  // namespace engine
