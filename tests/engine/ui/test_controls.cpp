// Controls as a user drives them: sliders, toggles and toggle groups, input fields, scroll areas.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/runtime/input.h"
#include "engine/scene/template_object.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "ui_test_support.h"

namespace {

using engine::Input;
using engine::InputField;
using engine::KeyCode;
using engine::RectTransform;
using engine::SceneObject;
using engine::ScrollRect;
using engine::Slider;
using engine::Toggle;
using engine::ToggleGroup;
using engine::Vector2;
using uitest::UiTest;

// Base fixture of the slider tests and of the fixtures for toggle groups, input fields and scroll
// areas below. It adds one canvas to what UiTest prepares. A derived SetUp has to call this one
// first, because it builds its controls under that canvas.
class ControlsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    canvas = MakeCanvas("Canvas");
  }

  // Holds the key down for one step and up for another, so that whatever polls Input gets to see
  // both states. Without the second step, two presses of the same key in a row, as in the slider
  // test, would look like one long hold.
  void PressKey(KeyCode key) {
    Input::SetKey(key, true);
    Step();
    Input::SetKey(key, false);
    Step();
  }

  SceneObject* canvas = nullptr;
};

// ---- sliders ----

TEST_F(ControlsTest, SliderValueFollowsThePointerAlongItsTrack) {
  // Each expected value is the share of the 200 pixel track between its start and the press,
  // mapped onto min..max. A press at x 150 is (150 - 100) / 200 = 0.25 of the way; right to left
  // that becomes 0.75, so 7.5 on 0..10. At x 156 the share is 0.28, which gives 2.8 and rounds to
  // 3. Bottom to top on -1..1 gives -1 + 0.25 * 2 = -0.5.
  struct Case {
    const char* what;
    Slider::Direction direction;
    bool vertical;
    float min, max;
    bool wholeNumbers;
    Vector2 press;
    float expected;
  };
  // Horizontal sliders span x 100..300 at y 100..120; vertical ones y 100..300 at x 100..120.
  const Case cases[] = {
      {"a quarter along", Slider::Direction::LeftToRight, false, 0, 1, false, {150, 110}, 0.25f},
      {"a quarter along a 0..10 range", Slider::Direction::LeftToRight, false, 0, 10, false, {150, 110}, 2.5f},
      {"right to left", Slider::Direction::RightToLeft, false, 0, 10, false, {150, 110}, 7.5f},
      {"whole numbers round", Slider::Direction::LeftToRight, false, 0, 10, true, {156, 110}, 3.0f},
      {"bottom to top", Slider::Direction::BottomToTop, true, -1, 1, false, {110, 150}, -0.5f},
      {"top to bottom", Slider::Direction::TopToBottom, true, 0, 4, false, {110, 150}, 3.0f},
  };
  for (const Case& c : cases) {
    SceneObject* object =
        c.vertical ? MakeImage("Slider", canvas, 100, 100, 20, 200) : MakeImage("Slider", canvas, 100, 100, 200, 20);
    auto* slider = object->AddComponent<Slider>();
    slider->SetDirection(c.direction);
    slider->SetWholeNumbers(c.wholeNumbers);
    slider->SetMinValue(c.min);
    slider->SetMaxValue(c.max);
    std::vector<float> reported;
    // The listener is added after direction, rounding and range are set, so that a value change
    // caused by the configuration can't end up among the reports.
    slider->onValueChanged().Add([&](float v) { reported.push_back(v); });
    system().PointerDown(c.press);
    system().PointerUp(c.press);
    EXPECT_NEAR(slider->value(), c.expected, 1e-4f) << c.what;
    // The press alone sets the value. The release at the same point changes nothing and so must
    // not report a second time.
    ASSERT_EQ(reported.size(), 1u) << c.what;
    EXPECT_NEAR(reported[0], c.expected, 1e-4f) << c.what;
    // The sliders of all rows share the same corner of the canvas, so each one has to go before
    // the next is pressed. DestroyImmediate removes it within the loop, without waiting for a
    // frame.
    engine::Object::DestroyImmediate(object);
  }
}

