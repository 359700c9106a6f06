// Pointer events: what a press hits (topmost first, through or not through groups, masks and
// inactive objects), the order of hover, press, click, drag and drop events, the frame-driven
// path from Input (mouse and touches), selection and keyboard navigation, event triggers.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/runtime/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/mask.h"
#include "engine/ui/text.h"
#include "ui_test_support.h"

namespace {

using engine::Button;
using engine::EventSystem;
using engine::Input;
using engine::PointerEventData;
using engine::SceneObject;
using engine::Vector2;
using uitest::CentreOf;
using uitest::EventRecorder;
using uitest::UiTest;

// Drives the event system over images laid out on canvases and checks which handlers run, on which
// object and in what order. Some tests call the system directly with presses, moves and drags;
// others set Input state and let Step() run a frame that turns it into events. Recorders and the
// drag and drop components below append short strings to one shared journal, which a test compares
// as a whole and clears between phases. Buttons report through plain int counters that belong to
// the test. Positions are screen points, and object rectangles are given as x, y, width, height
// within the parent.
class PointerEventsTest : public UiTest {
 protected:
  // A button with a click counter.
  SceneObject* MakeButton(const std::string& name, SceneObject* parent, float x, float y, float w, float h,
                          int* clicks) {
    SceneObject* object = MakeImage(name, parent, x, y, w, h);
    // The listener keeps the raw pointer, so the counter has to outlive every click that can still
    // reach the button.
    object->AddComponent<Button>()->onClick().Add([clicks] { ++*clicks; });
    return object;
  }
};

// Drags the object it sits on with the pointer and records the drag events; while dragging it
// lets pointers through, so what lies under it can take the drop.
class Draggable : public engine::Component,
                  public engine::IBeginDragHandler,
                  public engine::IDragHandler,
                  public engine::IEndDragHandler {
 public:
  // The journal is borrowed, not owned: it must outlive the component.
  explicit Draggable(std::vector<std::string>* journal) : m_journal(journal) {}
  void OnCreate() override { m_group = sceneObject()->AddComponent<engine::CanvasGroup>(); }
  void OnBeginDrag(PointerEventData& data) override {
    // The position here is where the drag was recognised, not where the press was. Dragging from
    // 150 to 550 in four moves makes the first move land on 250, hence "begin@250".
    m_journal->push_back("begin@" + std::to_string(static_cast<int>(data.position.x)));
    m_group->SetBlocksRaycasts(false);
  }
  void OnDrag(PointerEventData& data) override {
    m_journal->push_back("drag");
    engine::Vector3 now, before;
    auto* rt = sceneObject()->GetComponent<engine::RectTransform>();
    // Both the current point and the one before this move are turned into world points, and the
    // object shifts by their difference. It so keeps its offset to the pointer instead of jumping
    // onto it. If either conversion fails the object stays put, though "drag" is already in the
    // journal.
    if (rt->ScreenPointToWorldPoint(data.position, now) &&
        rt->ScreenPointToWorldPoint(data.position - data.delta, before)) {
      transform().SetPosition(transform().GetPosition() + now - before);
    }
  }
  void OnEndDrag(PointerEventData& data) override {
    // The event still carries the dragged object at this point, so the journal can show that it is
    // let go of only after the end event.
    m_journal->push_back("end:" +
                         (data.pointerDrag.Get() != nullptr ? data.pointerDrag->GetName() : std::string("none")));
    // Restored only now, after the drop has been delivered. Left off, the object could not be
    // pressed or dragged again.
    m_group->SetBlocksRaycasts(true);
  }

 private:
  std::vector<std::string>* m_journal;
  // Set in OnCreate, so it is there before the first drag event can arrive.
  engine::CanvasGroup* m_group = nullptr;
};

// Records a drop with its own tag and the name of what was dragged, such as "drop:B<-Item", so one
// string shows both who received the drop and what it was.
class DropTarget : public engine::Component, public engine::IDropHandler {
 public:
  DropTarget(std::vector<std::string>* journal, std::string tag) : m_journal(journal), m_tag(std::move(tag)) {}
  void OnDrop(PointerEventData& data) override {
    m_journal->push_back("drop:" + m_tag + "<-" +
                         (data.pointerDrag.Get() != nullptr ? data.pointerDrag->GetName() : ""));
  }

