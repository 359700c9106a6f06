/*
 * Shows a long list with only a window of live item objects, and adds paging on top of scroll
 * rectangles. In ScrollView, Initialize measures the view and sets the window size; drags and the
 * glide in OnFrame then go through MoveContentTo, which takes missing items from the pool, while
 * Recycle returns those out of range after the frame. An item belongs either to m_UseList or to
 * the pool's free list. PageView picks a target page when a drag ends, and PageViewRect divides
 * one drag between two scroll rectangles.
 */
#include "ui/scroll_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace ZvFramework {

namespace {

float Frame() { return static_cast<float>(engine::Time::deltaTime()); }

// The factor is often frame time times a speed, which passes 1 on a slow frame; the clamp stops
// the result from overshooting b.
engine::Vector2 Lerp(const engine::Vector2& a, const engine::Vector2& b, float t) {
  return engine::Vector2::Lerp(a, b, std::clamp(t, 0.0f, 1.0f));
}

// The position is left to the caller, which sets it after this call.
void ResetLocal(engine::SceneObject& object, engine::SceneObject* parent) {
  object.transform().SetParent(parent != nullptr ? &parent->transform() : nullptr, false);
  object.transform().SetLocalRotation(engine::Quaternion::identity);
  object.transform().SetLocalScale({1.0f, 1.0f, 1.0f});
}

}  // namespace

// Copies the object's name, active flag and transform, the listed fields of RectTransform, Text
// and Image, and then its children in order. Components of other kinds are not carried over, so a
// template must not depend on them.
engine::SceneObject* CloneUiObject(engine::SceneObject& source, engine::SceneObject* parent) {
  engine::SceneObject* copy = engine::SceneObject::Create(source.GetName(), parent);
  copy->SetActive(source.activeSelf());
  copy->transform().SetLocalPosition(source.transform().GetLocalPosition());
  copy->transform().SetLocalRotation(source.transform().GetLocalRotation());
  copy->transform().SetLocalScale(source.transform().GetLocalScale());
  if (auto* from = source.GetComponent<engine::RectTransform>()) {
    auto* to = engine::RectTransform::Ensure(copy);
    to->SetAnchorMin(from->anchorMin());
    to->SetAnchorMax(from->anchorMax());
    to->SetPivot(from->pivot());
    to->SetSizeDelta(from->sizeDelta());
    to->SetAnchoredPosition(from->anchoredPosition());
  }
  if (auto* from = source.GetComponent<engine::Text>()) {
    auto* to = copy->AddComponent<engine::Text>();
    to->SetText(from->text());
    to->SetFontSize(from->fontSize());
    to->SetColor(from->color());
    to->SetRaycastTarget(from->raycastTarget());
  }
  if (auto* from = source.GetComponent<engine::Image>()) {
    auto* to = copy->AddComponent<engine::Image>();
    to->SetSprite(from->sprite());
    to->SetSpriteName(from->spriteName());
    to->SetFillAmount(from->fillAmount());
    to->SetColor(from->color());
    to->SetRaycastTarget(from->raycastTarget());
  }
  for (int i = 0; i < source.transform().childCount(); ++i)
    CloneUiObject(*source.transform().GetChild(i)->sceneObject(), copy);
  return copy;
}

// ---- pool ----

ScrollView::Template ScrollView::CacahePool::Take(int index, engine::SceneObject* parent) {
  // Nothing is free, so a new object is made. Its index 0 matches no item, since items count from
  // 1; MoveContentTo fills in the real one.
  if (m_FreeList.empty()) {
    engine::SceneObject* object = nullptr;
    if (m_goTempalte == nullptr) {
      engine::Log::Error("Template is null");
      object = engine::SceneObject::Create("item", parent);
    } else {
      object = CloneUiObject(*m_goTempalte, parent);
    }
    ++created;
    return Template{object, 0};
  }
  // Prefers the object that last showed this index, searching from the newest entry. With free
  // entries 3, 4, 5, asking for 4 returns that one, and asking for 9 falls back to the oldest, 3.
  auto match =
      std::find_if(m_FreeList.rbegin(), m_FreeList.rend(), [index](const Template& t) { return t.index == index; });
  // base() of a reverse iterator points one element past the match, so next() is needed to land on
  // the element itself.
  auto it = match != m_FreeList.rend() ? std::next(match).base() : m_FreeList.begin();
  Template item = *it;
  m_FreeList.erase(it);
  return item;
}