// The pointer runs through 0.25, 0.275, then past both ends of the track, and each position makes
// one report. The second half sets values from code and checks the same list of reports, so the
// order of the calls matters.
TEST_F(ControlsTest, SliderDragFollowsAtOnceAndStopsAtItsEnds) {
  SceneObject* object = MakeImage("Slider", canvas, 100, 100, 200, 20);
  auto* slider = object->AddComponent<Slider>();
  SceneObject* fill = MakeRect("Fill", object, 0, 0, 0, 0);
  // The slider drives the fill through its anchors: anchorMax.x takes the normalized value, which
  // is why the fill can start as an empty rectangle.
  slider->SetFillRect(fill->GetComponent<RectTransform>());
  std::vector<float> reported;
  slider->onValueChanged().Add([&](float v) { reported.push_back(v); });

  system().PointerDown({150, 110});
  // Five pixels is under the drag threshold, yet the slider follows: it needs no threshold.
  system().PointerMove({155, 110});
  EXPECT_NEAR(slider->value(), 0.275f, 1e-4f);
  // Beyond the right end at x 300 the value stops at 1. The next move leaves the track sideways as
  // well, at y 300, and still counts, because the slider keeps the drag it began.
  system().PointerMove({450, 115});
  EXPECT_FLOAT_EQ(slider->value(), 1.0f);
  system().PointerMove({20, 300});
  system().PointerUp({20, 300});
  EXPECT_FLOAT_EQ(slider->value(), 0.0f);
  EXPECT_EQ(reported.size(), 4u);
  EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->anchorMax().x, 0.0f);

  slider->SetValue(0.4f);
  EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->anchorMax().x, 0.4f);
  // A repeated value makes no report, and neither does SetValueWithoutNotify, though it does move
  // the value to 0.6. The 7 that follows is clamped to 1, which differs from 0.6 and is therefore
  // reported as 1.
  slider->SetValue(0.4f);
  slider->SetValueWithoutNotify(0.6f);
  slider->SetValue(7.0f);
  EXPECT_EQ(reported, (std::vector<float>{0.25f, 0.275f, 1.0f, 0.0f, 0.4f, 1.0f}))
      << "only changes, clamped, are reported";

  // The value is still 1 from the clamped call above. A press at x 150 would bring it to 0.25 if
  // the slider listened.
  slider->SetInteractable(false);
  system().PointerDown({150, 110});
  system().PointerUp({150, 110});
  EXPECT_FLOAT_EQ(slider->value(), 1.0f) << "a slider that is not interactable ignores the pointer";
}

// With a handle set, the track is the handle's parent area and not the slider's own rectangle. The
// area covers x 120..280 on the screen, so x 200 is (200 - 120) / 160 = 0.5. A press at x 110 hits
// the slider but lies left of the area and clamps to 0.
TEST_F(ControlsTest, SliderWithAHandleUsesTheHandlesTrack) {
  SceneObject* object = MakeImage("Slider", canvas, 100, 100, 200, 20);
  auto* slider = object->AddComponent<Slider>();
  // The handle slides inside an area inset 20 pixels on each side.
  SceneObject* area = MakeRect("Handle Slide Area", object, 20, 0, 160, 20);
  SceneObject* handle = MakeImage("Handle", area, 0, 0, 10, 20);
  slider->SetHandleRect(handle->GetComponent<RectTransform>());
  struct Press {
    float x;
    float expected;
  };
  // The presses jump between the ends and the middle, so each expected value differs from the one
  // before it and a press that was ignored after the first would show up.
  for (const Press& p : {Press{120, 0.0f}, Press{280, 1.0f}, Press{200, 0.5f}, Press{110, 0.0f}}) {
    system().PointerDown({p.x, 110});
    system().PointerUp({p.x, 110});
    EXPECT_NEAR(slider->value(), p.expected, 1e-4f) << "pressed at " << p.x;
  }
  // The last press left the value at 0, and the handle follows it through its anchors just as a
  // fill does.
  EXPECT_FLOAT_EQ(handle->GetComponent<RectTransform>()->anchorMin().x, 0.0f);
}