 private:
  std::vector<std::string>* m_journal;
  std::string m_tag;
};

TEST_F(PointerEventsTest, ClickGoesToTheTopmostHit) {
  SceneObject* low = MakeCanvas("Low", 0);
  SceneObject* high = MakeCanvas("High", 5);
  int a = 0, b = 0, c = 0, d = 0;
  // A spans 100 to 300 and B 150 to 350 on both axes. They share the square from 150 to 300, which
  // holds A's centre (200, 200), while A's corner near (110, 110) stays free.
  SceneObject* first = MakeButton("A", low, 100, 100, 200, 200, &a);
  SceneObject* second = MakeButton("B", low, 150, 150, 200, 200, &b);  // later sibling: drawn over A
  MakeButton("C", high, 500, 100, 100, 100, &c);
  // An earlier root canvas with a higher order draws over a later one.
  SceneObject* under = MakeButton("D", low, 500, 100, 100, 100, &d);

  // Click presses at the centre of the given object and returns what was really hit there, which
  // need not be that object.
  EXPECT_EQ(system().Click(first), second) << "A's centre lies under B";
  EXPECT_EQ(b, 1);
  EXPECT_EQ(a, 0);
  system().PointerDown({110, 110});
  system().PointerUp({110, 110});
  EXPECT_EQ(a, 1) << "A's corner that B leaves free";
  // C and D fill the same rectangle, so only the canvas order decides between them.
  EXPECT_EQ(system().Click(under)->GetName(), "C");
  EXPECT_EQ(c, 1);
  EXPECT_EQ(d, 0);

  // The full list also holds what is covered, topmost first. C and D start at x = 500 and are not
  // under this point.
  auto hits = system().RaycastAll({200, 200});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].sceneObject.Get(), second);
  EXPECT_EQ(hits[1].sceneObject.Get(), first);
  EXPECT_TRUE(system().RaycastAll({790, 590}).empty());
}

// Goes through the switches that decide whether a press reaches the button. Each one is set back
// before the next is tried, or is left so that it no longer matters, so a change in the counter
// has a single cause.
TEST_F(PointerEventsTest, WhatStopsAClickAndWhatLetsItThrough) {
  SceneObject* canvas = MakeCanvas("Canvas");
  int clicks = 0;
  SceneObject* button = MakeButton("Button", canvas, 100, 100, 100, 100, &clicks);
  // Made after the button, so it is the later sibling and is drawn over it.
  SceneObject* overlay = MakeImage("Overlay", canvas, 0, 0, 800, 600);
  auto* group = overlay->AddComponent<engine::CanvasGroup>();
  // Taken once, while everything is active, and used for all presses. They aim at a screen point,
  // not at an object, so they can be made even when the button is inactive.
  const Vector2 centre = CentreOf(button);
  auto click = [&] {
    system().PointerDown(centre);
    system().PointerUp(centre);
  };

  click();
  EXPECT_EQ(clicks, 0) << "a full-screen overlay takes the press";
  group->SetBlocksRaycasts(false);
  click();
  EXPECT_EQ(clicks, 1) << "an overlay whose group does not block lets it through";
  group->SetBlocksRaycasts(true);
  overlay->GetComponent<engine::Image>()->SetRaycastTarget(false);
  click();
  EXPECT_EQ(clicks, 2) << "an image that is no ray-cast target lets it through";
  overlay->GetComponent<engine::Image>()->SetRaycastTarget(true);
  // The overlay stays inactive from here on, so the checks that follow concern the button and its
  // canvas alone.
  overlay->SetActive(false);
  click();
  EXPECT_EQ(clicks, 3) << "an inactive overlay lets it through";

  button->GetComponent<Button>()->SetInteractable(false);
  click();
  EXPECT_EQ(clicks, 3) << "a button that is not interactable ignores the click";
  button->GetComponent<Button>()->SetInteractable(true);
  // The group sits on the canvas object, an ancestor of the button: its setting reaches down to
  // children that are themselves interactable.
  auto* buttonGroup = canvas->AddComponent<engine::CanvasGroup>();
  buttonGroup->SetInteractable(false);
  click();
  EXPECT_EQ(clicks, 3) << "so does one under a group that is not interactable";
  buttonGroup->SetInteractable(true);
  button->SetActive(false);
  EXPECT_EQ(system().Click(button), nullptr);
  click();
  EXPECT_EQ(clicks, 3) << "an inactive button gets nothing";
  button->SetActive(true);
  // Only the canvas component is switched off; its object and the button stay active.
  canvas->GetComponent<engine::Canvas>()->SetEnabled(false);
  click();
  EXPECT_EQ(clicks, 3) << "nor does one on a switched-off canvas";
}

