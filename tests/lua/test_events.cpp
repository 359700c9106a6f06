// Events bound with Event / StaticEvent: listeners added and removed from Lua get what C++
// invokes; the owner must be alive; a listener outlives its VM harmlessly.

#include <string>

#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "lua/class_builder.h"
#include "lua_test_support.h"

namespace {

// The fixture binds a plain struct and a scene component to a fresh VM; the tests then add
// listeners from Lua, fire the events from C++ or through a bound method, and check the effect in
// Lua or by reading globals back. The static event belongs to the whole process rather than to one
// VM, so the fixture clears it around each test.
struct Meter {
  void Fire(int n, const std::string& text) { Changed.Invoke(n, text); }
  engine::Event<int, const std::string&> Changed;
  static inline engine::Event<bool> s_reset;
};

// Bound without a constructor: the test creates the component on a scene object and hands it to
// Lua as a global, so C++ decides when it dies.
class Lamp : public engine::Component {
 public:
  engine::Event<> Switched;
};

class EventTest : public luatest::VmTest {
 protected:
  void SetUp() override {
    // The base opens the VM, which has to happen before classes are bound to it.
    VmTest::SetUp();
    Meter::s_reset.Clear();
    lua::Class<Meter>(vm, "ZvTest.Meter", "Meter")
        .Constructor<>()
        .Method("Fire", &Meter::Fire)
        .Event("Changed", &Meter::Changed)
        .StaticEvent("Reset", &Meter::s_reset);
    lua::Class<Lamp>(vm, "ZvTest.Lamp", "Lamp").Event("Switched", &Lamp::Switched);
  }
  void TearDown() override {
    // Drops listeners a test left behind; the static event would otherwise carry them into the
    // next test.
    Meter::s_reset.Clear();
    VmTest::TearDown();
  }
};

TEST_F(EventTest, ListenersGetTheArgumentsUntilRemoved) {
  Run(R"lua(
    local m = Meter()
    local got = {}
    local first = m.Changed:Add(function(n, text) got[#got + 1] = "a" .. n .. text end)
    local second = m.Changed:Add(function(n, text) got[#got + 1] = "b" .. n .. text end)
    expect_eq(first ~= second, true, "distinct ids")
    m:Fire(1, "x")
    expect_eq(table.concat(got, ","), "a1x,b1x")
    expect_eq(m.Changed:Remove(first), true)
    expect_eq(m.Changed:Remove(first), false, "removed twice")
    m:Fire(2, "y")
    expect_eq(table.concat(got, ","), "a1x,b1x,b2y")
    -- the event of another object is another event
    local other = Meter()
    other:Fire(3, "z")
    expect_eq(#got, 3)
  )lua");
}

// resets and reset_id are globals because C++ and a later chunk need them; locals would end with
// the first chunk.
TEST_F(EventTest, StaticEventReachesTheCppEvent) {
  Run(R"lua(
    resets = 0
    reset_id = Meter.Reset:Add(function(hard) if hard then resets = resets + 1 end end)
  )lua");
  ASSERT_EQ(Meter::s_reset.Count(), 1);
  Meter::s_reset.Invoke(true);
  Meter::s_reset.Invoke(false);
  // Both invocations reach the listener, but only true adds one, so 1 shows that the boolean
  // arrived intact. The fallback -1 tells a missing global from a count of 0.
  EXPECT_EQ(vm.GetGlobal<int>("resets").value_or(-1), 1);
  Run("expect_eq(Meter.Reset:Remove(reset_id), true)");
  EXPECT_EQ(Meter::s_reset.Count(), 0);
}

TEST_F(EventTest, MisuseRaises) {
  struct Case {
    const char* code;
    const char* error;
  };
  const Case cases[] = {
      {"Meter().Changed:Add(5)", "function expected, got number"},
      {"Meter().Changed:Remove('x')", "number expected, got string"},
      {"local m = Meter(); m.Changed = function() end", "property 'Changed' of ZvTest.Meter is read-only"},
  };
  for (const Case& c : cases)
    EXPECT_NE(ErrorOf(c.code).find(c.error), std::string::npos) << c.code << ": " << ErrorOf(c.code);
}

// Lua keeps two routes to the event: the object itself and an event value fetched while it was
// alive. After the object is destroyed, both must raise an error instead of reaching freed memory.
TEST_F(EventTest, EventOfADestroyedObjectRefusesListeners) {
  engine::SceneObject* object = engine::SceneObject::Create("Root");
  Lamp* lamp = object->AddComponent<Lamp>();
  vm.SetGlobal("lamp", lamp);
  Run(R"lua(
    switched = 0
    events = lamp.Switched
    events:Add(function() switched = switched + 1 end)
  )lua");
  // Firing once before the destruction proves the listener was really attached.
  lamp->Switched.Invoke();
  EXPECT_EQ(vm.GetGlobal<int>("switched").value_or(-1), 1);
  engine::SceneObject::DestroyImmediate(object);
  EXPECT_NE(ErrorOf("events:Add(function() end)").find("of a destroyed ZvTest.Lamp"), std::string::npos);
  EXPECT_NE(ErrorOf("local e = lamp.Switched").find("destroyed"), std::string::npos);
}

TEST_F(EventTest, ListenerOfAClosedVmDoesNothing) {
  Run("Meter.Reset:Add(function() error('must not run') end)");
  vm.Close();
  Meter::s_reset.Invoke(true);  // the handle is inert: no call, no crash
  // Closing the VM leaves the entry in the event's list, so the count stays 1 until TearDown
  // clears it.
  EXPECT_EQ(Meter::s_reset.Count(), 1);
  ASSERT_TRUE(vm.Open());  // TearDown closes it again
}

}  // namespace