// The entry keeps its index, which is what Take searches for later.
void ScrollView::CacahePool::Give(Template item) {
  if (item.ts != nullptr) item.ts->SetActive(false);
  m_FreeList.push_back(item);
}

// ---- ScrollView ----

void ScrollView::OnCreate() { Setup(); }

void ScrollView::Setup() {
  // m_ready stays false here, so Initialize tries the setup again.
  if (template_ == nullptr) {
    engine::Log::Error("SrollView 缺少模板");
    return;
  }
  template_->SetActive(false);
  m_Pool.m_goTempalte = template_;
  if (goContent == nullptr) goContent = engine::SceneObject::Create("content", sceneObject());
  goContent->SetName("content");
  ResetLocal(*goContent, sceneObject());
  goContent->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
  m_contentRect = engine::RectTransform::Ensure(goContent);
  // Anchors and pivot sit at the top left corner, so a positive y of the content means that the
  // list is scrolled down by that amount.
  m_contentRect->SetAnchorMin({0.0f, 1.0f});
  m_contentRect->SetAnchorMax({0.0f, 1.0f});
  m_contentRect->SetPivot({0.0f, 1.0f});
  m_contentRect->SetAnchoredPosition({0.0f, 0.0f});
  // A missing Image is only logged; the setup still completes.
  if (sceneObject()->GetComponent<engine::Image>() == nullptr) engine::Log::Error("缺少Image组件");
  m_ready = true;
}

engine::Vector2 ScrollView::ContentPosition() const {
  return m_contentRect != nullptr ? m_contentRect->anchoredPosition() : engine::Vector2{};
}

void ScrollView::Initialize() {
  if (!m_ready) Setup();  // a script that added the view sets its template afterwards
  if (!m_ready) return;
  // Returning the items first makes MoveContentTo below fetch and fill them anew, so calling
  // Initialize again refreshes the contents.
  Hide();
  auto* own = sceneObject()->GetComponent<engine::RectTransform>();
  const engine::Rect view = own != nullptr ? own->rect() : engine::Rect{};
  m_ShowBound = {view.width, view.height};
  // The last column needs no gap after it, so one Spacing.x is added to the width. A view 320 wide
  // with items of 100 and gaps of 10 gives 330 / 110 = 3 columns.
  const float columnStep = Spacing.x + ElementSize.x;
  const float rowStep = ElementSize.y + Spacing.y;
  m_nColumn = columnStep > 0.0f
                  ? static_cast<int>(std::floor(
                        (Spacing.x + view.width - static_cast<float>(Offset.left + Offset.right)) / columnStep))
                  : 0;
  m_nColumn = std::max(m_nColumn, 1);  // a view narrower than one item still shows one column
  // Rounded up, so a partly visible row counts: a height of 250 with a step of 110 gives 3 rows.
  m_nRow = rowStep > 0.0f
               ? static_cast<int>(std::ceil((view.height - static_cast<float>(Offset.top + Offset.bottom)) / rowStep))
               : 0;
  // One extra line along the scroll direction covers the moment when the first and last lines are
  // both cut off. 3 rows and 3 columns scrolling vertically give 4 * 3 = 12 items.
  m_ShowTotal = Direction != 0 ? (m_nRow + 1) * m_nColumn : m_nRow * (m_nColumn + 1);
  m_fMin = {0.0f, 0.0f};
  // Needs m_nColumn and m_ShowBound from above to work out the scroll limit.
  UpdateRow();
  MoveContentTo({0.0f, 0.0f});
}