// The viewport covers 100 to 300 across and 100 to 200 up. Hidden sits 150 above the viewport's
// origin, at 250 to 350, exactly where Below is. The point (200, 300) lies in both, so only the
// mask can make the press reach Below.
TEST_F(PointerEventsTest, MasksClipWhatTheirChildrenCanBeHitAt) {
  SceneObject* canvas = MakeCanvas("Canvas");
  SceneObject* viewport = MakeRect("Viewport", canvas, 100, 100, 200, 100);
  viewport->AddComponent<engine::Mask>();
  int inside = 0, outside = 0;
  // A row scrolled out of view above the viewport, drawn over another button.
  MakeButton("Below", canvas, 100, 250, 200, 100, &outside);
  // The viewport was made before Below. Moved last, its children are drawn over Below, so Hidden
  // would win the press if it were not clipped.
  viewport->transform().SetAsLastSibling();
  MakeButton("Visible", viewport, 0, 0, 200, 100, &inside);
  MakeButton("Hidden", viewport, 0, 150, 200, 100, &inside);
  system().PointerDown({200, 300});
  system().PointerUp({200, 300});
  EXPECT_EQ(outside, 1);
  EXPECT_EQ(inside, 0);
  // Inside both the viewport and Visible, to show that the mask does not block what it leaves in
  // view.
  system().PointerDown({200, 150});
  system().PointerUp({200, 150});
  EXPECT_EQ(inside, 1);
}

TEST_F(PointerEventsTest, HoverPressAndClickEventsInOrder) {
  SceneObject* canvas = MakeCanvas("Canvas");

  SceneObject* panel = MakeImage("Panel", canvas, 0, 0, 400, 400);
  panel->AddComponent<EventRecorder>(&journal, "panel");
  SceneObject* left = MakeImage("Left", panel, 0, 0, 100, 100);
  left->AddComponent<EventRecorder>(&journal, "left");
  SceneObject* right = MakeImage("Right", panel, 200, 0, 100, 100);
  right->AddComponent<EventRecorder>(&journal, "right");

  // Entering a nested object also enters its ancestors, the innermost first.
  system().PointerMove({50, 50});
  EXPECT_EQ(journal, (std::vector<std::string>{"left:enter", "panel:enter"}));
  journal.clear();
  // From one child to its sibling: the parent they share hears nothing.
  system().PointerMove({250, 50});
  EXPECT_EQ(journal, (std::vector<std::string>{"left:exit", "right:enter"}));
  journal.clear();
  // The pointer is already over Right, so no enter event comes first. The release is about two
  // pixels away but still on the same object, which is enough for a click.
  system().PointerDown({250, 50});
  system().PointerUp({252, 51});
  EXPECT_EQ(journal, (std::vector<std::string>{"right:down", "right:up", "right:click"}));
  EXPECT_EQ(right->GetComponent<EventRecorder>()->lastPointerId, EventSystem::kMouseLeftId);
  journal.clear();
  // Off the panel altogether.
  system().PointerMove({700, 500});
  EXPECT_EQ(journal, (std::vector<std::string>{"right:exit", "panel:exit"}));
  journal.clear();

  // Pressed on one child and released on the other: up to the pressed one, no click at all.
  system().PointerDown({50, 50});
  system().PointerUp({250, 50});
  // The pointer was off the panel, so the press brings the enter events with it, after the down.
  // On release the up goes out before the hover moves, and the panel is neither left nor entered
  // again.
  EXPECT_EQ(journal, (std::vector<std::string>{"left:down", "left:enter", "panel:enter", "left:up", "left:exit",
                                               "right:enter"}));
}

TEST_F(PointerEventsTest, QuickSecondClickCountsTwo) {
  SceneObject* canvas = MakeCanvas("Canvas");

  SceneObject* target = MakeImage("Target", canvas, 0, 0, 100, 100);
  auto* recorder = target->AddComponent<EventRecorder>(&journal, "t");
  system().Click(target);
  EXPECT_EQ(recorder->lastClickCount, 1);
  // Click counts depend on the time that frames add: one frame of 0.1 seconds keeps the clicks
  // together, one of 0.5 seconds separates them.
  Step(1, 0.1);
  system().Click(target);
  EXPECT_EQ(recorder->lastClickCount, 2);
  Step(1, 0.5);
  system().Click(target);
  EXPECT_EQ(recorder->lastClickCount, 1) << "after a pause the count starts again";
}