TEST_F(ControlsTest, SelectedSliderStepsWithTheArrowKeys) {
  SceneObject* object = MakeImage("Slider", canvas, 100, 100, 200, 20);
  auto* slider = object->AddComponent<Slider>();
  slider->SetMaxValue(10);
  slider->SetValue(5);
  system().SetSelectedGameObject(object);
  PressKey(KeyCode::RightArrow);
  EXPECT_FLOAT_EQ(slider->value(), 6.0f);
  slider->SetWholeNumbers(true);
  PressKey(KeyCode::LeftArrow);
  PressKey(KeyCode::LeftArrow);
  EXPECT_FLOAT_EQ(slider->value(), 4.0f);
  PressKey(KeyCode::UpArrow);
  EXPECT_FLOAT_EQ(slider->value(), 4.0f) << "up does nothing to a horizontal slider";
}

// ---- toggles ----

class ToggleGroupTest : public ControlsTest {
 protected:
  // Builds three toggles named A, B and C, each 100 pixels wide, side by side in one group, with A
  // on. Their listeners write entries such as "B:on" to the journal, which shows the order of the
  // changes as well as the changes.
  void SetUp() override {
    ControlsTest::SetUp();
    SceneObject* tabs = MakeRect("Tabs", canvas, 0, 0, 300, 100);
    group = tabs->AddComponent<ToggleGroup>();
    for (int i = 0; i < 3; ++i) {
      const std::string name(1, static_cast<char>('A' + i));
      SceneObject* object = MakeImage(name, tabs, 100.0f * static_cast<float>(i), 0, 100, 100);
      auto* toggle = object->AddComponent<Toggle>();
      // A is turned on silently and before it joins, so the group already finds a member that is
      // on and the journal starts out empty.
      toggle->SetIsOnWithoutNotify(i == 0);
      toggle->SetGroup(group);
      toggle->onValueChanged().Add([this, name](bool on) { journal.push_back(name + (on ? ":on" : ":off")); });
      toggles.push_back(toggle);
    }
  }
  // Goes through the event system and not through SetIsOn, so interactability and the group's
  // rules apply as they do for a user.
  void ClickToggle(int index) { system().Click(toggles[static_cast<size_t>(index)]->sceneObject()); }
  // One flag per toggle in creation order, A first, so a test can compare the whole group at once.
  std::vector<bool> States() const {
    std::vector<bool> states;
    for (const Toggle* t : toggles) states.push_back(t->isOn());
    return states;
  }

  ToggleGroup* group = nullptr;
  std::vector<Toggle*> toggles;
};

// Walks one group through its rules: a click moves the choice, a click on the chosen member does
// nothing, SetIsOn from code obeys the same rule, and only SetAllowSwitchOff lets the last one go
// off. The steps build on each other's state.
TEST_F(ToggleGroupTest, OneMemberOnAtATime) {
  ClickToggle(1);
  EXPECT_EQ(States(), (std::vector<bool>{false, true, false}));
  // The old member reports off before the new one reports on, so a listener that hides one page
  // and shows another gets the calls in that order.
  EXPECT_EQ(journal, (std::vector<std::string>{"A:off", "B:on"}));
  journal.clear();

  ClickToggle(1);
  EXPECT_EQ(States(), (std::vector<bool>{false, true, false})) << "the member that is on stays on";
  EXPECT_TRUE(journal.empty());

  toggles[2]->SetIsOn(true);
  EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(group->GetFirstActiveToggle(), toggles[2]);

  group->SetAllowSwitchOff(true);
  ClickToggle(2);
  EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(group->AnyTogglesOn());

  // Leaving the group: on together with the others now.
  group->SetAllowSwitchOff(false);
  // Only A leaves. B stays with C under the group, so turning B on has no hold over A, and both
  // can be on.
  toggles[0]->SetGroup(nullptr);
  toggles[0]->SetIsOn(true);
  toggles[1]->SetIsOn(true);
  EXPECT_EQ(States(), (std::vector<bool>{true, true, false}));
  ClickToggle(0);
  EXPECT_FALSE(toggles[0]->isOn()) << "outside a group a click flips the toggle";
}

