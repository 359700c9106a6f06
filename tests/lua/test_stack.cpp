// Stack conversions: what each C++ type reads from which Lua value, what checks for overload
// resolution, and that reading never changes the value on the stack.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lua/class_builder.h"
#include "lua_test_support.h"

namespace {

// Checks conversions in both directions, first directly on the stack and then through bound
// functions. Read evaluates a Lua expression and converts the result, while Checks asks the
// stricter question that overload resolution asks. Three cases are kept apart throughout: a value
// of the wrong type, an explicit nil, and no value at all. Tests that work on the raw state clear
// the stack when they are done.
enum class Color { Red = 1, Green = 2 };

class StackTest : public luatest::VmTest {
 protected:
  // Evaluates `expression` in Lua and reads it as T at the top of the stack.
  template <class T>
  std::optional<T> Read(const std::string& expression) {
    lua_State* L = vm.state();
    // EXPECT is used because the ASSERT macros only work in functions that return void.
    EXPECT_EQ(luaL_loadstring(L, ("return " + expression).c_str()), 0) << expression;
    EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0) << expression;
    // The conversion has to happen before the stack is cleared. A T that merely points into Lua's
    // memory must not be used after that.
    std::optional<T> value = lua::Stack<T>::get(L, -1);
    lua_settop(L, 0);
    return value;
  }
  // Evaluates like Read but calls check, which accepts less than get: the string '5' can be read
  // as an int, yet it does not check as one.
  template <class T>
  bool Checks(const std::string& expression) {
    lua_State* L = vm.state();
    EXPECT_EQ(luaL_loadstring(L, ("return " + expression).c_str()), 0) << expression;
    EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0) << expression;
    const bool checks = lua::Stack<T>::check(L, -1);
    lua_settop(L, 0);
    return checks;
  }
};

TEST_F(StackTest, IntegersTruncateTowardZeroAndAcceptNumericStrings) {
  EXPECT_EQ(Read<int>("3.9"), 3);
  EXPECT_EQ(Read<int>("-3.9"), -3);
  EXPECT_EQ(Read<int>("'42'"), 42) << "a numeric string converts, as in Lua";
  EXPECT_EQ(Read<int>("'x'"), std::nullopt);
  EXPECT_EQ(Read<int>("nil"), std::nullopt);
  // 2^53 is still exact in a double, so the full value has to come through.
  EXPECT_EQ(Read<std::int64_t>("2^53"), std::int64_t{1} << 53);
  EXPECT_EQ(Read<std::int64_t>("1e300"), INT64_MAX) << "out of range clamps";
  EXPECT_EQ(Read<int>("0/0"), 0) << "NaN reads as 0";
  // The value goes through a wider integer and keeps its low 8 bits: 300 - 256 = 44.
  EXPECT_EQ(Read<std::uint8_t>("300"), 44) << "narrowed the way C++ narrows";
  EXPECT_TRUE(Checks<int>("5"));
  EXPECT_FALSE(Checks<int>("'5'")) << "only a number checks, so a string overload can win";
}

TEST_F(StackTest, BooleansStringsAndOptionals) {
  EXPECT_EQ(Read<bool>("true"), true);
  EXPECT_EQ(Read<bool>("nil"), false);
  EXPECT_EQ(Read<bool>("0"), std::nullopt) << "0 is a number, not false";
  // nil reads as false above but does not check as a boolean, so it will not select a bool
  // overload.
  EXPECT_FALSE(Checks<bool>("nil"));

  // The expected string needs its length of 3 spelled out, since building it from the literal
  // alone would stop at the zero.
  EXPECT_EQ(Read<std::string>("'a\\0b'"), std::string("a\0b", 3)) << "embedded zeros survive";
  EXPECT_EQ(Read<std::string>("12"), "12");
  EXPECT_EQ(Read<std::string>("nil"), "");
  EXPECT_EQ(Read<std::string>("{}"), std::nullopt);
  EXPECT_EQ(Read<std::string_view>("12"), std::nullopt) << "a view needs a real string";
  EXPECT_EQ(Read<double>("'2.5'"), 2.5);

  using MaybeInt = std::optional<std::optional<int>>;
  // The outer optional tells whether the read succeeded, the inner one whether there was a number.
  // Built with in_place, the outer one is filled and the inner one empty; built from nullopt, the
  // outer one would be empty, which means a failed read.
  EXPECT_EQ(Read<std::optional<int>>("nil"), MaybeInt(std::in_place)) << "read, and empty";
  EXPECT_EQ(Read<std::optional<int>>("7"), MaybeInt(7));
  EXPECT_EQ(Read<std::optional<int>>("'x'"), std::nullopt) << "neither nil nor a number";
  EXPECT_EQ(Read<Color>("2"), Color::Green);
}