TEST_F(PointerEventsTest, DragAndDropOrderAndTarget) {
  SceneObject* canvas = MakeCanvas("Canvas");

  SceneObject* slotA = MakeImage("SlotA", canvas, 100, 100, 100, 100);
  slotA->AddComponent<DropTarget>(&journal, "A");
  SceneObject* slotB = MakeImage("SlotB", canvas, 500, 100, 100, 100);
  slotB->AddComponent<DropTarget>(&journal, "B");
  // The item is drawn over both slots and starts over A.
  SceneObject* item = MakeImage("Item", canvas, 125, 125, 50, 50);
  item->AddComponent<Draggable>(&journal);
  int clicks = 0;
  // The button shares the object with the drag handler, so the same press could end as a click or
  // as a drag.
  item->AddComponent<Button>()->onClick().Add([&] { ++clicks; });

  // Four moves of 100 pixels each. The first already passes the threshold, so it brings both the
  // begin and a drag event, which gives four drags in all.
  system().Drag({150, 150}, {550, 150}, 4);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"begin@250", "drag", "drag", "drag", "drag", "drop:B<-Item", "end:Item"}))
      << "drag begins once past the threshold, the drop reaches what lies under the pointer, then the drag ends";
  EXPECT_EQ(clicks, 0) << "a drag is no click";
  // The item's centre started at (150, 150), so the full 400 pixels were applied, including the
  // move that began the drag.
  EXPECT_EQ(CentreOf(item), Vector2(550, 150));
  EXPECT_TRUE(item->GetComponent<engine::CanvasGroup>()->blocksRaycasts());
  journal.clear();

  // Moves under the drag threshold are still a click, and no drag.
  system().Drag({550, 150}, {555, 152}, 2);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(clicks, 1);

  // Dropped over nothing that takes drops: the drag still ends.
  system().Drag({550, 150}, {400, 500}, 3);
  EXPECT_EQ(journal.back(), "end:Item");
  // Searching backwards from position 0 can match only at the start of the string, so this counts
  // the entries that begin with "drop".
  EXPECT_EQ(std::count_if(journal.begin(), journal.end(), [](const std::string& s) { return s.rfind("drop", 0) == 0; }),
            0);
}

TEST_F(PointerEventsTest, FramesTurnMouseInputIntoEvents) {
  SceneObject* canvas = MakeCanvas("Canvas");

  SceneObject* target = MakeImage("Target", canvas, 100, 100, 100, 100);
  target->AddComponent<EventRecorder>(&journal, "t");
  int clicks = 0;
  target->AddComponent<Button>()->onClick().Add([&] { ++clicks; });

  Step();
  EXPECT_TRUE(journal.empty()) << "a mouse nobody touched is no pointer";
  // Setting a position is what makes the mouse a pointer; the next frame then finds the target
  // under it.
  Input::SetMousePosition({150, 150, 0});
  Step();
  EXPECT_EQ(journal, (std::vector<std::string>{"t:enter"}));
  EXPECT_TRUE(system().IsPointerOverGameObject());
  Input::SetMouseButton(0, true);
  Step();
  Step();  // held: no second press
  Input::SetMouseButton(0, false);
  Step();
  // The press also selects the target, because it carries a Button, so the recorder hears a select
  // between down and up.
  EXPECT_EQ(journal, (std::vector<std::string>{"t:enter", "t:down", "t:select", "t:up", "t:click"}));
  EXPECT_EQ(clicks, 1);

  // A press and release between two frames still clicks.
  Input::SetMouseButton(0, true);
  Input::SetMouseButton(0, false);
  Step();
  EXPECT_EQ(clicks, 2);
  // The right button clicks the target too, but a button listens to the left one only.
  Input::SetMouseButton(1, true);
  Step();
  Input::SetMouseButton(1, false);
  Step();
  EXPECT_EQ(journal.back(), "t:click");
  EXPECT_EQ(clicks, 2);
}