void ScrollView::UpdateRow() {
  // Rounded up: 10 items in 3 columns take 4 rows. With items 100 high and gaps of 10 that is 430,
  // so a view of 250 can scroll to y = 180. Content shorter than the view gives a limit of 0.
  const int rows = m_nColumn > 0 ? (Total + m_nColumn - 1) / m_nColumn : 0;
  const float height = ElementSize.y * static_cast<float>(rows) + Spacing.y * static_cast<float>(rows - 1) +
                       static_cast<float>(Offset.top + Offset.bottom);
  m_fMax = {0.0f, std::max(0.0f, height - m_ShowBound.y)};
}

int ScrollView::FirstShowIndex() const {
  const float y = ContentPosition().y;
  const float rowStep = ElementSize.y + Spacing.y;
  // At y = 230 with a step of 110, no top offset and 3 columns, b is 3 and the first index is 2 *
  // 3 + 1 = 7. At y = 0 b is 0 and the result is -2, which is why MoveContentTo skips indices
  // below 1.
  const int b =
      rowStep > 0.0f ? static_cast<int>(std::ceil(std::fabs(y - static_cast<float>(Offset.top)) / rowStep)) : 0;
  return (y < 0.0f ? 0 : b - 1) * m_nColumn + 1;
}

engine::Vector2 ScrollView::ItemPosition(int index) const {
  // Row and column count from 1: index 5 in 3 columns is row 2, column 2. The result is the centre
  // of the cell, so items of 100 with gaps of 10 and no offsets put it at (160, -160).
  const int r = (index + m_nColumn - 1) / m_nColumn;
  const int c = index - m_nColumn * (r - 1);
  const float x = ElementSize.x * static_cast<float>(c) + static_cast<float>(Offset.left) +
                  Spacing.x * static_cast<float>(c - 1) - ElementSize.x / 2.0f;
  const float y = -(ElementSize.y * static_cast<float>(r) + static_cast<float>(Offset.top) +
                    Spacing.y * static_cast<float>(r - 1) - ElementSize.y / 2.0f);
  return {x, y};
}

void ScrollView::MoveContentTo(const engine::Vector2& position) {
  if (m_contentRect == nullptr || m_nColumn <= 0) return;
  // A non-zero Content_x pins the content horizontally whatever the caller asks for.
  m_contentRect->SetAnchoredPosition({Content_x != 0.0f ? Content_x : position.x, position.y});
  const int first = FirstShowIndex();
  for (int k = 1; k <= m_ShowTotal; ++k) {
    const int i = first + k - 1;
    if (i > Total) break;
    if (i < 1) continue;  // rows above the first item hold nothing
    const engine::Vector2 at = ItemPosition(i);
    // An item already on show is only placed again; SetElement is not called for it, so changed
    // data does not appear through scrolling alone.
    auto used = std::find_if(m_UseList.begin(), m_UseList.end(), [i](const Template& t) { return t.index == i; });
    if (used != m_UseList.end()) {
      used->ts->transform().SetLocalPosition({at.x, at.y, 0.0f});
      continue;
    }
    Template item = m_Pool.Take(i, goContent);
    // A reused object still carries the index and name of the item it showed before.
    item.index = i;
    item.ts->SetName(std::to_string(i));
    ResetLocal(*item.ts, goContent);
    item.ts->transform().SetLocalPosition({at.x, at.y, 0.0f});
    item.ts->SetActive(true);
    m_UseList.push_back(item);
    // Called last, when the object is named, placed, active and listed as in use.
    if (SetElement) SetElement(item.ts, i);
  }
}

// MoveContentTo does not hand anything back, so the use list can hold items outside the window
// until this runs after the frame.
void ScrollView::Recycle() {
  if (m_UseList.empty()) return;
  const int first = FirstShowIndex();
  const int last = LastShowIndex();
  for (auto it = m_UseList.begin(); it != m_UseList.end();) {
    if (it->index < first || it->index > last) {
      // Given back before the erase, which invalidates the iterator.
      m_Pool.Give(*it);
      it = m_UseList.erase(it);
    } else {
      ++it;
    }
  }
}