TEST_F(ToggleGroupTest, DisabledOrNonInteractableMembers) {
  // A click on a member that is not interactable must change nothing at all: B stays off, and A,
  // which was on, isn't switched off either.
  toggles[1]->SetInteractable(false);
  ClickToggle(1);
  EXPECT_EQ(States(), (std::vector<bool>{true, false, false}));
  // A member switched off leaves the group: turning another on does not touch it.
  toggles[1]->SetInteractable(true);
  // C is turned on silently while inactive, so for a moment both A and C are on. Activating C
  // makes it join again, and the group settles the conflict in favour of the newcomer by turning A
  // off.
  toggles[2]->sceneObject()->SetActive(false);
  toggles[2]->SetIsOnWithoutNotify(true);
  toggles[2]->sceneObject()->SetActive(true);
  EXPECT_EQ(States(), (std::vector<bool>{false, false, true})) << "re-enabled while on, it wins the group";
  // Leaving and joining again must neither lose C nor list it twice.
  EXPECT_EQ(group->toggles().size(), 3u);
}

TEST_F(ControlsTest, ToggleGroupFromATemplateStartsWithOneOn) {
  // Both toggles are off in the template and name their group by the object that carries it, which
  // is their own parent. Instantiate has to resolve that name to the ToggleGroup component.
  const char* json = R"({"name": "Tabs", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [300, 100]}}, {"type": "ToggleGroup"}],
    "children": [
      {"name": "A", "components": [{"type": "Image"}, {"type": "Toggle", "fields": {"isOn": false, "group": "Tabs"}}]},
      {"name": "B", "components": [{"type": "Image"}, {"type": "Toggle", "fields": {"isOn": false, "group": "Tabs"}}]}]})";
  auto templ = engine::TemplateObject::Parse(json);
  ASSERT_TRUE(templ);
  SceneObject* tabs = templ->Instantiate(canvas);
  auto* a = tabs->transform().Find("A")->sceneObject()->GetComponent<Toggle>();
  auto* b = tabs->transform().Find("B")->sceneObject()->GetComponent<Toggle>();
  ASSERT_NE(a->group(), nullptr);
  EXPECT_EQ(a->group(), b->group());
  // The states are read only after a step, so that the group has had a frame in which to pick a
  // member.
  Step();
  EXPECT_TRUE(a->isOn()) << "a group that may not be all off turns its first member on";
  EXPECT_FALSE(b->isOn());
}

// ---- input fields ----

class InputFieldTest : public ControlsTest {
 protected:
  // Builds a field with its label, and a separate image that gives tests a place to press outside
  // the field. Both listeners write to the journal, so the tests can check how value changes and
  // the end of an edit follow each other.
  void SetUp() override {
    ControlsTest::SetUp();
    SceneObject* object = MakeImage("Field", canvas, 100, 100, 200, 40);
    SceneObject* labelObject = MakeRect("Label", object, 0, 0, 200, 40);
    label = labelObject->AddComponent<engine::Text>();
    // The label covers the whole field. Taking it out of hit testing lets a press land on the
    // field's own image.
    label->SetRaycastTarget(false);
    field = object->AddComponent<InputField>();
    field->SetTextComponent(label);
    field->onValueChanged().Add([this](const std::string& t) { journal.push_back("value:" + t); });
    field->onEndEdit().Add([this](const std::string& t) { journal.push_back("end:" + t); });
    MakeImage("Elsewhere", canvas, 500, 500, 50, 50);
  }

  InputField* field = nullptr;
  engine::Text* label = nullptr;
};

