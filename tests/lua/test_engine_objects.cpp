// Engine objects in Lua: borrowed userdata, one per object, of the most derived registered
// class, and checked for liveness on every access.

#include <string>

#include "engine/core/object.h"
#include "engine/runtime/player.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "lua/class_builder.h"
#include "lua_test_support.h"

namespace {

// Pushes component pointers into Lua as globals, runs chunks against them, and reads the C++
// objects back to see what the chunks did. The fixture registers SceneObject, Panel and FancyPanel
// but leaves PlainPanel out, and gives each test one object named Root that carries one Panel. Lua
// and C++ work on the same click counter, so a change made on one side can be checked on the
// other. Once a test destroys the object, the raw fixture pointers must not be followed any more,
// while the Lua globals may still be used and answer as null.
class Panel : public engine::Component {
 public:
  std::string Title() const { return "panel " + GetName(); }
  void Click() { ++clicks; }
  // Written from C++ by Click and from Lua through the registered field, so both paths have to
  // land on this one int.
  int clicks = 0;
};

class FancyPanel : public Panel {
 public:
  std::string Sparkle() const { return "sparkle"; }
};

// Registered nowhere: pushes as its nearest registered base.
class PlainPanel : public Panel {};

class EngineObjectTest : public luatest::VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    lua::Class<engine::SceneObject>(vm, "ZvTest.SceneObject", "SceneObject")
        .Property("name", [](engine::SceneObject& self) { return self.GetName(); })
        .StaticMethod("Find", [](const std::string& name) { return engine::SceneObject::Find(name); })
        .StaticMethod("Destroy", [](engine::Object* target) { engine::Object::Destroy(target); });
    // ClicksOf and Require read the same counter but differ in parameter type. The pointer lets
    // nil or a destroyed object in as null and yields -1, while the reference turns a destroyed
    // object into a bad argument error.
    lua::Class<Panel>(vm, "ZvTest.Panel", "Panel")
        .Method("Title", &Panel::Title)
        .Method("Click", &Panel::Click)
        .Method("Owner", [](Panel& self) { return self.sceneObject(); })
        .Field("clicks", &Panel::clicks)
        .StaticMethod("ClicksOf", [](Panel* given) { return given != nullptr ? given->clicks : -1; })
        .StaticMethod("Require", [](Panel& given) { return given.clicks; });
    lua::Class<FancyPanel>(vm, "ZvTest.FancyPanel", "FancyPanel").Base<Panel>().Method("Sparkle", &FancyPanel::Sparkle);

    object = engine::SceneObject::Create("Root");
    panel = object->AddComponent<Panel>();
  }

  engine::SceneObject* object = nullptr;
  // Nothing resets this pointer when the component dies; a test that destroys the object has to
  // clear it itself.
  Panel* panel = nullptr;
};

TEST_F(EngineObjectTest, MembersWorkAndEachObjectHasOneUserdata) {
  vm.SetGlobal("panel", panel);
  vm.SetGlobal("again", panel);
  Run(R"lua(
    expect_eq(panel:Title(), "panel Root")
    panel:Click()
    panel.clicks = panel.clicks + 10
    expect_eq(rawequal(panel, again), true, "one userdata per object")
    local owner = panel:Owner()
    expect_eq(owner.name, "Root")
    expect_eq(rawequal(owner, SceneObject.Find("Root")), true)
    expect_eq(tostring(panel), "Root (ZvTest.Panel)")
    expect_eq(panel:Equals(again), true)
    expect_eq(IsNil(panel), false)
  )lua");
  // Click takes the counter from 0 to 1, then Lua reads 1 and writes 1 + 10, so 11 shows that both
  // reached the C++ object and not a copy.
  EXPECT_EQ(panel->clicks, 11);
}

TEST_F(EngineObjectTest, ObjectsTakeTheMostDerivedRegisteredClass) {
  FancyPanel* fancy = object->AddComponent<FancyPanel>();
  PlainPanel* plain = object->AddComponent<PlainPanel>();
  // The cast hides the derived class from the static type, so the binding has to find FancyPanel
  // from the object itself.
  vm.SetGlobal("fancy", static_cast<engine::Component*>(fancy));
  // PlainPanel falls back to Panel, so Title works, while Sparkle belongs to FancyPanel alone and
  // reads as nil.
  vm.SetGlobal("plain", static_cast<engine::Component*>(plain));
  Run(R"lua(
    expect_eq(fancy:Sparkle(), "sparkle", "pushed as a Component, seen as a FancyPanel")
    fancy:Click()
    expect_eq(Panel.ClicksOf(fancy), 1, "a FancyPanel passes as a Panel")
    expect_eq(plain:Title(), "panel Root", "an unregistered class gets its registered base")
    expect_eq(plain.Sparkle, nil)
  )lua");
}

TEST_F(EngineObjectTest, DestroyedObjectsReadAsNilAndRaiseOnMemberCalls) {
  vm.SetGlobal("panel", panel);
  vm.SetGlobal("owner", object);
  // A second Lua reference to the same userdata, taken while the object is still alive.
  Run("held = panel");
  // Destroying the scene object takes its Panel along, so held goes dead together with owner.
  engine::Object::DestroyImmediate(object);
  panel = nullptr;

  // held remains a userdata, for which Lua's own comparison with nil is false; IsNil and Equals
  // are what see the destroyed object as null.
  Run(R"lua(
    expect_eq(IsNil(held), true)
    expect_eq(held:Equals(nil), true, "a destroyed object equals nil")
    expect_eq(tostring(held), "null")
    expect_eq(Panel.ClicksOf(held), -1, "a destroyed object arrives in C++ as null")
    expect_eq(held == owner, true, "two destroyed objects are both null")
    expect_error("attempt to call 'Title' on a destroyed ZvTest.Panel", function() return held:Title() end)
    expect_error("attempt to read property 'clicks' of a destroyed ZvTest.Panel", function() return held.clicks end)
    expect_error("attempt to set property 'clicks' of a destroyed ZvTest.Panel", function() held.clicks = 1 end)
    expect_error("bad argument #1 to 'Require' (ZvTest.Panel expected, got destroyed ZvTest.Panel)",
                 function() return Panel.Require(held) end)  -- a tail call: Lua knows no name
    expect_eq(SceneObject.Find("Root"), nil, "a destroyed object pushed anew is nil")
  )lua");
}

TEST_F(EngineObjectTest, DeferredDestroyTakesEffectAtTheEndOfTheFrame) {
  vm.SetGlobal("owner", object);
  Run("SceneObject.Destroy(owner)");
  Run("expect_eq(IsNil(owner), false, 'alive until the frame ends')");
  // Destroy only schedules the removal, so one whole frame has to run before the userdata reads as
  // null.
  engine::Player::Instance().StepFrame(1.0 / 30);
  Run("expect_eq(IsNil(owner), true)");
}

TEST_F(EngineObjectTest, NullPointersPushAsNil) {
  // The cast gives the null a type, so it goes through the conversion for Panel pointers.
  vm.SetGlobal("nothing", static_cast<Panel*>(nullptr));
  Run(R"lua(
    expect_eq(nothing, nil)
    expect_eq(IsNil(nil), true)
    expect_eq(Panel.ClicksOf(nil), -1)
  )lua");
}

}  // namespace
