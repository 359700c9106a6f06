// Virtualised and looping lists: item placement, reuse while scrolling, spring-back, pages, and the
// spin list's stop on a chosen item.

#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/test_support.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "ui/loop_list.h"
#include "ui/scroll_view.h"

using namespace ZvFramework;

namespace {

// Tests scrolling lists that show many entries through a small set of objects, a view that snaps
// to pages, and a wheel that spins to a chosen item. A list is built inactive, configured,
// activated and then initialised by the test; its fill callback records which index went into
// which object. Drags are fed in as pointer events and Step runs the per-frame movement. The
// expected numbers follow from item and view sizes chosen to divide evenly.
class ListTest : public enginetest::EngineTest {
 protected:
  // A 300 x 400 view of 100 x 100 items, without margins or gaps.
  ScrollView* MakeView(int total, int direction = 1) {
    engine::SceneObject* view = engine::SceneObject::Create("List");
    engine::RectTransform::Ensure(view)->SetSizeDelta({300.0f, 400.0f});
    view->AddComponent<engine::Image>();
    engine::SceneObject* item = engine::SceneObject::Create("Item", view);
    engine::RectTransform::Ensure(item)->SetSizeDelta({100.0f, 100.0f});
    engine::SceneObject::Create("Label", item)->AddComponent<engine::Text>();
    view->SetActive(false);  // fields first, as a template sets them
    auto* list = view->AddComponent<ScrollView>();
    list->template_ = item;
    list->ElementSize = {100.0f, 100.0f};
    list->Direction = direction;
    list->Total = total;
    // The vector keeps each fill in order, repeats included, while the map holds the latest index
    // given to each object. Reuse shows up as many fills spread over few objects.
    list->SetElement = [this](engine::SceneObject* object, int index) {
      filled.push_back(index);
      shown[object] = index;
    };
    view->SetActive(true);
    return list;
  }
  // A positive dy moves the content up, which means further down the list.
  void Drag(ScrollView& list, float dy) {
    engine::PointerEventData data(nullptr);
    data.delta = {0.0f, dy};
    list.OnDrag(data);
  }
  std::vector<int> filled;
  std::map<engine::SceneObject*, int> shown;
};

TEST_F(ListTest, GridGeometryAndLimits) {
  ScrollView* list = MakeView(40);
  list->Initialize();
  // 300 / 100 gives 3 columns and 400 / 100 gives 4 rows. The window holds one row more than fits,
  // so (4 + 1) * 3 = 15 items.
  EXPECT_EQ(list->m_nColumn, 3);
  EXPECT_EQ(list->m_nRow, 4);
  EXPECT_EQ(list->m_ShowTotal, 15);
  // 40 items in 3 columns need 14 rows, 1400 units high. Less the 400 that are visible, 1000 are
  // left to scroll.
  EXPECT_FLOAT_EQ(list->m_fMax.y, 1000.0f);
  // The window begins one row above the visible area, so at the top its first index is -2. Indexes
  // below 1 have no item and are skipped.
  EXPECT_EQ(list->FirstShowIndex(), 1 - 3);
  const engine::Vector2 fifth = list->ItemPosition(5);
  // Indexes count from 1, so item 5 is in the second row and second column. Positions are item
  // centres, hence 100 + 50 across and the same distance down.
  EXPECT_FLOAT_EQ(fifth.x, 150.0f);
  EXPECT_FLOAT_EQ(fifth.y, -150.0f);
  // At the top, indexes 1..12 are placed (the first row of the window lies above the content).
  EXPECT_EQ(filled, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  list->Total = 4;
  list->UpdateRow();
  // Four items take 2 rows, or 200 units, which is less than the view. The limit is held at 0 and
  // does not go negative.
  EXPECT_FLOAT_EQ(list->m_fMax.y, 0.0f);
}

TEST_F(ListTest, ScrollingReusesAFewItems) {
  ScrollView* list = MakeView(1000);
  list->Initialize();
  engine::PointerEventData data(nullptr);
  list->OnBeginDrag(data);
  for (int i = 0; i < 300; ++i) {
    Drag(*list, 50.0f);  // 15,000 units down the list: 150 rows
    Step();
    // 21 is the window of 15 plus two further rows of 3. The check runs on each frame because a
    // leak of items would build up during the drag.
    ASSERT_LE(list->m_UseList.size(), 21u);
  }
  list->OnEndDrag(data);
  // Only a window of items was ever made, and every in-use item shows an index in the window.
  EXPECT_LE(list->m_Pool.created, 24);
  // 150 rows of 3 bring about 450 new indexes into view, so a count this high alongside so few
  // created objects means that they were refilled.
  EXPECT_GE(filled.size(), 400u);
  const int first = list->FirstShowIndex();
  for (const auto& item : list->m_UseList) {
    EXPECT_GE(item.index, first);
    EXPECT_LE(item.index, list->LastShowIndex());
    // The last fill an object received must be for the index it now stands for, otherwise it would
    // show old content.
    EXPECT_EQ(shown[item.ts], item.index);
    EXPECT_EQ(item.ts->GetName(), std::to_string(item.index));
  }
  for (int index : filled) {
    EXPECT_GE(index, 1);
    EXPECT_LE(index, 1000);
  }
}

TEST_F(ListTest, PastTheEndSpringsBack) {
  ScrollView* list = MakeView(40);
  list->Initialize();
  engine::PointerEventData data(nullptr);
  list->OnBeginDrag(data);
  Drag(*list, 1200.0f);  // 200 past the limit of 1000
  list->OnEndDrag(data);
  // The loop ends once the content is within 0.1 of the limit. The cap of 200 frames turns a
  // spring that does not settle into a failed check instead of a hang.
  for (int i = 0; i < 200 && list->ContentPosition().y - 1000.0f >= 0.1f; ++i) Step(1, 1.0 / 30);
  EXPECT_NEAR(list->ContentPosition().y, 1000.0f, 0.1f);
  EXPECT_LT(list->ContentPosition().y - 1000.0f, 0.1f);
}

TEST_F(ListTest, HorizontalListsHaveNoVerticalLimit) {
  ScrollView* list = MakeView(40, 0);
  list->Initialize();
  // In this direction the spare line is a column: 4 rows times 3 + 1 columns.
  EXPECT_EQ(list->m_ShowTotal, 4 * 4);
  engine::PointerEventData data(nullptr);
  // Both axes are given a movement, but the content follows x alone.
  data.delta = {-30.0f, 80.0f};
  list->OnDrag(data);
  EXPECT_FLOAT_EQ(list->ContentPosition().x, -30.0f);
  EXPECT_FLOAT_EQ(list->ContentPosition().y, 0.0f);
}

TEST_F(ListTest, AViewWithoutTemplateOrImageSaysSo) {
  engine::SceneObject* view = engine::SceneObject::Create("Bare");
  view->AddComponent<ScrollView>()->Initialize();
  EXPECT_TRUE(log().AnyContains("SrollView 缺少模板"));
  ScrollView::CacahePool pool;
  // Without a template the pool logs the problem and still hands out an object, so callers do not
  // receive null here.
  EXPECT_NE(pool.Take(1, view).ts, nullptr);
  EXPECT_TRUE(log().AnyContains("Template is null"));
}

TEST_F(ListTest, PoolPrefersTheItemThatShowedTheSameIndex) {
  ScrollView::CacahePool pool;
  engine::SceneObject* a = engine::SceneObject::Create("a");
  engine::SceneObject* b = engine::SceneObject::Create("b");
  pool.Give({a, 7});
  pool.Give({b, 9});
  // The object given second is returned because its index matches, ahead of the one that was
  // waiting longer.
  EXPECT_EQ(pool.Take(9, nullptr).ts, b);
  EXPECT_EQ(pool.Take(3, nullptr).ts, a);  // none matches: the first free one
  // Taking an item does not show it; whoever takes it has to activate it.
  EXPECT_FALSE(a->activeSelf());
}

TEST_F(ListTest, PageViewSpacesPagesEvenly) {
  engine::SceneObject* root = engine::SceneObject::Create("Pages");
  engine::RectTransform::Ensure(root)->SetSizeDelta({100.0f, 100.0f});
  auto* scroll = root->AddComponent<engine::ScrollRect>();
  engine::SceneObject* content = engine::SceneObject::Create("Content", root);
  auto* contentRect = engine::RectTransform::Ensure(content);
  // The content is 500 wide in a view of 100, so 400 can be scrolled. Five pages then lie 100 /
  // 400 = 0.25 apart.
  contentRect->SetSizeDelta({500.0f, 100.0f});
  scroll->SetContent(contentRect);
  for (int i = 0; i < 5; ++i) engine::RectTransform::Ensure(engine::SceneObject::Create("p", content));
  auto* pages = root->AddComponent<PageView>();
  std::vector<int> changes;
  pages->OnPageChanged = [&changes](int page) { changes.push_back(page); };
  // The page positions are worked out by the component during a frame, so they can be read after
  // this step.
  Step();
  EXPECT_EQ(pages->posList, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
  // A long drag of more than half the list moves one page and settles at once.
  scroll->SetHorizontalNormalizedPosition(0.0f);
  engine::PointerEventData data(nullptr);
  pages->OnBeginDrag(data);
  Step(10, 0.02);
  scroll->SetHorizontalNormalizedPosition(0.6f);
  // This confirms that the scroll rect accepted 0.6, as the paging result below would mean nothing
  // otherwise.
  ASSERT_NEAR(scroll->horizontalNormalizedPosition(), 0.6f, 1e-4);
  pages->OnEndDrag(data);
  ASSERT_NEAR(pages->endDragHorizontal - pages->startDragHorizontal, 0.6f, 1e-4);
  Step();
  // 0.6 lies nearest to the page at 0.5, yet the view goes to page 1, so a long drag counts as one
  // page from where it began. The change is reported once.
  EXPECT_EQ(changes, std::vector<int>{1});
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.25f, 1e-4);
  EXPECT_TRUE(pages->stopMove);
}

// Items are named by number, and the list uses these numbers as ids. The items and their active
// flags must be in place before the component's first frame, because that is when the homes are
// laid out.
class LoopListTest : public enginetest::EngineTest {
 protected:
  // Items "0".."n-1", 100 high, under an inactive list until it is set up.
  LoopList* MakeList(int n, int inactive = -1) {
    engine::SceneObject* root = engine::SceneObject::Create("Wheel");
    for (int i = 0; i < n; ++i) {
      engine::SceneObject* item = engine::SceneObject::Create(std::to_string(i), root);
      engine::RectTransform::Ensure(item)->SetSizeDelta({100.0f, 100.0f});
      if (i == inactive) item->SetActive(false);
    }
    auto* list = root->AddComponent<LoopList>();
    Step();
    return list;
  }
};

TEST_F(LoopListTest, HomesSkipInactiveItems) {
  LoopList* list = MakeList(6, 2);
  EXPECT_EQ(list->count, 5);
  // Each home is 126 above the last, 26 more than the item height. Five active items fill 0 to 504
  // without a hole where item 2 would have been.
  const std::vector<float> homes{0, 126, 252, 378, 504};
  ASSERT_EQ(list->list_vec3.size(), homes.size());
  for (size_t i = 0; i < homes.size(); ++i) EXPECT_FLOAT_EQ(list->list_vec3[i].y, homes[i]);
  EXPECT_FLOAT_EQ(list->distance, 126.0f);
  EXPECT_EQ(list->id_order.count(2), 0u);
  // Ids and places differ once an item is skipped: item 3 moves up to the third place, which is
  // order 2.
  EXPECT_EQ(list->id_order.at(3), 2);
  // An id without a place is refused with a log line, and no run begins.
  list->Run(2, nullptr, 0.0f);
  EXPECT_TRUE(log().AnyContains(" looplist Run can't find id = 2"));
  EXPECT_FALSE(list->brun);
}

TEST_F(LoopListTest, RealignPutsTheTargetFourStepsUp) {
  LoopList* list = MakeList(6);
  list->Run(1, nullptr, 0.0f);
  // Called directly, so the realigned positions can be read before any frame moves them.
  list->RunCheck();
  // Item 3 at the origin, then 4, 5, 0 and the target, item 1, at home 4.
  const std::vector<int> order{3, 4, 5, 0, 1, 2};
  for (int k = 0; k < 6; ++k)
    EXPECT_FLOAT_EQ(list->index_list[order[k]]->GetLocalPosition().y, 126.0f * static_cast<float>(k)) << k;
}

TEST_F(LoopListTest, SpinsThenStopsOnTheTargetWithOneCallback) {
  LoopList* list = MakeList(6);
  list->speed = 30.0f;
  int calls = 0;
  list->Run(
      4, [&calls] { ++calls; }, 1.0f);
  Step(30, 1.0 / 30);
  EXPECT_GT(list->currentspeed, 0.0f);
  float lowest = 0.0f;
  int frames = 0;
  // The flag drops when the wheel has stopped. The lowest point of the target is tracked on the
  // way, since the overshoot is gone by the time it rests at the origin.
  while (list->brun && frames < 2000) {
    Step(1, 1.0 / 30);
    lowest = std::min(lowest, list->index_list[4]->GetLocalPosition().y);
    ++frames;
  }
  EXPECT_FALSE(list->brun);
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(list->index_list[4]->GetLocalPosition().y, 0.0f);
  EXPECT_LE(lowest, -list->offsetY + 2.0f);  // it overshot below the origin before bouncing back
  // A few more frames show that the callback does not fire again after the stop.
  Step(5, 1.0 / 30);
  EXPECT_EQ(calls, 1);
}

TEST_F(LoopListTest, ResetStatusStopsWithoutTheCallback) {
  LoopList* list = MakeList(4);
  int calls = 0;
  list->Run(
      0, [&calls] { ++calls; }, 0.5f);
  list->ResetStataus();
  // 200 frames are over 6 s, far longer than the 0.5 s asked for, so a callback still pending
  // would have come by now.
  Step(200, 1.0 / 30);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(list->bcheck);
  list->ResetPosition();
  // Item 3 returns to its home at 3 * 126 = 378.
  EXPECT_FLOAT_EQ(list->index_list[3]->GetLocalPosition().y, 378.0f);
}

}  // namespace