TEST_F(StackTest, ReadingANumberAsAStringLeavesTheSlotANumber) {
  lua_State* L = vm.state();
  lua_pushnumber(L, 12);
  // lua_tolstring turns a number into a string in its slot, so this conversion must not leave that
  // change behind.
  EXPECT_EQ(lua::Stack<std::string>::get(L, -1), "12");
  EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER) << "lua_next over a table depends on keys staying as they are";
  lua_settop(L, 0);
}

TEST_F(StackTest, PushedValuesReadBackInLua) {
  vm.SetGlobal("i", 42);
  vm.SetGlobal("big", std::int64_t{1} << 40);
  // 0.5 is exact as a float and as a double, so the comparison in Lua can be an equality.
  vm.SetGlobal("f", 0.5f);
  vm.SetGlobal("s", std::string("text"));
  vm.SetGlobal("v", std::string_view("view"));
  vm.SetGlobal("c", "chars");
  // A null C string becomes nil and not an empty string.
  vm.SetGlobal("none", static_cast<const char*>(nullptr));
  vm.SetGlobal("b", true);
  vm.SetGlobal("e", Color::Red);
  // An empty optional also becomes nil, while a filled one is pushed as its plain value.
  vm.SetGlobal("maybe", std::optional<int>());
  vm.SetGlobal("some", std::optional<int>(3));
  Run(R"lua(
    expect_eq(i, 42) expect_eq(big, 2^40) expect_eq(f, 0.5) expect_eq(s, "text") expect_eq(v, "view")
    expect_eq(c, "chars") expect_eq(none, nil) expect_eq(b, true) expect_eq(e, 1)
    expect_eq(maybe, nil) expect_eq(some, 3)
  )lua");
}

struct Probe {};

TEST_F(StackTest, BoundFunctionsReportConversionErrorsInLuasWording) {
  // Pick takes an optional last parameter: Pick(1) gives none and 1, so none1. A boolean there is
  // refused with the type shown as string?, and a surplus argument fails the call as a whole,
  // without naming a position.
  lua::Class<Probe>(vm, "ZvTest.Probe", "Probe")
      .StaticMethod("Join", [](const std::string& a, const std::string& b) { return a + b; })
      .StaticMethod("Pick",
                    [](int n, std::optional<std::string> label) { return label.value_or("none") + std::to_string(n); })
      .StaticMethod("Toggle", [](bool on) { return !on; });
  Run(R"lua(
    expect_eq(Probe.Join("a", 1), "a1", "a number passes as a string")
    expect_eq(Probe.Pick(1), "none1", "a trailing optional may be left out")
    expect_eq(Probe.Pick(2, "x"), "x2")
    expect_error("bad argument #2 to 'Join' (string expected, got table)", function() Probe.Join("a", {}) end)
    expect_error("bad argument #1 to 'Toggle' (boolean expected, got number)", function() Probe.Toggle(1) end)
    expect_error("bad argument #2 to 'Pick' (string? expected, got boolean)", function() Probe.Pick(1, true) end)
    expect_error("invalid arguments to method: ZvTest.Probe.Pick", function() Probe.Pick(1, "a", "b") end)
  )lua");
}

TEST_F(StackTest, NoValueIsNotNil) {
  // Each type read from nil and from an index above the top (an argument left out).
  lua_State* L = vm.state();
  lua_pushnil(L);  // [nil]; index 2 holds no value
  EXPECT_EQ(lua::Stack<bool>::get(L, 1), false);
  // Lua reports an index above the top as none and not as nil, and this difference is what the
  // conversions have to keep.
  EXPECT_EQ(lua::Stack<bool>::get(L, 2), std::nullopt);
  EXPECT_EQ(lua::Stack<std::string>::get(L, 1), "");
  EXPECT_EQ(lua::Stack<std::string>::get(L, 2), std::nullopt);
  // Here null is a successful read of nil; the empty optional on the next line is the failure.
  EXPECT_EQ(lua::Stack<const char*>::get(L, 1), static_cast<const char*>(nullptr));
  EXPECT_EQ(lua::Stack<const char*>::get(L, 2), std::nullopt);
  using MaybeText = std::optional<std::optional<std::string>>;
  EXPECT_EQ(lua::Stack<std::optional<std::string>>::get(L, 1), MaybeText(std::in_place));
  EXPECT_EQ(lua::Stack<std::optional<std::string>>::get(L, 2), MaybeText(std::in_place)) << "an optional reads both";
  lua_settop(L, 0);
}

