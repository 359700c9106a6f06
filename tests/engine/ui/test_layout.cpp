// Layout of UI rectangles: anchors, pivots, sizes and canvas scale down to screen pixels; the
// agreement between rectangles and transforms; canvas groups; UI templates; lookups that see
// inactive objects.

#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/scene/scene_lookup.h"
#include "engine/scene/template_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "ui_test_support.h"

namespace {

using engine::Rect;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vector2;
using uitest::UiTest;

// There is no shared canvas here: the tests need different scales, and some build their objects
// from a template or without a canvas.
class LayoutTest : public UiTest {};

// Compares field by field with a small tolerance, because scale and rotation leave rounding errors
// in the floats. The label tells which row or step failed.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
  EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
  EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
}

// The size is the anchors' span of the parent plus sizeDelta, and the pivot point sits at the
// anchored offset from the anchors. All of this is in canvas units, and the canvas scale turns it
// into pixels at the end.
TEST_F(LayoutTest, ScreenRectFollowsAnchorsPivotSizeAndCanvasScale) {
  struct Case {
    const char* what;
    float scale;
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
    Rect expected;  // screen pixels on 800 x 600
  };
  // At scale 0.5 the 800 x 600 screen is a canvas of 1600 x 1200 units. The corner element then
  // spans 1490..1590 across and 1090..1190 up, and halving that gives the pixels 745, 545 and a
  // size of 50 x 50. The stretched row gets 800 - 20 = 780 and 600 - 40 = 560, with the inset
  // shared between both sides.
  const Case cases[] = {
      {"centred", 1.0f, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {350, 275, 100, 50}},
      {"centred on a canvas scaled 2",
       2.0f,
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {100, 50},
       {0, 0},
       {300, 250, 200, 100}},
      {"stretched with insets", 1.0f, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {10, 20, 780, 560}},
      {"top-right corner", 1.0f, {1, 1}, {1, 1}, {1, 1}, {100, 100}, {-10, -10}, {690, 490, 100, 100}},
      {"top-right corner, canvas scaled 0.5", 0.5f, {1, 1}, {1, 1}, {1, 1}, {100, 100}, {-10, -10}, {745, 545, 50, 50}},
      {"bottom-left corner", 1.0f, {0, 0}, {0, 0}, {0, 0}, {10, 10}, {5, 7}, {5, 7, 10, 10}},
      {"pivot at the top-left", 1.0f, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {100, 40}, {0, 0}, {400, 260, 100, 40}},
      {"stretched across the bottom", 1.0f, {0, 0}, {1, 0}, {0.5f, 0}, {0, 80}, {0, 10}, {0, 10, 800, 80}},
  };
  for (const Case& c : cases) {
    SceneObject* canvas = MakeCanvas("Canvas", 0, c.scale);
    SceneObject* element = SceneObject::Create("Element", canvas);
    auto* rt = element->AddComponent<RectTransform>();
    rt->SetAnchorMin(c.anchorMin);
    rt->SetAnchorMax(c.anchorMax);
    rt->SetPivot(c.pivot);
    rt->SetSizeDelta(c.sizeDelta);
    rt->SetAnchoredPosition(c.anchored);
    ExpectRect(rt->screenRect(), c.expected, c.what);
    // Destroying the canvas takes its element along, so every row starts with a canvas of its own
    // scale and nothing left over.
    engine::Object::DestroyImmediate(canvas);
  }
}