void ScrollView::Hide() {
  for (const Template& item : m_UseList) m_Pool.Give(item);
  m_UseList.clear();
}

// Hide keeps the objects for reuse, while this destroys them. Both lists are emptied so that no
// pointer to a destroyed object remains; the template and the content object are left alone.
void ScrollView::Destroy() {
  for (const Template& item : m_UseList)
    if (item.ts != nullptr) engine::Object::Destroy(item.ts);
  for (const Template& item : m_Pool.m_FreeList)
    if (item.ts != nullptr) engine::Object::Destroy(item.ts);
  m_UseList.clear();
  m_Pool.m_FreeList.clear();
}

void ScrollView::OnBeginDrag(engine::PointerEventData&) {
  m_bDraging = true;
  if (OnStartDrag) OnStartDrag();
}

void ScrollView::OnDrag(engine::PointerEventData& eventData) {
  engine::Vector2 step;
  if (Direction == 0)
    step = {eventData.delta.x, 0.0f};
  else if (Direction == 1)
    step = {0.0f, eventData.delta.y};
  // The last step is kept as the starting speed of the glide after release.
  m_v2EndDetal = step;
  // The drag is not limited here, so the content can be pulled past its ends; OnFrame brings it
  // back after release.
  MoveContentTo(ContentPosition() + step);
}

void ScrollView::OnEndDrag(engine::PointerEventData&) {
  m_bDraging = false;
  // A last step of 40 gives 12. OnFrame uses it as the rate at which the glide fades, so a faster
  // throw also brakes harder.
  Smooth = std::fabs(Direction == 0 ? m_v2EndDetal.x : m_v2EndDetal.y) * 0.3f;
}

void ScrollView::OnFrame() {
  if (m_bDraging || m_contentRect == nullptr) return;
  Smooth = std::max(Smooth, 5.0f);
  const engine::Vector2 position = ContentPosition();
  // Past an end the glide is dropped and the content eases back. From y = -50 with limit 0, Smooth
  // 5 and a frame of 0.02 s, it moves a tenth of the way, to -45. Within 0.1 of the limit it
  // rests.
  if (Direction == 1 && (position.y < m_fMin.y || position.y > m_fMax.y)) {
    m_v2EndDetal = {0.0f, 0.0f};
    const float limit = position.y < m_fMin.y ? m_fMin.y : m_fMax.y;
    if (std::fabs(position.y - limit) < 0.1f) return;
    MoveContentTo(Lerp(position, {position.x, limit}, Frame() * Smooth));
    return;
  }
  if (m_v2EndDetal.x == 0.0f && m_v2EndDetal.y == 0.0f) return;
  m_v2EndDetal = Lerp(m_v2EndDetal, {0.0f, 0.0f}, Frame() * Smooth);
  // Fading by a fraction may never reach zero, so small remainders are cut off to end the glide.
  if (std::fabs(m_v2EndDetal.x) < 0.1f && std::fabs(m_v2EndDetal.y) < 0.1f) m_v2EndDetal = {0.0f, 0.0f};
  MoveContentTo(ContentPosition() + m_v2EndDetal);
}

void ScrollView::OnAfterFrame() { Recycle(); }

// ---- PageView ----

void PageView::OnFirstActive() {
  if (rect == nullptr) rect = sceneObject()->GetComponent<engine::ScrollRect>();
  if (content == nullptr && rect != nullptr) content = rect->content();
  posList.clear();
  const int n = content != nullptr ? content->transform().childCount() : 0;
  // The pages are spread evenly over the normalized range: five give 0, 0.25, 0.5, 0.75 and 1. A
  // single page gets 0, which avoids dividing by zero. Children added later are not counted.
  for (int i = 0; i < n; ++i) posList.push_back(n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f);
}

