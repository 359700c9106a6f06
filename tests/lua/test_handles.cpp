// Function and Table handles: calls, sharing, and inertness once their VM is closed or rebuilt.

#include <functional>
#include <memory>
#include <string>

#include "lua/class_builder.h"
#include "lua_test_support.h"

namespace {

using HandleTest = luatest::VmTest;

TEST_F(HandleTest, FunctionsCallWithTypedResults) {
  Run(R"lua(
    function add(a, b) return a + b end
    function several(x) return x, "two", true, nil, {1}, add end
    function greet(name) greeted = "hello " .. name end
  )lua");
  lua::Function add = vm.GetFunction("add");
  ASSERT_TRUE(add.IsValid());
  EXPECT_EQ(add.Call<int>(2, 3), 5);
  // The same sum of 5 is asked for as a string, and the number converts to its text.
  EXPECT_EQ(add.Call<std::string>(2, 3), "5") << "results convert like arguments";
  EXPECT_FALSE(add.Call<bool>(2, 3).has_value()) << "a number is no boolean";

  EXPECT_TRUE(vm.GetFunction("greet").Call("you"));
  EXPECT_EQ(vm.GetGlobal<std::string>("greeted"), "hello you");

  // The nil in fourth place must keep its slot, or the table and the function after it would move
  // up and the count would be 5, not 6.
  auto results = vm.GetFunction("several").CallMulti(7);
  ASSERT_TRUE(results.has_value());
  ASSERT_EQ(results->size(), 6u);
  EXPECT_EQ(*(*results)[0].AsNumber(), 7);
  EXPECT_EQ(*(*results)[1].AsString(), "two");
  EXPECT_EQ(*(*results)[2].AsBoolean(), true);
  EXPECT_TRUE((*results)[3].IsNil());
  EXPECT_EQ((*results)[4].AsTable()->Length(), 1);
  EXPECT_EQ((*results)[5].AsFunction()->Call<int>(1, 1), 2) << "a returned function is a handle too";
  EXPECT_EQ(vm.GetTop(), 0);
}

TEST_F(HandleTest, CopiesShareOneReferenceAndPassBackToLua) {
  Run("function identity(x) return x end  function target() end");
  lua::Function target = vm.GetFunction("target");
  lua::Function copy = target;
  EXPECT_EQ(copy, target);
  // Reset gives up only this handle's share of the reference; copy still holds the function.
  target.Reset();
  EXPECT_TRUE(copy.IsValid()) << "a copy keeps the function";
  vm.SetGlobal("passed", copy);
  // Here target is the Lua global, which the Reset of the C++ handle did not touch.
  Run("expect_eq(rawequal(passed, target), true, 'the handle pushes the same function')");
}

TEST_F(HandleTest, HandlesAreInertAfterCloseAndDoNotTouchTheClosedState) {
  Run("function f() called = (called or 0) + 1 return 1 end  t = {x = 1}");
  lua::Function f = vm.GetFunction("f");
  lua::Table t = vm.GetTable("t");
  ASSERT_TRUE(f.IsValid());
  ASSERT_TRUE(t.IsValid());
  // From here on each call through a handle has to return its empty or false result without
  // reaching into the freed state.
  vm.Close();
  EXPECT_FALSE(f.IsValid());
  EXPECT_FALSE(t.IsValid());
  EXPECT_FALSE(f.Call());
  EXPECT_FALSE(f.Call<int>().has_value());
  EXPECT_FALSE(f.CallMulti().has_value());
  EXPECT_FALSE(t.Get<int>("x").has_value());
  EXPECT_FALSE(t.Set("x", 2));
  EXPECT_EQ(vm.Call("f"), lua::CallStatus::Missing);
  // The handles' destructors run after the close, at the end of the test.
}

TEST_F(HandleTest, AHandleFromTheOldVmDoesNothingInTheRebuiltOne) {
  Run("function f() calls = (calls or 0) + 1 end");
  lua::Function old = vm.GetFunction("f");
  // Kept to compare with the value after the rebuild, which has to differ.
  const auto generation = vm.Generation();
  vm.Close();
  ASSERT_TRUE(vm.Open());
  EXPECT_NE(vm.Generation(), generation);
  // The same function is defined again, so a stale handle that called by name or reused slot would
  // leave a trace in calls. The global stays unset until the fresh handle runs, and then reads 1.
  ASSERT_TRUE(vm.DoString("function f() calls = (calls or 0) + 1 end"));
  EXPECT_FALSE(old.IsValid());
  EXPECT_FALSE(old.Call()) << "the old handle must not call into the new state";
  EXPECT_FALSE(vm.GetGlobal<int>("calls").has_value());
  EXPECT_TRUE(vm.GetFunction("f").Call());
  EXPECT_EQ(vm.GetGlobal<int>("calls"), 1);
}

TEST_F(HandleTest, HandlesOutliveTheirVm) {
  lua::Function f;
  lua::Table t;
  std::function<int(int)> callback;
  {
    // This VM lives only for the block, so f, t and callback, declared outside, are still there
    // when it is destroyed.
    lua::Vm other;
    ASSERT_TRUE(other.Open());
    ASSERT_TRUE(other.DoString("function f(x) return x * 2 end  t = {}"));
    f = other.GetFunction("f");
    t = other.GetTable("t");
    lua_getglobal(other.state(), "f");
    // The conversion reads the function from the top of the stack, so it has to come before the
    // stack is cleared.
    callback = *lua::Stack<std::function<int(int)>>::get(other.state(), -1);
    lua_settop(other.state(), 0);
    EXPECT_EQ(callback(4), 8);
  }
  EXPECT_FALSE(f.Call());
  EXPECT_FALSE(t.IsValid());
  // The wrapper has no error channel, so a dead callback returns the zero value of its result
  // type, where the live one gave 4 * 2 = 8.
  EXPECT_EQ(callback(4), 0) << "a Lua function wrapped as std::function goes inert with its VM";
}

TEST_F(HandleTest, ReleasingTheLastHandleLetsLuaCollectTheValue) {
  // The proxy is a userdata with its own metatable, whose __gc sets a flag when it is collected.
  // The local ends with the chunk, which leaves the holder table as the only thing that keeps it
  // alive.
  Run(R"lua(
    collected = false
    local proxy = newproxy(true)
    getmetatable(proxy).__gc = function() collected = true end
    holder = {proxy}
  )lua");
  lua::Table holder = vm.GetTable("holder");
  // This drops the Lua global only; the C++ handle still refers to the table.
  Run("holder = nil  collectgarbage()  collectgarbage()");
  EXPECT_EQ(vm.GetGlobal<bool>("collected"), false) << "the handle keeps the table alive";
  // The reference has to go before the collections, since only then are the table and the proxy in
  // it unreachable.
  holder.Reset();
  vm.Collect();
  vm.Collect();
  EXPECT_EQ(vm.GetGlobal<bool>("collected"), true) << "the released reference no longer holds it";
}

TEST_F(HandleTest, TablesReadAndWriteRaw) {
  // The __index function answers every absent key, so any read that honoured metatables would give
  // a string and not nil.
  Run(R"lua(
    config = setmetatable({name = "demo", 10, 20, 30}, {__index = function() return "from meta" end})
    function config.describe(self) return self.name end
  )lua");
  lua::Table config = vm.GetTable("config");
  EXPECT_EQ(config.Get<std::string>("name"), "demo");
  EXPECT_EQ(config.Get<int>(2), 20);
  EXPECT_TRUE(config.Get<lua::Value>("missing")->IsNil()) << "raw reads skip __index";
  // Only the array items 10, 20 and 30 count; name and describe do not.
  EXPECT_EQ(config.Length(), 3);
  EXPECT_TRUE(config.Set("name", std::string("changed")));
  // The handle is passed as self, so describe sees the name that Set has just written to the same
  // table.
  EXPECT_EQ(config.GetFunction("describe").Call<std::string>(config), "changed");
  EXPECT_FALSE(config.GetFunction("name").IsValid());
  EXPECT_FALSE(vm.GetTable("config.name").IsValid()) << "a string is no table";
}

struct Callbacks {};

TEST_F(HandleTest, CppCallbacksCrossBothWays) {
  std::function<int(int)> stored;
  // Keep captures stored by reference, so Lua may call it only while this test body is running.
  lua::Class<Callbacks>(vm, "ZvTest.Callbacks", "Callbacks")
      .StaticMethod("Keep", [&stored](std::function<int(int)> callback) { stored = std::move(callback); })
      .StaticMethod("Tripler", [] { return std::function<int(int)>([](int x) { return 3 * x; }); });
  Run(R"lua(
    Callbacks.Keep(function(x) return x + 100 end)
    local triple = Callbacks.Tripler()
    expect_eq(type(triple), "function")
    expect_eq(triple(5), 15)
    expect_error("bad argument #1 to 'triple' (number expected, got table)", function() triple({}) end)
  )lua");
  ASSERT_TRUE(stored);
  // The call comes after Keep has returned and its argument has left the Lua stack, so the stored
  // std::function must hold the Lua function itself: 1 + 100 = 101.
  EXPECT_EQ(stored(1), 101);
}

}  // namespace