// Of "12a-3" the letter is refused, and so is the minus, since it isn't at the start, which leaves
// 123. Of "45" only the 4 fits under the limit of four. Each accepted character makes its own
// report, and a refused one makes none.
TEST_F(InputFieldTest, TypedTextIsCheckedLimitedAndReported) {
  field->SetContentType(InputField::ContentType::IntegerNumber);
  field->SetCharacterLimit(4);
  EXPECT_FALSE(system().Type("1")) << "an unfocused field takes no text";

  system().Click(field->sceneObject());
  EXPECT_TRUE(field->isFocused());
  EXPECT_TRUE(system().Type("12a-3"));
  EXPECT_TRUE(system().Type("45"));
  EXPECT_EQ(field->text(), "1234");
  EXPECT_EQ(label->text(), "1234");
  system().Type("\b");
  EXPECT_EQ(journal, (std::vector<std::string>{"value:1", "value:12", "value:123", "value:1234", "value:123"}));
  journal.clear();

  system().Type("\n");  // Return ends a single-line edit
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(journal, (std::vector<std::string>{"end:123"}));
  EXPECT_EQ(system().currentSelectedGameObject(), field->sceneObject()) << "it stays selected";
}

// Focusing the field remembers its text, "abc" here, and Escape puts that back. The restore is
// reported as a value change before the end of the edit, so the listener of the end sees the
// restored text.
TEST_F(InputFieldTest, EscapeRestoresAndLeavingEndsTheEdit) {
  field->SetTextWithoutNotify("abc");
  system().Click(field->sceneObject());
  system().Type("de");
  system().Type("\x1b");
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(journal, (std::vector<std::string>{"value:abcd", "value:abcde", "value:abc", "end:abc"}));
  journal.clear();

  // Submit focuses the selected field again; a press elsewhere ends the edit with what was typed.
  EXPECT_TRUE(system().Submit());
  EXPECT_TRUE(field->isFocused());
  system().Type("!");
  // The press lands on the Elsewhere image, which covers 500..550 in both directions.
  system().PointerDown({520, 520});
  system().PointerUp({520, 520});
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(journal, (std::vector<std::string>{"value:abc!", "end:abc!"}));
}

// Here the keys come from the polled Input state during a step, not from characters passed to
// Type. Both ways have to edit the same text and end the edit alike.
TEST_F(InputFieldTest, KeysReadFromInputWhileFocused) {
  field->SetTextWithoutNotify("xyz");
  system().Click(field->sceneObject());
  PressKey(KeyCode::Backspace);
  EXPECT_EQ(field->text(), "xy");
  // The field stays selected after the edit ends, so the same Return could also count as a submit
  // and focus it again at once. The next PressKey is a new press and is meant to do just that.
  PressKey(KeyCode::Return);
  EXPECT_FALSE(field->isFocused()) << "Return ends the edit and is not taken as a submit that starts a new one";
  EXPECT_EQ(journal, (std::vector<std::string>{"value:xy", "end:xy"}));
  PressKey(KeyCode::Return);
  EXPECT_TRUE(field->isFocused()) << "a Return on the unfocused, selected field starts editing";
}

TEST_F(InputFieldTest, ContentTypesAndLimitsFilterSetText) {
  // A limit of 0 means no limit. The expected column is the stored text, and the shown column is
  // what the label displays, which differs only for Password and Pin, with one asterisk per
  // character.
  struct Case {
    InputField::ContentType type;
    int limit;
    const char* input;
    const char* expected;
    const char* shown;
  };
  using CT = InputField::ContentType;
  // Filtering looks at what has been accepted so far: a minus only counts at the start, a decimal
  // takes one dot, so "-1.2.3" keeps its digits as -1.23, and an address takes one @ and no two
  // dots in a row. Name drops leading spaces and merges double ones.
  const Case cases[] = {
      {CT::Standard, 0, "ab\ncd", "abcd", "abcd"},
      {CT::IntegerNumber, 0, "-12-3x", "-123", "-123"},
      {CT::DecimalNumber, 0, "-1.2.3", "-1.23", "-1.23"},
      {CT::Alphanumeric, 0, "a_b 9", "ab9", "ab9"},
      {CT::Name, 0, "  john  o'neil", "john o'neil", "john o'neil"},
      {CT::EmailAddress, 0, "a@b@c..d", "a@bc.d", "a@bc.d"},
      {CT::Password, 0, "s3cret", "s3cret", "******"},
      {CT::Pin, 0, "12ab34", "1234", "****"},
      {CT::Standard, 3, "h\xC3\xA9llo", "h\xC3\xA9l", "h\xC3\xA9l"},  // the limit counts characters, not bytes
  };
  for (const Case& c : cases) {
    field->SetTextWithoutNotify("");
    field->SetContentType(c.type);
    field->SetCharacterLimit(c.limit);
    // The type and the limit are already in place, so this call alone runs the whole input through
    // both.
    field->SetText(c.input);
    EXPECT_EQ(field->text(), c.expected) << c.input;
    EXPECT_EQ(field->displayText(), c.shown) << c.input;
    EXPECT_EQ(label->text(), c.shown) << c.input;
  }
  field->SetReadOnly(true);
  system().Click(field->sceneObject());
  EXPECT_FALSE(system().Type("x")) << "a read-only field takes no typing";
}