TEST_F(LayoutTest, ElementsFollowTheirParentsRectangle) {
  SceneObject* canvas = MakeCanvas("Canvas");
  // A centred panel 400 x 200 with a badge in its top-right corner and a strip along its right edge.
  SceneObject* panel = SceneObject::Create("Panel", canvas);
  auto* panelRect = panel->AddComponent<RectTransform>();
  panelRect->SetSizeDelta({400, 200});
  SceneObject* badge = SceneObject::Create("Badge", panel);
  auto* badgeRect = badge->AddComponent<RectTransform>();
  badgeRect->SetAnchorMin({1, 1});
  badgeRect->SetAnchorMax({1, 1});
  badgeRect->SetPivot({1, 1});
  badgeRect->SetSizeDelta({20, 20});
  badgeRect->SetAnchoredPosition({-10, -10});
  SceneObject* strip = SceneObject::Create("Strip", panel);
  auto* stripRect = strip->AddComponent<RectTransform>();
  stripRect->SetAnchorMin({1, 0});
  stripRect->SetAnchorMax({1, 1});
  stripRect->SetPivot({1, 0.5f});
  stripRect->SetSizeDelta({50, 0});
  stripRect->SetAnchoredPosition({0, 0});
  // The panel covers 200..600 by 200..400. The badge's right edge is 10 short of 600 and it is 20
  // wide, so it starts at 570; in the same way it starts at 370 upwards. The strip takes its
  // height from the panel, as its anchors span the full height.
  ExpectRect(badgeRect->screenRect(), {570, 370, 20, 20}, "badge");
  ExpectRect(stripRect->screenRect(), {550, 200, 50, 200}, "strip");

  // Only the panel is changed. It now covers 100..700 by 150..450, and the children have to follow
  // at the next read, with no step in between and with their own anchored positions untouched.
  panelRect->SetSizeDelta({600, 300});
  ExpectRect(badgeRect->screenRect(), {670, 420, 20, 20}, "badge after the panel grew");
  ExpectRect(stripRect->screenRect(), {650, 150, 50, 300}, "strip after the panel grew");
  EXPECT_EQ(badgeRect->anchoredPosition(), Vector2(-10, -10));

  // A new screen size resizes the canvas, and a panel stretched over it.
  panelRect->SetAnchorMin({0, 0});
  panelRect->SetAnchorMax({1, 1});
  panelRect->SetSizeDelta({0, 0});
  // The change passes through two levels here: the screen resizes the canvas, the canvas the
  // stretched panel, and the panel's new corner carries the badge to 1000 - 30 = 970 and 500 - 30
  // = 470.
  engine::Screen::SetResolution(1000, 500);
  ExpectRect(panelRect->screenRect(), {0, 0, 1000, 500}, "panel over a new screen");
  ExpectRect(badgeRect->screenRect(), {970, 470, 20, 20}, "badge over a new screen");
}

// The transform's local position and the anchored position describe the same place and can both be
// written, so a write to either has to show in the other.
TEST_F(LayoutTest, TransformAndAnchoredPositionStayInStep) {
  SceneObject* canvas = MakeCanvas("Canvas");
  SceneObject* left = MakeRect("Left", canvas, 0, 0, 400, 600);
  SceneObject* right = MakeRect("Right", canvas, 400, 0, 400, 600);
  // The left half begins at the screen's origin, so the item's local position, anchored position
  // and screen pixels are the same numbers until it changes parents.
  SceneObject* item = MakeRect("Item", left, 10, 20, 50, 50);
  auto* rt = item->GetComponent<RectTransform>();

  // Whoever moves the transform (a tween, a script) moves the element.
  item->transform().SetLocalPosition({30, 40, 0});
  EXPECT_EQ(rt->anchoredPosition(), Vector2(30, 40));
  ExpectRect(rt->screenRect(), {30, 40, 50, 50}, "after a transform move");

  // And the element's setter moves the transform.
  rt->SetAnchoredPosition({5, 6});
  EXPECT_FLOAT_EQ(item->transform().GetLocalPosition().x, 5.0f);
  EXPECT_FLOAT_EQ(item->transform().GetLocalPosition().y, 6.0f);

  // Moving to another parent keeps the place on the screen; the anchored position is now
  // relative to the new parent.
  item->transform().SetParent(&right->transform(), true);
  ExpectRect(rt->screenRect(), {5, 6, 50, 50}, "after the reparent");
  // The right half starts at x 400, so screen x 5 becomes 5 - 400 = -395. The vertical part stays,
  // as both parents start at y 0.
  EXPECT_EQ(rt->anchoredPosition(), Vector2(-395, 6));
}