struct Named {
  // Not empty at the start, so that renaming to nil, which gives an empty string, makes a visible
  // difference.
  std::string name = "start";
};

TEST_F(StackTest, ARequiredParameterLeftOutIsABadArgumentAndAnExplicitNilIsNot) {
  // Say is registered twice under one name and so becomes an overload set. When no overload fits,
  // the error names the method as a whole, since there is no single parameter to blame.
  lua::Class<Probe>(vm, "ZvTest.Probe", "Probe")
      .StaticMethod("Join", [](const std::string& a, const std::string& b) { return a + "|" + b; })
      .StaticMethod("Toggle", [](bool on) { return !on; })
      .StaticMethod("Chars", [](const char* text) { return std::string(text != nullptr ? text : "(null)"); })
      .StaticMethod(
          "Label",
          [](int n, std::optional<bool> loud) { return std::to_string(n) + (loud.value_or(false) ? "!" : ""); })
      .StaticMethod("Say", [](const std::string& text) { return text; })
      .StaticMethod("Say", [](const std::string& text, bool loud) { return loud ? text + "!" : text; });
  // Argument numbers leave out self, so the name is argument 1 of Rename although the lambda takes
  // it second.
  lua::Class<Named>(vm, "ZvTest.Named", "Named")
      .Constructor<>()
      .Method("Rename", [](Named& self, const std::string& name) { self.name = name; })
      .Method("Get", [](const Named& self) { return self.name; });
  // A row with a message expects an error and carries nil as its result; the loop reads the three
  // slots by index, so the gap does no harm. Join("a", nil) passes nil as an empty string and
  // gives a|, while Join("a") lacks the argument and raises.
  Run(R"lua(
    local named = Named()
    -- { call, the result it gives, or the error it raises }
    local cases = {
      { function() return Probe.Join("a", nil) end, "a|" },
      { function() Probe.Join("a") end, nil, "bad argument #2 to 'Join' (string expected, got no value)" },
      { function() return Probe.Toggle(nil) end, true },
      { function() Probe.Toggle() end, nil, "bad argument #1 to 'Toggle' (boolean expected, got no value)" },
      { function() return Probe.Chars(nil) end, "(null)" },
      { function() Probe.Chars() end, nil, "bad argument #1 to 'Chars' (string expected, got no value)" },
      { function() return Probe.Label(1) end, "1", },
      { function() return Probe.Label(1, true) end, "1!" },
      { function() return Probe.Say("hi") end, "hi" },
      { function() return Probe.Say("hi", true) end, "hi!" },
      { function() Probe.Say() end, nil, "invalid arguments to method: ZvTest.Probe.Say" },
      { function() named:Rename(nil) return named:Get() end, "" },
      { function() named:Rename() end, nil, "bad argument #1 to 'Rename' (string expected, got no value)" },
    }
    for i, case in ipairs(cases) do
      local call, result, message = case[1], case[2], case[3]
      if message then
        expect_error(message, call)
      else
        expect_eq(call(), result, "case " .. i)
      end
    end
  )lua");
}

TEST_F(StackTest, ValuesReadAnyLuaValue) {
  // Dereferences the optional at once, so each expression here must be one that converts.
  auto read = [&](const std::string& expression) { return *Read<lua::Value>(expression); };
  EXPECT_TRUE(read("nil").IsNil());
  EXPECT_EQ(*read("false").AsBoolean(), false);
  EXPECT_EQ(*read("1.5").AsNumber(), 1.5);
  EXPECT_EQ(*read("'s'").AsString(), "s");
  EXPECT_EQ(read("{}").type(), lua::Value::Type::Table);
  EXPECT_EQ(read("print").type(), lua::Value::Type::Function);
  // A coroutine is a thread in Lua, but Value reports it as Userdata.
  EXPECT_EQ(read("coroutine.create(print)").type(), lua::Value::Type::Userdata);
}

}  // namespace