// ---- scroll areas ----

class ScrollRectTest : public ControlsTest {
 protected:
  // A 200 x 200 viewport at (100, 100) on a 200 x 600 list whose top starts at the viewport's top.
  void SetUp() override {
    ControlsTest::SetUp();
    SceneObject* view = MakeImage("Scroll", canvas, 100, 100, 200, 200);
    view->AddComponent<engine::Mask>();
    SceneObject* contentObject = SceneObject::Create("Content", view);
    content = contentObject->AddComponent<RectTransform>();
    // With anchors and pivot at the top-left corner, the anchored y is 0 when the list's top meets
    // the viewport's top and grows as the list moves up. Its end is reached at 600 - 200 = 400.
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({0, 1});
    content->SetPivot({0, 1});
    content->SetSizeDelta({200, 600});
    content->SetAnchoredPosition({0, 0});
    scroll = view->AddComponent<ScrollRect>();
    scroll->SetContent(content);
    // Vertical only, clamped and without inertia, so that a drag gives an exact position. The
    // elastic and inertia tests switch on what they need.
    scroll->SetHorizontal(false);
    scroll->SetMovementType(ScrollRect::MovementType::Clamped);
    scroll->SetInertia(false);
    // Only y is kept: 1 stands for the top of the list and 0 for its end.
    scroll->onValueChanged().Add([this](Vector2 p) { reported.push_back(p.y); });
  }

  float ContentY() const { return content->anchoredPosition().y; }

  RectTransform* content = nullptr;
  ScrollRect* scroll = nullptr;
  std::vector<float> reported;
};

TEST_F(ScrollRectTest, DraggingMovesTheContentWithThePointer) {
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
  // Diagonal drag; the drag starts at the threshold (10 pixels up), so the content moves 100.
  system().Drag({200, 150}, {260, 260}, 11);
  // The pointer rises 110 pixels, 10 per step, and the first step is used up by the threshold. 100
  // of the 400 pixels of travel give a normalized position of 1 - 100 / 400 = 0.75.
  EXPECT_NEAR(ContentY(), 100.0f, 1e-3f);
  EXPECT_FLOAT_EQ(content->anchoredPosition().x, 0.0f) << "horizontal scrolling is off";
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.75f, 1e-5f);
  ASSERT_FALSE(reported.empty());
  EXPECT_NEAR(reported.back(), 0.75f, 1e-5f);

  // 300 pixels of travel are left, and three drags of 180 pixels ask for far more even after their
  // thresholds, so the clamp has to stop the content.
  system().Drag({200, 110}, {200, 290}, 10);
  system().Drag({200, 110}, {200, 290}, 10);
  system().Drag({200, 110}, {200, 290}, 10);
  EXPECT_NEAR(ContentY(), 400.0f, 1e-3f) << "clamped at the list's end";
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-5f);

  // Setting the position from code moves the content to (1 - 0.5) * 400 = 200 and is reported like
  // a drag.
  scroll->SetVerticalNormalizedPosition(0.5f);
  EXPECT_NEAR(ContentY(), 200.0f, 1e-3f);
  EXPECT_NEAR(reported.back(), 0.5f, 1e-5f);
}