TEST_F(LayoutTest, OffsetsAndSizesWithCurrentAnchors) {
  SceneObject* canvas = MakeCanvas("Canvas");
  SceneObject* element = SceneObject::Create("Element", canvas);
  auto* rt = element->AddComponent<RectTransform>();
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({1, 1});
  // With stretched anchors offsetMin counts from the canvas's lower-left corner and offsetMax from
  // its upper-right one. The element therefore runs from (10, 20) to (770, 560).
  rt->SetOffsetMin({10, 20});
  rt->SetOffsetMax({-30, -40});
  ExpectRect(rt->screenRect(), {10, 20, 760, 540}, "offsets");
  EXPECT_EQ(rt->offsetMin(), Vector2(10, 20));
  EXPECT_EQ(rt->offsetMax(), Vector2(-30, -40));

  // A height on a stretched element: the size delta makes up the difference to the anchors.
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 100);
  // The anchors already span 600 units of height, so a height of 100 needs a size delta of -500.
  // The other axis must keep the width given by the offsets.
  EXPECT_NEAR(rt->rect().height, 100.0f, 1e-3f);
  EXPECT_NEAR(rt->rect().width, 760.0f, 1e-3f);
}

TEST_F(LayoutTest, ScreenPointsMapThroughScaleAndRotation) {
  SceneObject* canvas = MakeCanvas("Canvas", 0, 2.0f);
  SceneObject* bar = SceneObject::Create("Bar", canvas);
  auto* rt = bar->AddComponent<RectTransform>();
  rt->SetSizeDelta({100, 20});  // 200 x 40 pixels, centred
  // The bar covers x 300..500 and y 280..320, so this point is just inside its right end, and the
  // next one is above its top edge.
  EXPECT_TRUE(rt->ContainsScreenPoint({495, 300}));
  EXPECT_FALSE(rt->ContainsScreenPoint({400, 330}));
  Vector2 local;
  // The local point is measured from the pivot in canvas units: (500, 310) is (100, 10) pixels
  // from the centre, and dividing by the scale of 2 gives (50, 5).
  ASSERT_TRUE(rt->ScreenPointToLocalPoint({500, 310}, local));
  EXPECT_EQ(local, Vector2(50, 5));

  // Turned a quarter: now 40 wide and 200 tall on the screen.
  bar->transform().SetLocalEulerAngles({0, 0, 90});
  // After the turn the bar covers x 380..420 and y 200..400, so the point that was inside before
  // must now miss. Containment follows the turned shape and not the old rectangle.
  EXPECT_FALSE(rt->ContainsScreenPoint({495, 300}));
  EXPECT_TRUE(rt->ContainsScreenPoint({400, 395}));
  ExpectRect(rt->screenRect(), {380, 200, 40, 200}, "turned bar");

  engine::Vector3 world;
  // A trip from screen to world and back must return the same point, with both the scale and the
  // rotation in play.
  ASSERT_TRUE(rt->ScreenPointToWorldPoint({410, 350}, world));
  EXPECT_EQ(rt->WorldToScreenPoint(world), Vector2(410, 350));
}

TEST_F(LayoutTest, CanvasScaleFromAReferenceResolution) {
  // Match 0 takes the width ratio and match 1 the height ratio. Values between blend them as
  // powers: for 800 x 1200 the ratios are 1 and 0.5, and halfway gives the square root of 0.5,
  // about 0.707, where a plain average would give 0.75.
  struct Case {
    Vector2 reference;
    float match;
    float expected;
  };
  // The screen is 800 x 600.
  const Case cases[] = {
      {{1600, 1200}, 0.0f, 0.5f}, {{1600, 1200}, 1.0f, 0.5f},           {{800, 1200}, 0.0f, 1.0f},
      {{800, 1200}, 1.0f, 0.5f},  {{800, 1200}, 0.5f, std::sqrt(0.5f)},
  };
  // One canvas serves all rows, since each row sets both the reference and the match again before
  // the scale is read.
  SceneObject* object = MakeCanvas("Canvas");
  auto* canvas = object->GetComponent<engine::Canvas>();
  for (const Case& c : cases) {
    canvas->SetReferenceResolution(c.reference);
    canvas->SetMatchWidthOrHeight(c.match);
    EXPECT_NEAR(canvas->scaleFactor(), c.expected, 1e-5f)
        << c.reference.x << "x" << c.reference.y << " match " << c.match;
  }
  canvas->SetReferenceResolution({1600, 1200});
  // Both ratios are 0.5 here, so the match left over from the last row has no influence, and 800 x
  // 600 pixels divided by 0.5 give the reference size.
  EXPECT_EQ(canvas->size(), Vector2(1600, 1200));
  // A zero reference can't be divided by. It switches the scaling off and leaves a factor of 1.
  canvas->SetReferenceResolution({0, 0});
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.0f);
}

