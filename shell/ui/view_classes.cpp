/*
 * Implements the small script-facing UI components: a two-colour blend, a progress value, skewed
 * corners, lists over ScrollView and particle sizes that follow an object's scale. In the lists,
 * SetData and SetCount store the rows and call Refresh, which configures the view and gives it a
 * callback; through that callback an item and its row number reach Fill. The particle scaler
 * records start sizes and computes later sizes from that record.
 */
#include "ui/view_classes.h"

#include <algorithm>
#include <cmath>

#include "engine/render/particle_system.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "ui/scroll_view.h"

namespace ZvFramework {

engine::Color UIGradient::ColorAt(float t) const {
  // NaN is replaced first because std::clamp would let it through: comparisons with NaN are false.
  t = std::clamp(std::isnan(t) ? 0.0f : t, 0.0f, 1.0f);
  // The ends swap with the direction. With the default white top and black bottom, t = 0.25 gives
  // grey 0.75 vertically and 0.25 horizontally.
  const engine::Color& from = horizontal ? bottomColor : topColor;
  const engine::Color& to = horizontal ? topColor : bottomColor;
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

void UIProgressBar::OnCreate() {
  if (fillImage == nullptr) fillImage = sceneObject()->GetComponent<engine::Image>();
}

void UIProgressBar::SetValue(float value) {
  const float clamped = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f);
  // Image and label are refreshed on every call, the callback runs only when the clamped value
  // differs: at 1.0, setting 1.5 does not fire it.
  const bool changed = clamped != m_value;
  m_value = clamped;
  if (fillImage != nullptr) fillImage->SetFillAmount(m_value);
  // Rounds to the nearest percent: 0.426 becomes 43.1 after adding the half and shows "43%".
  if (label != nullptr) label->SetText(std::to_string(static_cast<int>(std::floor(m_value * 100.0f + 0.5f))) + "%");
  if (changed && onValueChanged) onValueChanged(m_value);
}

void UIProgressBar::SetProgress(double current, double total) {
  SetValue(total > 0.0 ? static_cast<float>(current / total) : 0.0f);
}

std::vector<engine::Vector2> UISkewImage::SkewedCorners() const {
  auto* rect = sceneObject()->GetComponent<engine::RectTransform>();
  const engine::Rect r = rect != nullptr ? rect->rect() : engine::Rect{};
  // The top edge shifts by tan(angle) times the height, so 45 degrees on a height of 100 moves it
  // about 100 units.
  const float dx = std::tan(skewX * 3.14159265f / 180.0f) * r.height;
  const float dy = std::tan(skewY * 3.14159265f / 180.0f) * r.width;
  return {{r.xMin(), r.yMin()}, {r.xMin() + dx, r.yMax()}, {r.xMax() + dx, r.yMax() + dy}, {r.xMax(), r.yMin() + dy}};
}

void ListViewItemBase::SetData(const ListViewItemData& data) {
  itemData = data;
  index = data.index;
  if (onUpdate) onUpdate.Call(sceneObject(), itemData);
}

ScrollView* ListViewBase::EnsureView() {
  if (m_view == nullptr) m_view = sceneObject()->GetComponent<ScrollView>();
  if (m_view == nullptr) {
    if (sceneObject()->GetComponent<engine::Image>() == nullptr)
      sceneObject()->AddComponent<engine::Image>()->SetColor({1, 1, 1, 0});  // receives the drags
    // The view sets itself up when it is created: with the template known, while inactive.
    const bool active = sceneObject()->activeSelf();
    if (itemTemplate != nullptr && active) sceneObject()->SetActive(false);
    m_view = sceneObject()->AddComponent<ScrollView>();
    m_view->template_ = itemTemplate;
    if (active) sceneObject()->SetActive(true);
  }
  return m_view;
}

void ListViewBase::SetData(const std::vector<lua::Value>& values) {
  m_values = values;
  Refresh();
}

void ListViewBase::SetCount(int count) {
  // A negative count is treated as 0, and each row gets an empty value.
  m_values.assign(static_cast<size_t>(std::max(count, 0)), lua::Value());
  Refresh();
}

void ListViewBase::Fill(engine::SceneObject* item, int index) {
  // Rows count from 1, so row 1 reads m_values[0]; an index outside the list yields an empty
  // value.
  ListViewItemData data{index, index >= 1 && index <= Count() ? m_values[index - 1] : lua::Value()};
  // An item component already present is kept, so its own onUpdate runs before the list's
  // OnItemUpdate.
  auto* base = item->GetComponent<ListViewItemBase>();
  if (base == nullptr) base = item->AddComponent<ListViewItem>();
  base->SetData(data);
  if (OnItemUpdate) OnItemUpdate.Call(item, data);
}

void ListViewBase::Refresh() {
  ScrollView* view = EnsureView();
  if (itemTemplate != nullptr) view->template_ = itemTemplate;
  auto* own = engine::RectTransform::Ensure(sceneObject());
  const engine::Rect r = own->rect();
  view->Direction = direction();
  view->ElementSize = itemSize;
  view->Spacing = spacing;
  // Widening the element leaves no room for a second column: an item 100 wide in a 600 wide list
  // becomes 600.
  if (oneLine() && direction() == 1) view->ElementSize.x = std::max(itemSize.x, r.width);   // one column
  if (oneLine() && direction() == 0) view->ElementSize.y = std::max(itemSize.y, r.height);  // one row
  view->Total = Count();
  view->SetElement = [this](engine::SceneObject* item, int index) { Fill(item, index); };
  view->Initialize();
}

void ParticleScaler::Collect() {
  m_authored.clear();
  for (engine::ParticleSystem* system : sceneObject()->GetComponentsInChildren<engine::ParticleSystem>(true))
    m_authored.push_back({engine::Ref<engine::Component>(system), system->main().startSize});
  m_collected = true;
}

void ParticleScaler::OnFirstActive() {
  Collect();
  if (scaleWithObject) OnFrame();
}

void ParticleScaler::ScaleBy(float factor) {
  if (!m_collected) Collect();
  m_factor = factor;
  // Multiplying the recorded size keeps factors from compounding: size 0.5 scaled by 2 and then by
  // 3 ends at 1.5. Systems that are gone are skipped.
  for (const Authored& entry : m_authored)
    if (auto* system = static_cast<engine::ParticleSystem*>(entry.system.Get()))
      system->main().startSize = entry.startSize * factor;
}

void ParticleScaler::OnFrame() {
  if (!scaleWithObject || baseScale == 0.0f) return;
  // Only the x scale counts; sizes are rewritten only when the factor changes.
  const float factor = transform().GetLossyScale().x / baseScale;
  if (std::isfinite(factor) && factor != m_factor) ScaleBy(factor);
}

void Empty4Raycast::OnCreate() {
  Graphic::OnCreate();
  SetColor({1, 1, 1, 0});
  SetRaycastTarget(true);
}

}  // namespace ZvFramework