// The press lands on the button, which handles clicks but not drags, so the drag passes up to the
// ScrollRect and the click is dropped. 30 pixels in three steps, less the first for the threshold,
// move the list by 20.
TEST_F(ScrollRectTest, ARowButtonGivesTheDragToTheList) {
  SceneObject* row = MakeImage("Row", content->sceneObject(), 0, 500, 200, 100);  // the top row
  int clicks = 0;
  row->AddComponent<engine::Button>()->onClick().Add([&] { ++clicks; });
  system().Drag({200, 250}, {200, 280}, 3);
  EXPECT_EQ(clicks, 0);
  EXPECT_NEAR(ContentY(), 20.0f, 1e-3f);
  // The list has moved up by 20, so the row now covers y 220..320 on the screen and its middle is
  // still inside the viewport.
  system().Click(row);
  EXPECT_EQ(clicks, 1) << "a press without a drag still clicks the row";
}

TEST_F(ScrollRectTest, ElasticContentSpringsBack) {
  scroll->SetMovementType(ScrollRect::MovementType::Elastic);
  // Pulled 100 pixels past the top: it gives way less and less.
  system().Drag({200, 260}, {200, 150}, 11);
  // The list starts at its top, so pulling down makes y negative. 100 pixels of pull after the
  // threshold give only 30 to 60 pixels of movement. The bounds are loose on purpose: the test
  // holds the resistance, not its exact curve.
  const float pulled = ContentY();
  EXPECT_LT(pulled, -30.0f);
  EXPECT_GT(pulled, -60.0f);
  Step(1, 1.0 / 30);
  EXPECT_GT(ContentY(), pulled) << "released, it heads back";
  // About one second of frames is enough for the content to come to rest within half a pixel of
  // the top.
  Step(30, 1.0 / 30);
  EXPECT_NEAR(ContentY(), 0.0f, 0.5f);
}

// Drives the mouse through Input with a fixed frame time, because the speed of a flick depends on
// the time between moves: 25 pixels per 1/30 second is 750 pixels per second.
TEST_F(ScrollRectTest, InertiaCarriesAFlickOn) {
  scroll->SetInertia(true);
  Input::SetMousePosition({200, 120, 0});
  Input::SetMouseButton(0, true);
  Step(1, 1.0 / 30);
  for (int i = 1; i <= 5; ++i) {
    Input::SetMousePosition({200, 120 + 25.0f * static_cast<float>(i), 0});
    Step(1, 1.0 / 30);
  }
  Input::SetMouseButton(0, false);
  Step(1, 1.0 / 30);
  // Read after the frame that sees the release, so any movement beyond this point comes from
  // inertia and not from the pointer.
  const float released = ContentY();
  EXPECT_GT(scroll->velocity().y, 0.0f);
  Step(5, 1.0 / 30);
  EXPECT_GT(ContentY(), released + 5.0f);
  // 300 frames are ten seconds. The velocity must reach exactly 0 by then, not just grow small,
  // and the coasting content still obeys the clamp at 400.
  Step(300, 1.0 / 30);
  EXPECT_FLOAT_EQ(scroll->velocity().y, 0.0f) << "it slows down to a stop";
  EXPECT_LE(ContentY(), 400.0f + 1e-3f);
}

TEST_F(ScrollRectTest, TheWheelScrollsOverTheList) {
  system().Scroll({200, 200}, {0, -30});  // the wheel turned down shows what lies below
  EXPECT_NEAR(ContentY(), 30.0f, 1e-3f);
  // Scrolling back by 100 from 30 would put the content at -70, so the clamp has to hold it at 0.
  system().Scroll({200, 200}, {0, 100});
  EXPECT_NEAR(ContentY(), 0.0f, 1e-3f) << "clamped at the top";
  system().Scroll({600, 200}, {0, -30});
  EXPECT_NEAR(ContentY(), 0.0f, 1e-3f) << "the wheel away from the list does nothing to it";
}

}  // namespace
