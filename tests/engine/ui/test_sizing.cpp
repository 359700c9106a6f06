// Text metrics, layout groups, content size fitting, canvas match modes and the safe area.

#include <gtest/gtest.h>

#include "engine/runtime/screen.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/text.h"
#include "ui_test_support.h"

namespace {

using engine::RectTransform;
using engine::SceneObject;

// Checks the sizes and positions that UI components work out from text, children and the screen.
// The layout tests build rectangles under a canvas, let a frame or a direct Rebuild lay them out,
// and read the result back from RectTransform. Screen y grows upwards, so distances from the top
// are checked through y + height. The canvas and safe area tests need no frame: they set the
// screen size and read the result at once.
class SizingTest : public uitest::UiTest {};

TEST_F(SizingTest, TextPreferredSizeUsesTheFixedAdvance) {
  SceneObject* label = SceneObject::Create("Label");
  auto* text = label->AddComponent<engine::Text>();
  text->SetFontSize(20);
  EXPECT_FLOAT_EQ(text->preferredWidth(), 0.0f);
  EXPECT_FLOAT_EQ(text->preferredHeight(), 0.0f);
  text->SetText("1,000,000");
  // Each character advances by half the font size: 9 x 10 = 90. The height is one font size per
  // line.
  EXPECT_FLOAT_EQ(text->preferredWidth(), 90.0f);
  EXPECT_FLOAT_EQ(text->preferredHeight(), 20.0f);
  text->SetText("ab\n\xe4\xb8\xad\xe6\x96\x87xyz");  // the widest line counts code points, not bytes
  // The second line has five code points in nine bytes, so the width is 5 x 10; counting bytes
  // would give 90.
  EXPECT_FLOAT_EQ(text->preferredWidth(), 50.0f);
  EXPECT_FLOAT_EQ(text->preferredHeight(), 40.0f);
}

TEST_F(SizingTest, LayoutGroupsPlaceActiveChildrenFromTheTopLeft) {
  SceneObject* canvas = MakeCanvas("Canvas");
  SceneObject* row = MakeRect("Row", canvas, 0, 0, 400, 100);
  auto* group = row->AddComponent<engine::HorizontalLayoutGroup>();
  // The order is left, right, top, bottom: 10 moves the first child in from the left and 5 moves
  // it down from the top, to 95 of 100.
  group->padding = {10, 0, 5, 0};
  group->spacing = 4;
  SceneObject* a = MakeRect("a", row, 0, 0, 50, 20);
  SceneObject* hidden = MakeRect("h", row, 0, 0, 50, 20);
  hidden->SetActive(false);
  SceneObject* b = MakeRect("b", row, 0, 0, 30, 20);
  Step();  // laid out after the frame
  const engine::Rect ra = a->GetComponent<RectTransform>()->screenRect();
  const engine::Rect rb = b->GetComponent<RectTransform>()->screenRect();
  EXPECT_FLOAT_EQ(ra.x, 10);
  EXPECT_FLOAT_EQ(ra.y + ra.height, 95);
  // 10 of padding + 50 for a + 4 of spacing. The inactive child takes neither width nor spacing;
  // counting it would put b at 118.
  EXPECT_FLOAT_EQ(rb.x, 64);

  SceneObject* grid = MakeRect("Grid", canvas, 0, 200, 330, 300);
  auto* cells = grid->AddComponent<engine::GridLayoutGroup>();
  cells->cellSize = {100, 50};
  cells->spacing = {10, 10};
  std::vector<SceneObject*> items;
  for (int i = 0; i < 5; ++i) items.push_back(MakeRect("c", grid, 0, 0, 1, 1));
  // Rebuild lays the cells out right away, so no frame is needed before reading them.
  cells->Rebuild();
  // Three cells fit in 330: the fourth starts the second row.
  const engine::Rect fourth = items[3]->GetComponent<RectTransform>()->screenRect();
  EXPECT_FLOAT_EQ(fourth.x, 0);
  // The grid's top is 200 + 300 = 500, and the second row starts one cell and one gap lower, 50 +
  // 10. Three cells need 3 x 100 + 2 x 10 = 320 of the 330 available; a fourth would need 430.
  EXPECT_FLOAT_EQ(fourth.y + fourth.height, 500 - 60);
  EXPECT_FLOAT_EQ(fourth.width, 100);
}

TEST_F(SizingTest, ContentSizeFitterFollowsTextAndChildren) {
  SceneObject* canvas = MakeCanvas("Canvas");
  SceneObject* label = MakeRect("Label", canvas, 0, 0, 10, 10);
  auto* text = label->AddComponent<engine::Text>();
  text->SetFontSize(10);
  text->SetText("123456");
  auto* fit = label->AddComponent<engine::ContentSizeFitter>();
  fit->horizontalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
  Step();
  // Six characters at half of font size 10 are 30 wide. The vertical fit was not set, so the
  // height keeps its 10.
  EXPECT_FLOAT_EQ(label->GetComponent<RectTransform>()->rect().width, 30);
  EXPECT_FLOAT_EQ(label->GetComponent<RectTransform>()->rect().height, 10);  // unconstrained

  SceneObject* column = MakeRect("Column", canvas, 100, 0, 50, 50);
  auto* group = column->AddComponent<engine::VerticalLayoutGroup>();
  group->padding = {0, 0, 10, 10};
  group->spacing = 5;
  MakeRect("x", column, 0, 0, 80, 40);
  MakeRect("y", column, 0, 0, 60, 40);
  // The fitter sits on the same object as the layout group and takes the group's preferred size:
  // the widest child across, and padding, children and spacing added up along the column.
  auto* columnFit = column->AddComponent<engine::ContentSizeFitter>();
  columnFit->horizontalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
  columnFit->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
  Step();
  const engine::Rect r = column->GetComponent<RectTransform>()->rect();
  EXPECT_FLOAT_EQ(r.width, 80);
  EXPECT_FLOAT_EQ(r.height, 10 + 40 + 5 + 40 + 10);
}

TEST_F(SizingTest, CanvasMatchModesScaleTheReferenceArea) {
  struct Case {
    int w, h;
    engine::Canvas::ScreenMatchMode mode;
    float match, scale;
  };
  using Mode = engine::Canvas::ScreenMatchMode;
  // The width ratio is w / 1920 and the height ratio h / 1080. A match of 0 takes the width ratio
  // and 1 the height ratio; Expand takes the smaller and Shrink the larger. For 1024 x 768 the
  // ratios are 0.53333 and 0.71111.
  const Case cases[] = {
      {2340, 1080, Mode::MatchWidthOrHeight, 1.0f, 1.0f},
      {2340, 1080, Mode::MatchWidthOrHeight, 0.0f, 1.21875f},
      {1024, 768, Mode::MatchWidthOrHeight, 0.0f, 0.53333f},
      {1024, 768, Mode::Expand, 0.0f, 0.53333f},
      {1024, 768, Mode::Shrink, 0.0f, 0.71111f},
      {2340, 1080, Mode::Expand, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    engine::Screen::SetResolution(c.w, c.h);
    SceneObject* object = SceneObject::Create("Canvas");
    auto* canvas = object->AddComponent<engine::Canvas>();
    canvas->SetReferenceResolution({1920, 1080});
    canvas->SetScreenMatchMode(c.mode);
    canvas->SetMatchWidthOrHeight(c.match);
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4) << c.w << "x" << c.h << " mode " << static_cast<int>(c.mode);
  }
}

TEST_F(SizingTest, SafeAreaIsTheScreenUntilSet) {
  engine::Screen::SetResolution(2340, 1080);
  EXPECT_FLOAT_EQ(engine::Screen::safeArea().width, 2340);
  engine::Screen::SetSafeArea({90, 0, 2160, 1080});
  EXPECT_FLOAT_EQ(engine::Screen::safeArea().x, 90);
  // Clearing drops the override, so the width returns from 2160 to the full 2340 of the screen.
  engine::Screen::ClearSafeArea();
  EXPECT_FLOAT_EQ(engine::Screen::safeArea().width, 2340);
}

}  // namespace