TEST_F(LayoutTest, CanvasGroupsCombineDownTheHierarchy) {
  SceneObject* canvas = MakeCanvas("Canvas");
  SceneObject* outer = MakeRect("Outer", canvas, 0, 0, 10, 10);
  SceneObject* middle = MakeRect("Middle", outer, 0, 0, 10, 10);
  SceneObject* inner = MakeRect("Inner", middle, 0, 0, 10, 10);
  auto* outerGroup = outer->AddComponent<engine::CanvasGroup>();
  outerGroup->SetAlpha(0.5f);
  outerGroup->SetInteractable(false);
  auto* middleGroup = middle->AddComponent<engine::CanvasGroup>();
  middleGroup->SetAlpha(0.5f);
  middleGroup->SetBlocksRaycasts(false);

  // The inner object has no group of its own yet and takes everything from above. Alphas multiply,
  // 0.5 * 0.5 = 0.25, while a single group that says no is enough to switch off interaction or
  // raycasts.
  auto state = engine::CanvasGroup::EffectiveState(inner);
  EXPECT_FLOAT_EQ(state.alpha, 0.25f);
  EXPECT_FALSE(state.interactable);
  EXPECT_FALSE(state.blocksRaycasts);

  // A disabled group counts for nothing.
  middleGroup->SetEnabled(false);
  state = engine::CanvasGroup::EffectiveState(inner);
  EXPECT_FLOAT_EQ(state.alpha, 0.5f);
  EXPECT_TRUE(state.blocksRaycasts);

  // A group that ignores its parents starts afresh.
  auto* innerGroup = inner->AddComponent<engine::CanvasGroup>();
  // The outer group is still at alpha 0.5 and not interactable, so 0.8 and true can only come out
  // if the walk up the hierarchy ends at this group.
  innerGroup->SetIgnoreParentGroups(true);
  innerGroup->SetAlpha(0.8f);
  state = engine::CanvasGroup::EffectiveState(inner);
  EXPECT_FLOAT_EQ(state.alpha, 0.8f);
  EXPECT_TRUE(state.interactable);
}

TEST_F(LayoutTest, TemplateFieldsBuildAWorkingUi) {
  // Uses the forms a field can take: numbers, pairs for vectors, a colour as hex text, and plain
  // strings. The label is a child stretched over the whole button.
  const char* json = R"({"name": "Dialog", "components": [{"type": "Canvas", "fields": {"sortingOrder": 3}}],
    "children": [{"name": "Ok", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                             "sizeDelta": [100, 40], "anchoredPosition": [10, 20]}},
        {"type": "Image", "fields": {"color": "#FF000080", "sprite": "btn_ok"}},
        {"type": "Button"}],
      "children": [{"name": "Label", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "Text", "fields": {"text": "OK", "fontSize": 20}}]}]}]})";
  std::string error;
  auto templ = engine::TemplateObject::Parse(json, &error);
  ASSERT_TRUE(templ) << error;
  SceneObject* dialog = templ->Instantiate();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetComponent<engine::Canvas>()->sortingOrder(), 3);

  SceneObject* ok = dialog->transform().Find("Ok")->sceneObject();
  ExpectRect(ok->GetComponent<RectTransform>()->screenRect(), {10, 20, 100, 40}, "Ok");
  auto* image = ok->GetComponent<engine::Image>();
  EXPECT_EQ(image->spriteName(), "btn_ok");
  // The last two hex digits are the alpha: 80 in hex is 128, so 128 / 255.
  EXPECT_NEAR(image->color().a, 128.0f / 255.0f, 1e-5f);
  SceneObject* label = dialog->transform().Find("Ok/Label")->sceneObject();
  // Anchors from corner to corner with a zero size delta give the label exactly its parent's
  // rectangle.
  ExpectRect(label->GetComponent<RectTransform>()->screenRect(), {10, 20, 100, 40}, "Label");
  EXPECT_EQ(label->GetComponent<engine::Text>()->fontSize(), 20);

  int clicks = 0;
  ok->GetComponent<engine::Button>()->onClick().Add([&] { ++clicks; });
  // The label lies over the button; the click reaches the button through it.
  EXPECT_EQ(system().Click(label), ok);
  EXPECT_EQ(clicks, 1);
}

