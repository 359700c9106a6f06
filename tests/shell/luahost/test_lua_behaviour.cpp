// UI events reaching Lua: clicks, pointer presses, drags inside a list, drops and swipes.

#include <gtest/gtest.h>

#include "engine/runtime/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "luahost/lua_behaviour.h"
#include "shell/luahost/lua_fixture.h"

using namespace ZvFramework;

namespace {

// Drives UI events into Lua functions and checks which ran, in what order and for which object.
// SetUp builds a canvas, an event system and a panel carrying a LuaBehaviour; tests add controls
// to the panel and register Lua functions on them through that behaviour or on listener
// components. Events then come either from the event system, which covers finding the target, or
// from direct calls to a component's handlers with a hand-made event. Lua records the calls in
// globals such as `clicks`, which the test reads back.
class LuaBehaviourTest : public zvtest::LuaShellTest {
 protected:
  void SetUp() override {
    LuaShellTest::SetUp();
    // The width matters to the swipe tests: five percent of 1080 is their threshold of 54.
    engine::Screen::SetResolution(1080, 720);
    canvas = engine::SceneObject::Create("Canvas");
    engine::RectTransform::Ensure(canvas);
    canvas->AddComponent<engine::Canvas>();
    events = engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    // Record(tag) returns a listener that appends "tag:object name", so one string shows order and
    // receiver. It looks up the global `clicks` at each call, so tests can start over by assigning
    // a new table.
    ASSERT_TRUE(Run(
        "clicks = {} ; function Record(tag) return function(go) table.insert(clicks, tag .. ':' .. go.name) end end"));
    panel = engine::SceneObject::Create("Panel", canvas);
    behaviour = panel->AddComponent<LuaBehaviour>();
  }

  // Makes a 100 by 100 control shifted by x; siblings at -300 and 300 do not overlap, so each can
  // be hit on its own.
  engine::SceneObject* Control(const std::string& name, engine::SceneObject* parent, float x) {
    engine::SceneObject* go = engine::SceneObject::Create(name, parent);
    auto* rect = engine::RectTransform::Ensure(go);
    rect->SetSizeDelta({100, 100});
    rect->SetAnchoredPosition({x, 0});
    go->AddComponent<engine::Image>();
    return go;
  }
  // Lua expressions have no handle of their own, so the value goes through the global `__fn`. The
  // next call overwrites that global, but a handle fetched earlier keeps its own function.
  lua::Function Fn(const std::string& expression) {
    Run("__fn = " + expression);
    return lua->Vm()->GetFunction("__fn");
  }
  std::string Clicks() {
    Run("joined = table.concat(clicks, ',')");
    return Global<std::string>("joined").value_or("");
  }