TEST_F(PointerEventsTest, FramesTurnTouchesIntoEvents) {
  SceneObject* canvas = MakeCanvas("Canvas");

  SceneObject* left = MakeImage("Left", canvas, 0, 0, 100, 100);
  auto* leftRecorder = left->AddComponent<EventRecorder>(&journal, "left");
  SceneObject* right = MakeImage("Right", canvas, 300, 0, 100, 100);
  right->AddComponent<EventRecorder>(&journal, "right");
  using engine::Touch;
  using engine::TouchPhase;

  // The finger id, 3 here, becomes the pointer id, which is how its events and data are told apart
  // from those of other pointers.
  Input::SetTouches({Touch{3, {50, 50, 0}, TouchPhase::Began}});
  Step();
  Step();  // still reported as began: the finger is held, not pressed again
  Input::SetTouches({Touch{3, {50, 50, 0}, TouchPhase::Ended}});
  Step();
  Step();  // an ended finger seen again is gone already
  // Unlike the mouse, a finger stops existing when it is lifted, so the click is followed by an
  // exit and its pointer data is dropped.
  EXPECT_EQ(journal, (std::vector<std::string>{"left:enter", "left:down", "left:up", "left:click", "left:exit"}));
  EXPECT_EQ(leftRecorder->lastPointerId, 3);
  EXPECT_EQ(system().GetPointerEventData(3), nullptr);
  journal.clear();

  // Two fingers at once, each its own pointer.
  Input::SetTouches({Touch{0, {50, 50, 0}, TouchPhase::Began}, Touch{1, {350, 50, 0}, TouchPhase::Began}});
  Step();
  Input::SetTouches({Touch{0, {50, 50, 0}, TouchPhase::Ended}, Touch{1, {350, 50, 0}, TouchPhase::Ended}});
  Step();
  // Each finger's click is counted by itself, so the test does not depend on how the events of the
  // two are interleaved.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "left:click"), 1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "right:click"), 1);
}

TEST_F(PointerEventsTest, PressingSelectsAndKeysNavigate) {
  SceneObject* canvas = MakeCanvas("Canvas");

  int clicks = 0;
  SceneObject* button = MakeButton("Button", canvas, 0, 0, 100, 100, &clicks);
  button->AddComponent<EventRecorder>(&journal, "b");
  // A plain image with no Button: it can be hit but not selected.
  MakeImage("Background", canvas, 300, 300, 100, 100);

  system().Click(button);
  EXPECT_EQ(system().currentSelectedGameObject(), button);
  EXPECT_EQ(clicks, 1);
  // Return submits to the selected button.
  engine::Input::SetKey(engine::KeyCode::Return, true);
  // One frame with the key down and one with it up give a single submit, taking the counter from 1
  // to 2.
  Step();
  engine::Input::SetKey(engine::KeyCode::Return, false);
  Step();
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(system().Submit());
  EXPECT_EQ(clicks, 3);
  // A press on something that cannot be selected clears the selection.
  system().PointerDown({350, 350});
  system().PointerUp({350, 350});
  EXPECT_EQ(system().currentSelectedGameObject(), nullptr);
  EXPECT_NE(std::find(journal.begin(), journal.end(), "b:deselect"), journal.end());
  // With nothing selected there is no receiver, so Submit reports false.
  EXPECT_FALSE(system().Submit());
}

TEST_F(PointerEventsTest, EventTriggerCallsTheEntriesOfEachType) {
  SceneObject* canvas = MakeCanvas("Canvas");
  SceneObject* target = MakeImage("Target", canvas, 0, 0, 100, 100);
  auto* trigger = target->AddComponent<engine::EventTrigger>();

  using engine::EventTriggerType;
  // Builds a listener that notes its name and, for pointer events, the x position. Submit carries
  // no pointer data, so the cast gives null and the note has no "@" part.
  auto note = [&](const char* name) {
    return [this, name](engine::BaseEventData& data) {
      auto* pointer = dynamic_cast<PointerEventData*>(&data);
      journal.push_back(std::string(name) +
                        (pointer != nullptr ? "@" + std::to_string(static_cast<int>(pointer->position.x)) : ""));
    };
  };
  trigger->AddListener(EventTriggerType::PointerDown, note("down"));
  trigger->AddListener(EventTriggerType::PointerClick, note("click"));
  trigger->AddListener(EventTriggerType::PointerClick, note("click2"));
  trigger->AddListener(EventTriggerType::PointerEnter, note("enter"));
  trigger->AddListener(EventTriggerType::Submit, note("submit"));
  trigger->AddListener(EventTriggerType::BeginDrag, note("begin"));
  // Six listeners were added for five event types.
  EXPECT_EQ(trigger->triggers().size(), 5u) << "two clicks share one entry";

  system().PointerDown({40, 50});
  system().PointerUp({40, 50});
  // Both click listeners run, in the order they were added. Nothing is noted for the release
  // itself, as no listener was added for it.
  EXPECT_EQ(journal, (std::vector<std::string>{"down@40", "enter@40", "click@40", "click2@40"}));
  journal.clear();
  // The trigger handles drags itself.
  system().Drag({40, 50}, {90, 50}, 1);
  EXPECT_EQ(journal, (std::vector<std::string>{"down@40", "begin@90"}));
  journal.clear();
  // Selected directly, since the target has no Button that would make a press select it.
  system().SetSelectedGameObject(target);
  system().Submit();
  EXPECT_EQ(journal, (std::vector<std::string>{"submit"}));
}