// The JSON is well formed, so Parse accepts it. The field types are checked only by Instantiate,
// which throws an error that names the field.
TEST_F(LayoutTest, TemplateFieldsOfTheWrongTypeAreRejected) {
  struct Case {
    const char* component;
    const char* fields;
    const char* key;
  };
  // One row for each kind of mismatch: text for a number, a vector with one part missing, a colour
  // that isn't in hex form, and an unknown name for an enum. The keys include their quotes, so the
  // message has to quote the field's name.
  const Case cases[] = {
      {"Slider", R"({"value": "high"})", "\"value\""},
      {"RectTransform", R"({"sizeDelta": [1]})", "\"sizeDelta\""},
      {"Image", R"({"color": "red"})", "\"color\""},
      {"Slider", R"({"direction": "Sideways"})", "\"direction\""},
  };
  for (const Case& c : cases) {
    const std::string json = std::string(R"({"name": "Bad", "components": [{"type": ")") + c.component +
                             R"(", "fields": )" + c.fields + "}]}";
    auto templ = engine::TemplateObject::Parse(json);
    ASSERT_TRUE(templ) << json;
    try {
      templ->Instantiate();
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining rows still run.
      ADD_FAILURE() << "accepted " << json;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
    }
    // The throw comes while the object is being built, so the half-made object has to be removed.
    // The lookup includes inactive objects, so one that was merely switched off would be found as
    // well.
    EXPECT_EQ(engine::SceneLookup::FindIncludingInactive("Bad"), nullptr)
        << "a rejected template leaves nothing behind";
  }
}

// Compares the plain Find, which passes over inactive objects, with the lookup that sees them. The
// first root matches the path only as far as HallPanel, so the search has to go on to the second
// root instead of giving up there.
TEST_F(LayoutTest, FindIncludingInactiveSeesInactiveObjects) {
  // Two roots share a name; only the second has the whole path.
  SceneObject* first = SceneObject::Create("Canvas");
  SceneObject::Create("HallPanel", first);
  SceneObject* second = SceneObject::Create("Canvas");
  SceneObject* hall = SceneObject::Create("HallPanel", second);
  SceneObject* panel = SceneObject::Create("Panel", hall);
  SceneObject* gm = SceneObject::Create("GM", panel);
  // The target is inactive itself and also sits under an inactive parent, so the lookup has to see
  // past both.
  gm->SetActive(false);
  panel->SetActive(false);

  EXPECT_EQ(SceneObject::Find("Canvas/HallPanel/Panel/GM"), nullptr);
  EXPECT_EQ(engine::SceneLookup::FindIncludingInactive("Canvas/HallPanel/Panel/GM"), gm);
  // A leading slash is accepted and gives the same walk from the roots.
  EXPECT_EQ(engine::SceneLookup::FindIncludingInactive("/Canvas/HallPanel/Panel"), panel);
  EXPECT_EQ(engine::SceneLookup::FindIncludingInactive("GM"), gm);
  // When a bare name fits several objects, the one created first is returned here.
  EXPECT_EQ(engine::SceneLookup::FindIncludingInactive("Canvas"), first);
  EXPECT_EQ(engine::SceneLookup::FindIncludingInactive("Canvas/HallPanel/Nothing"), nullptr);
  EXPECT_EQ(engine::SceneLookup::FindIncludingInactive(""), nullptr);
}

}  // namespace