  // Plain pointers into the scene; the fixture does not delete the objects.
  engine::SceneObject* canvas = nullptr;
  engine::SceneObject* panel = nullptr;
  engine::EventSystem* events = nullptr;
  LuaBehaviour* behaviour = nullptr;
};

TEST_F(LuaBehaviourTest, AddClickTwiceFiresBothAndKeepsTheSecondHandle) {
  engine::SceneObject* play = Control("Play", panel, 0);
  behaviour->AddClick(play, Fn("Record('first')"));
  behaviour->AddClick(play, Fn("Record('second')"));
  // The second AddClick replaces the table entry, yet both listeners stay on the button, as the
  // click shows.
  EXPECT_EQ(behaviour->ButtonCount(), 1u);
  EXPECT_EQ(events->Click(play), play);
  EXPECT_EQ(Clicks(), "first:Play,second:Play");

  // Clearing releases the stored handle: only the first listener, whose handle was replaced
  // in the table but not released, still calls Lua.
  behaviour->ClearClick();
  Run("clicks = {}");
  events->Click(play);
  EXPECT_EQ(Clicks(), "first:Play");
}

TEST_F(LuaBehaviourTest, ButtonsOfTheSameNameShareOneEntry) {
  // Two separate objects with one name: the behaviour's table goes by name, so b's entry takes the
  // place of a's.
  engine::SceneObject* a = Control("Same", panel, -300);
  engine::SceneObject* b = Control("Same", panel, 300);
  behaviour->AddClick(a, Fn("Record('a')"));
  behaviour->AddClick(b, Fn("Record('b')"));
  EXPECT_EQ(behaviour->ButtonCount(), 1u);
  // Removing a drops the shared entry and silences a. The listener on b keeps firing although the
  // count is now zero.
  behaviour->RemoveClick(a);
  EXPECT_EQ(behaviour->ButtonCount(), 0u);
  events->Click(a);
  events->Click(b);
  EXPECT_EQ(Clicks(), "b:Same");
}

TEST_F(LuaBehaviourTest, ASecondPointerDownFunctionIsIgnored) {
  engine::SceneObject* knob = Control("Knob", panel, 0);
  behaviour->AddPointerDown(knob, Fn("Record('down1')"));
  behaviour->AddPointerDown(knob, Fn("Record('down2')"));
  behaviour->AddPointerUp(knob, Fn("Record('up')"));
  // A click is a press followed by a release, so it runs both pointer handlers. Of the two down
  // functions, the first one registered stays.
  events->Click(knob);
  EXPECT_EQ(Clicks(), "down1:Knob,up:Knob");
}

TEST_F(LuaBehaviourTest, LifecycleFunctionsOfTheModuleAreCalledByName) {
  ASSERT_TRUE(
      Run("Shop = { Awake = function(go) awake = go.name end, Start = function() started = true end, "
          "OnDestroy = function() destroyed = true end }"));
  // The module name comes with the template's fields, before creation.
  auto parsed = engine::TemplateObject::Parse(
      R"({"name": "ShopPanel", "components": [{"type": "LuaBehaviour", "fields": {"luaScriptName": "Shop"}}]})",
      nullptr);
  ASSERT_TRUE(parsed);
  // Awake runs inside Instantiate, so its result can be read without a frame; Start waits for the
  // first frame.
  engine::SceneObject* made = parsed->Instantiate(canvas);
  EXPECT_EQ(Global<std::string>("awake"), "ShopPanel");
  StepFrames(1);
  EXPECT_EQ(Global<bool>("started"), true);
  zvtest::LogCapture log;
  // OnDestroy and the log line come during this call, so the capture has to be in place before it.
  engine::Object::DestroyImmediate(made);
  EXPECT_EQ(Global<bool>("destroyed"), true);
  EXPECT_TRUE(log.Contains("~ShopPanel was destroy!"));
}

TEST_F(LuaBehaviourTest, AMostlyHorizontalFirstMoveInsideAGridScrollsTheList) {
  // Viewport > Grid > Row > Item: the item's grandparent is "Grid".
  engine::SceneObject* list = Control("List", panel, 0);
  // The list is 800 wide and the grid in it 1600, which leaves room to scroll sideways.
  engine::RectTransform::Ensure(list)->SetSizeDelta({800, 300});
  auto* scroll = list->AddComponent<engine::ScrollRect>();
  engine::SceneObject* grid = engine::SceneObject::Create("Grid", list);
  engine::RectTransform::Ensure(grid)->SetSizeDelta({1600, 300});
  engine::SceneObject* row = engine::SceneObject::Create("Row", grid);
  engine::RectTransform::Ensure(row);
  engine::SceneObject* item = Control("Item", row, 0);
  ASSERT_TRUE(Run("moves = 0; TeamPanel = { ScrollDragCall = function() told = (told or 0) + 1 end }"));
  behaviour->AddBeginDrag(item, Fn("function(go, e) began = go.name end"), true, scroll);
  behaviour->AddDrag(item, Fn("function(go, e) moves = moves + 1 end"));
  auto* drag = item->GetComponent<DragBehaviour>();
  ASSERT_NE(drag, nullptr);

  // The handlers are called directly, so each move's delta is exactly the one set here.
  engine::PointerEventData event(events);
  drag->OnBeginDrag(event);
  EXPECT_TRUE(drag->mask);
  // |12| > |3|, so the first move counts as horizontal and checkMask becomes 1, the list's. The
  // second OnDrag keeps that decision.
  event.delta = {12, 3};
  drag->OnDrag(event);
  EXPECT_EQ(drag->checkMask, 1);
  drag->OnDrag(event);
  EXPECT_EQ(Global<int>("moves"), 0);  // the list owns this drag

  // A diagonal first move (|dx| == |dy|) goes to the item, and the panel is told once.
  drag->OnBeginDrag(event);
  event.delta = {5, -5};
  drag->OnDrag(event);
  drag->OnDrag(event);
  EXPECT_EQ(drag->checkMask, 2);
  EXPECT_EQ(Global<int>("moves"), 2);
  // `told` counts over both drags: neither the list's drag nor the item's second move added a
  // call.
  EXPECT_EQ(Global<int>("told"), 1);
  EXPECT_EQ(Global<std::string>("began"), "Item");
}

TEST_F(LuaBehaviourTest, OutsideAGridADragIsAPlainDrag) {
  // The item's grandparent here is the canvas, not "Grid", so the mask stays off even though
  // AddBeginDrag is passed true.
  engine::SceneObject* item = Control("Item", panel, 0);
  ASSERT_TRUE(Run("moves = 0"));
  behaviour->AddBeginDrag(item, Fn("function() end"), true, nullptr);
  behaviour->AddDrag(item, Fn("function() moves = moves + 1 end"));
  auto* drag = item->GetComponent<DragBehaviour>();
  engine::PointerEventData event(events);
  drag->OnBeginDrag(event);
  EXPECT_FALSE(drag->mask);
  // A purely horizontal move, which inside a grid would go to the list, reaches the Lua function
  // here.
  event.delta = {30, 0};
  drag->OnDrag(event);
  EXPECT_EQ(Global<int>("moves"), 1);
}

TEST_F(LuaBehaviourTest, DropsReachTheTargetUnderThePointer) {
  engine::SceneObject* piece = Control("Piece", panel, -300);
  engine::SceneObject* slot = Control("Slot", panel, 300);
  behaviour->AddBeginDrag(piece, Fn("function(go) end"));
  behaviour->AddDrag(piece, Fn("function(go) end"));
  behaviour->AddEndDrag(piece, Fn("function(go) ended = go.name end"));
  behaviour->AddDrop(slot, Fn("function(go, e) dropped = go.name end"));
  // Both ends come from the laid-out rectangles, so the drag follows the controls if their
  // positions change.
  const auto from = engine::RectTransform::Ensure(piece)->screenRect().center();
  const auto to = engine::RectTransform::Ensure(slot)->screenRect().center();
  // Goes through the event system, which has to find the slot under the end point. The drop
  // function gets the slot, the end function the dragged piece.
  events->Drag(from, to, 10);
  EXPECT_EQ(Global<std::string>("dropped"), "Slot");
  EXPECT_EQ(Global<std::string>("ended"), "Piece");
}

TEST_F(LuaBehaviourTest, ASwipeFiresOncePastFivePercentOfTheScreenWidth) {
  engine::SceneObject* area = Control("Swipe", panel, 0);
  auto* swipe = area->AddComponent<MyDrag>();
  EXPECT_FLOAT_EQ(swipe->fingerActionSensitivity, 54.0f);  // 1080 pixels wide
  ASSERT_TRUE(Run("swipes = {}"));
  swipe->setFunc(Fn("function(right) table.insert(swipes, tostring(right)) end"));
  StepFrames(1);
  engine::PointerEventData event(events);
  event.position = {500, 300};
  swipe->OnPointerDown(event);
  // 553 - 500 = 53, one short of the threshold of 54, so this move must not fire.
  event.position = {553, 300};
  swipe->OnDrag(event);
  event.position = {400, 300};
  swipe->OnDrag(event);  // past the threshold to the left: fires
  event.position = {700, 300};
  swipe->OnDrag(event);  // at most once per press
  swipe->OnPointerUp(event);
  Run("joined = table.concat(swipes, ',')");
  // A single "false" means one call, to the left. The later move to 700 is 200 to the right of the
  // press and would have added "true".
  EXPECT_EQ(Global<std::string>("joined"), "false");
}

TEST_F(LuaBehaviourTest, ListenerCallbacksAreSetReadAndClearedFromLua) {
  engine::SceneObject* knob = Control("Knob", panel, 0);
  lua->Vm()->SetGlobal("knob", knob);
  // Control adds no listener, so the first Get attaches one, and LuaBehaviour.Get must return that
  // same component. Each slot gets a function tagged with its own name, which would expose crossed
  // slots.
  ASSERT_TRUE(Run(R"(
    local l = EventTriggerListener.Get(knob)
    same = l == LuaBehaviour.Get(knob)
    for _, slot in ipairs({"onClick", "onDown", "onEnter", "onExit", "onUp", "onSelect", "onUpdateSelect"}) do
      l[slot] = Record(slot)
    end
    keep = l.onClick
    readBack = l.onClick == keep and l.onDown ~= nil
  )"));
  EXPECT_EQ(Global<bool>("same"), true);
  EXPECT_EQ(Global<bool>("readBack"), true);
  auto* listener = knob->GetComponent<EventTriggerListener>();
  ASSERT_NE(listener, nullptr);
  engine::PointerEventData pointer(events);
  engine::BaseEventData base(events);
  // Called in the order the slots were filled in, so the expected string below lists them the same
  // way.
  listener->OnPointerClick(pointer);
  listener->OnPointerDown(pointer);
  listener->OnPointerEnter(pointer);
  listener->OnPointerExit(pointer);
  listener->OnPointerUp(pointer);
  listener->OnSelect(base);
  listener->OnUpdateSelected(base);
  EXPECT_EQ(Clicks(), "onClick:Knob,onDown:Knob,onEnter:Knob,onExit:Knob,onUp:Knob,onSelect:Knob,onUpdateSelect:Knob");

  // Assigning nil empties one slot only: the click afterwards runs nothing and raises no error,
  // while onUp still answers.
  ASSERT_TRUE(
      Run("clicks = {}; local l = EventTriggerListener.Get(knob); l.onClick = nil; cleared = l.onClick == nil"));
  EXPECT_EQ(Global<bool>("cleared"), true);
  listener->OnPointerClick(pointer);
  listener->OnPointerUp(pointer);
  EXPECT_EQ(Clicks(), "onUp:Knob");
}

TEST_F(LuaBehaviourTest, PanelEventsReachTheModuleFromLua) {
  // The panel already exists, so the name is set directly. The table Shop is created only later in
  // the script, so the module is looked up when an event is passed on.
  behaviour->luaScriptName = "Shop";
  lua->Vm()->SetGlobal("panelBehaviour", behaviour);
  lua->Vm()->SetGlobal("knob", Control("Knob", panel, 0));
  // OnClick passes no object, which the module records as "none". OnClickEvent calls the same
  // Shop.OnClick, this time with the knob.
  ASSERT_TRUE(Run(R"(
    Shop = { calls = {} }
    function Shop.OnClick(go) table.insert(Shop.calls, go and go.name or "none") end
    function Shop.OnTweenAnimCall(msg) table.insert(Shop.calls, msg) end
    panelBehaviour:OnClick()
    panelBehaviour:OnClickEvent(knob)
    panelBehaviour:OnTweenAnimCall("fade")
    joined = table.concat(Shop.calls, ",")
  )"));
  EXPECT_EQ(Global<std::string>("joined"), "none,Knob,fade");
}

TEST_F(LuaBehaviourTest, MyDragStateIsReadAndWrittenFromLua) {
  engine::SceneObject* area = Control("Swipe", panel, 0);
  auto* swipe = area->AddComponent<MyDrag>();
  lua->Vm()->SetGlobal("swipe", swipe);
  // Joining the three constants checks their values, 0, 1 and 2, in one string. The function is
  // assigned through the `func` property here, where the swipe test above uses setFunc.
  ASSERT_TRUE(Run(R"(
    states = MyDrag.state_null .. MyDrag.state_touch .. MyDrag.state_add
    swipe.fingerActionSensitivity = 10
    swipe.func = function(right) swiped = right end
    hasFunc = swipe.func ~= nil
  )"));
  EXPECT_EQ(Global<std::string>("states"), "012");
  EXPECT_EQ(Global<bool>("hasFunc"), true);
  StepFrames(1);
  engine::PointerEventData event(events);
  event.position = {100, 100};
  swipe->OnPointerDown(event);
  event.position = {112, 100};
  swipe->OnDrag(event);  // 12 > 10, the sensitivity set from Lua
  // Read while the pointer is still down, so the state is the one after firing and not after
  // release. The segment is the distance from the press: 112 - 100 = 12.
  ASSERT_TRUE(
      Run("state = swipe.fingerTouchState; seg = swipe.fingerSegmentX; begin = swipe.fingerBeginX .. ',' .. "
          "swipe.fingerBeginY; cur = swipe.fingerCurrentX"));
  // True stands for a move to the right. Under the default threshold of 54 these 12 pixels would
  // not have fired, so the value set from Lua is in force.
  EXPECT_EQ(Global<bool>("swiped"), true);
  EXPECT_EQ(Global<int>("state"), MyDrag::state_add);
  EXPECT_EQ(Global<int>("seg"), 12);
  EXPECT_EQ(Global<std::string>("begin"), "100,100");
  EXPECT_EQ(Global<int>("cur"), 112);
}

}  // namespace