void PageView::OnBeginDrag(engine::PointerEventData&) {
  if (IsOnDrag) IsOnDrag(true);
  isDrag = true;
  startDragHorizontal = rect != nullptr ? rect->horizontalNormalizedPosition() : 0.0f;
}

void PageView::OnEndDrag(engine::PointerEventData&) {
  if (IsOnDrag) IsOnDrag(false);
  isDrag = false;
  endDragHorizontal = rect != nullptr ? rect->horizontalNormalizedPosition() : 0.0f;
  stopMove = false;
}

void PageView::OnFrame() {
  if (isDrag) {
    startTime += Frame();
    return;
  }
  if (stopMove || posList.empty()) return;
  // Measured in normalized units, where 1 is the whole scroll range and not one page.
  const float d = endDragHorizontal - startDragHorizontal;
  const int lastPage = static_cast<int>(posList.size()) - 1;
  if (d >= 0.5f && curIndex < lastPage) {
    ++curIndex;
    if (OnPageChanged) OnPageChanged(curIndex);
  } else if (d <= -0.5f && curIndex > 0) {
    --curIndex;
    if (OnPageChanged) OnPageChanged(curIndex);
  }
  // Keeps the lookup below inside posList even if curIndex was set out of range elsewhere.
  curIndex = std::clamp(curIndex, 0, lastPage);
  targethorizontal = posList[curIndex];
  const float factor = 8.0f * startTime;
  if (rect != nullptr) {
    const float now = rect->horizontalNormalizedPosition();
    rect->SetHorizontalNormalizedPosition(now + (targethorizontal - now) * std::min(factor, 1.0f));
  }
  if (factor > 1.0f) stopMove = true;
  startTime = 0.0f;
}

// ---- PageViewRect ----

void PageViewRect::OnCreate() {
  if (thisScrollRect == nullptr) thisScrollRect = sceneObject()->GetComponent<engine::ScrollRect>();
}

void PageViewRect::OnBeginDrag(engine::PointerEventData& eventData) {
  // The other rectangle gets the start of the drag before the direction is known, so it is ready
  // if OnDrag picks it.
  if (anotherScrollRect != nullptr) anotherScrollRect->OnBeginDrag(eventData);
  if (pageView != nullptr) pageView->OnBeginDrag(eventData);
}

void PageViewRect::OnDrag(engine::PointerEventData& eventData) {
  if (anotherScrollRect != nullptr) anotherScrollRect->OnDrag(eventData);
  const engine::Vector2 d = eventData.delta;
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  // The angle is measured from straight up, in degrees: (10, 0) gives 90, (0, -10) gives 180.
  // Rounding could push the quotient slightly past 1, where acos yields NaN, hence the clamp. No
  // movement counts as 0, that is upright, and so does an exact diagonal of 45.
  const float angle = length > 0.0f ? std::acos(std::clamp(d.y / length, -1.0f, 1.0f)) * 57.29578f : 0.0f;
  const bool sideways = angle > 45.0f && angle < 135.0f;
  // A sideways move goes to the horizontal rectangle, an upright one to the vertical rectangle.
  const bool thisOn = sideways ? !thisIsUpAndDown : thisIsUpAndDown;
  if (thisScrollRect != nullptr) thisScrollRect->SetEnabled(thisOn);
  if (anotherScrollRect != nullptr) anotherScrollRect->SetEnabled(!thisOn);
}

void PageViewRect::OnEndDrag(engine::PointerEventData& eventData) {
  if (anotherScrollRect != nullptr) anotherScrollRect->OnEndDrag(eventData);
  if (pageView != nullptr) pageView->OnEndDrag(eventData);
  // OnDrag leaves just one of the two enabled, so both are switched on again for the next drag.
  if (thisScrollRect != nullptr) thisScrollRect->SetEnabled(true);
  if (anotherScrollRect != nullptr) anotherScrollRect->SetEnabled(true);
}

}  // namespace ZvFramework