// Handlers may tear down what is being processed.
class DestroyOnDown : public engine::Component, public engine::IPointerDownHandler {
 public:
  void OnPointerDown(PointerEventData&) override { engine::Object::DestroyImmediate(sceneObject()); }
};

// Destroys the event system that is delivering the click, from inside that delivery.
class DestroySystemOnClick : public engine::Component, public engine::IPointerClickHandler {
 public:
  void OnPointerClick(PointerEventData& data) override {
    engine::Object::DestroyImmediate(data.eventSystem()->sceneObject());
  }
};

TEST_F(PointerEventsTest, HandlersMayDestroyWhatIsBeingProcessed) {
  SceneObject* canvas = MakeCanvas("Canvas");
  SceneObject* doomed = MakeImage("Doomed", canvas, 0, 0, 100, 100);
  doomed->AddComponent<DestroyOnDown>();
  // The Ref turns null once its object is destroyed, where a raw pointer would be left dangling.
  engine::Ref<SceneObject> ref(doomed);
  system().PointerDown({50, 50});
  EXPECT_EQ(ref.Get(), nullptr);
  // The pressed object is gone by now, so the release has to cope with a press target that no
  // longer exists.
  system().PointerUp({50, 50});

  SceneObject* other = MakeImage("Other", canvas, 200, 0, 100, 100);
  other->AddComponent<DestroySystemOnClick>();
  // Added after the destroying component, so its handler runs when the event system is already
  // gone.
  other->AddComponent<EventRecorder>(&journal, "other");
  system().Click(other);
  EXPECT_EQ(EventSystem::Current(), nullptr);
  EXPECT_EQ(journal.back(), "other:click") << "the other handler still gets the event, on data still alive";
  // A frame without any event system must still run through. The fixture's system no longer exists
  // here, so this part comes last.
  Step();
}

TEST_F(PointerEventsTest, ExecuteHierarchyFindsTheNearestHandler) {
  SceneObject* canvas = MakeCanvas("Canvas");

  SceneObject* outer = MakeImage("Outer", canvas, 0, 0, 100, 100);
  outer->AddComponent<EventRecorder>(&journal, "outer");
  SceneObject* inner = MakeImage("Inner", outer, 0, 0, 50, 50);
  auto* innerRecorder = inner->AddComponent<EventRecorder>(&journal, "inner");
  SceneObject* leaf = MakeImage("Leaf", inner, 0, 0, 10, 10);
  PointerEventData data(&system());
  // The search starts at the leaf, which has no handler, and climbs to the first ancestor that has
  // one. It returns that object and stops there, so Outer is not called.
  EXPECT_EQ(engine::ExecuteEvents::ExecuteHierarchy(leaf, data, &engine::IPointerClickHandler::OnPointerClick,
                                                    "OnPointerClick"),
            inner);
  // A disabled component does not count as a handler, so the same search now passes Inner and ends
  // at Outer.
  innerRecorder->SetEnabled(false);
  EXPECT_EQ(engine::ExecuteEvents::ExecuteHierarchy(leaf, data, &engine::IPointerClickHandler::OnPointerClick,
                                                    "OnPointerClick"),
            outer);
  EXPECT_EQ(journal, (std::vector<std::string>{"inner:click", "outer:click"}));
}

}  // namespace
