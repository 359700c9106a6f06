// Calls into Lua by name through the kept paths (Util.CallMethod, CallLuaMethod, GetFunction,
// LuaManager.CallFunction): what a script defines anew, replaces or removes is what the next
// call sees, across reloads of the machine too; misses are logged on every call as before.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "luahost/lua_function_cache.h"
#include "luahost/util.h"
#include "shell/luahost/lua_fixture.h"

using namespace ZvFramework;

namespace {

// These tests change Lua definitions between calls made by the same name and check which function
// ran, mostly through a global that the function sets. Each way in is covered: Util's calls, the
// manager's CallFunction, and handles from GetFunction, which unlike calls by name stay tied to
// the function they were taken from. Two tests aim at the lookup itself, one using its own
// LuaFunctionCache and one rewriting the name buffers in place.
class LuaCallsByNameTest : public zvtest::LuaShellTest {
 protected:
  // Counts log entries equal to the whole text, not those that contain it, so the plain and the
  // "T1" form of a message are counted apart.
  static int Lines(const zvtest::LogCapture& log, const std::string& text) {
    const auto texts = log.Texts();
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
  }
};

TEST_F(LuaCallsByNameTest, AReloadedMachineRunsTheFunctionsItDefinesAnew) {
  Script("Main.lua", "function Main() end\nGame = { Hello = function(x) said = 'first ' .. x end }");
  lua->InitStart();
  Util::CallMethod("Game", "Hello", std::string("a"));
  ASSERT_EQ(Global<std::string>("said"), "first a");
  // Taken on the first machine and kept across both rebuilds, to be checked at the end.
  const lua::Function before = Util::GetFunction("Game.Hello", true);
  ASSERT_TRUE(before);

  // The first round rebuilds with ResetLua and the second with ReloadAll. The script file is
  // rewritten before each, so a call that still reached the old function would leave the old word
  // in said.
  for (int reload = 0; reload < 2; ++reload) {
    const std::string word = reload == 0 ? "second" : "third";
    Script("Main.lua", "function Main() end\nGame = { Hello = function(x) said = '" + word + " ' .. x end }");
    if (reload == 0) {
      lua->ResetLua();
    } else {
      lua->ReloadAll();
    }
    Util::CallMethod("Game", "Hello", std::string("b"));
    EXPECT_EQ(Global<std::string>("said"), word + " b");
    // Hello gets nil here and raises before it assigns said. The calls that follow show that a
    // failed call doesn't spoil the kept path.
    Util::CallLuaMethod("Game", "Hello", true);  // no argument: the concatenation raises
    lua->CallFunction("Game.Hello", std::string("c"));
    EXPECT_EQ(Global<std::string>("said"), word + " c");
    EXPECT_TRUE(Util::GetFunction("Game.Hello", true).Call(std::string("d")));
    EXPECT_EQ(Global<std::string>("said"), word + " d");
  }
  EXPECT_FALSE(before) << "a handle of the first machine stays inert";
}

TEST_F(LuaCallsByNameTest, AReplacedFunctionOrModuleIsTheOneCalled) {
  ASSERT_TRUE(Run("Game = { Pick = function() return 1 end }"));
  EXPECT_EQ(Util::CallMethodRet<int>("Game", "Pick"), 1);
  const lua::Function first = Util::GetFunction("Game.Pick", true);

  // Only the field changes and the table Game stays the same, so a path that kept the function
  // itself would still answer 1.
  ASSERT_TRUE(Run("Game.Pick = function() return 2 end"));
  EXPECT_EQ(Util::CallMethodRet<int>("Game", "Pick"), 2);
  EXPECT_EQ((lua->CallFunctionRet<int>("Game.Pick")), 2);
  const lua::Function second = Util::GetFunction("Game.Pick", true);
  EXPECT_EQ(second.Call<int>(), 2);
  // The handle holds the old function, which lives on although no Lua name leads to it any more.
  EXPECT_EQ(first.Call<int>(), 1) << "a handle taken before keeps its own function";

  // Now the whole table is new, which would catch a path that kept the module table. With the
  // argument 4 the result is 3 + 4 = 7, and without one x is nil and counts as 0, giving 3.
  ASSERT_TRUE(Run("Game = { Pick = function(x) return 3 + (x or 0) end }"));
  EXPECT_EQ((Util::CallMethodRet<int>("Game", "Pick", 4)), 7);
  EXPECT_EQ(Util::GetLuaFuncion("Game", "Pick").Call<int>(), 3);

  ASSERT_TRUE(Run("Game = nil"));
  // With the module gone the call gives the default of the return type, here 0.
  EXPECT_EQ(Util::CallMethodRet<int>("Game", "Pick"), 0);
  EXPECT_FALSE(Util::GetFunction("Game.Pick", false));
}

TEST_F(LuaCallsByNameTest, AMissingFunctionIsReportedOnEveryCallUntilItIsDefined) {
  zvtest::LogCapture log;
  // Each round makes one call without an argument, one with an argument and two lookups that log a
  // miss. Three rounds give 3, 3 and 2 * 3 = 6 lines; the lookups passed false must add none.
  for (int i = 0; i < 3; ++i) {
    Util::CallMethod("Game", "Later");
    Util::CallMethod("Game", "Later", i);
    Util::CallLuaMethod("Game", "Later", true);
    Util::CallLuaMethod("Game", "Later", false);
    EXPECT_FALSE(Util::GetFunction("Game.Later", true));
    EXPECT_FALSE(Util::GetFunction("Game.Later", false));
  }
  EXPECT_EQ(Lines(log, "LuaManager CallFunction func is null funcName = Game.Later"), 3);
  EXPECT_EQ(Lines(log, "LuaManager CallFunction T1 func is null funcName = Game.Later"), 3);
  EXPECT_EQ(Lines(log, "Lua function Game.Later not found"), 6) << "CallLuaMethod and GetFunction with beLogMiss";

  ASSERT_TRUE(Run("Game = { Later = function(x) calls = (calls or 0) + 1 end }"));
  Util::CallMethod("Game", "Later");
  Util::CallMethod("Game", "Later", 1);
  Util::CallLuaMethod("Game", "Later", true);
  EXPECT_EQ(Global<int>("calls"), 3) << "defined after the misses, found by the same names";
  // Still 3: once the function exists, the calls add no further miss lines.
  EXPECT_EQ(Lines(log, "LuaManager CallFunction func is null funcName = Game.Later"), 3);

  // An error inside the function is the Lua error, not a miss.
  ASSERT_TRUE(Run("Game.Later = function() error('later failed') end"));
  Util::CallMethod("Game", "Later");
  EXPECT_TRUE(log.Contains("later failed"));
  EXPECT_EQ(Lines(log, "LuaManager CallFunction func is null funcName = Game.Later"), 3);
}

TEST_F(LuaCallsByNameTest, NestedModuleNamesAndTheirSplits) {
  ASSERT_TRUE(Run(R"lua(
    a = { b = { c = function(x) hit = 'a.b.c ' .. tostring(x) end } }
    function Main() hit = 'global Main' end
    Derived = setmetatable({}, { __index = { Run = function() hit = 'inherited' end } })
  )lua"));
  struct Case {
    const char* module;
    const char* func;
    const char* hit;  // null: nothing is called
  };
  // The first two rows split the same path at different dots and must reach the same function. In
  // the third, a.b.c is a function and not a table, so nothing can be found under it. Run of
  // Derived exists only through __index, so the lookup has to honour metatables.
  const Case cases[] = {
      {"a.b", "c", "a.b.c 1"},         {"a", "b.c", "a.b.c 1"}, {"a.b.c", "d", nullptr},
      {"a.x", "c", nullptr},           {"", "Main", nullptr},  // ".Main": no module named ""
      {"Derived", "Run", "inherited"},
  };
  for (const Case& c : cases) {
    // Reset before each call, so that a result left by the row before can't pass for this one.
    ASSERT_TRUE(Run("hit = 'nothing'"));
    Util::CallMethod(c.module, c.func, 1);
    EXPECT_EQ(Global<std::string>("hit"), c.hit != nullptr ? c.hit : "nothing") << c.module << " / " << c.func;
  }
  EXPECT_TRUE(Util::GetFunction("a.b.c", true));
  // A name without a dot is looked up as a global, unlike the row with an empty module name.
  lua->CallFunction("Main");
  EXPECT_EQ(Global<std::string>("hit"), "global Main");
}

TEST_F(LuaCallsByNameTest, TheCacheStartsAgainPastItsSizeAndKeepsCalling) {
  // __index answers any name with a new function, so the loop can use as many names as it likes
  // without defining them.
  ASSERT_TRUE(
      Run("Names = setmetatable({}, { __index = function() return function() calls = (calls or 0) + 1 end end })"));
  LuaFunctionCache cache;
  lua::Vm& vm = *lua->Vm();
  // Ten names more than the cache holds, so the limit is passed during the loop while every call
  // must still succeed.
  const int names = static_cast<int>(LuaFunctionCache::kMaxNames) + 10;
  for (int i = 0; i < names; ++i) {
    EXPECT_EQ(cache.Find(vm, "Names", "f" + std::to_string(i)).Call(), lua::CallStatus::Ok);
    ASSERT_LE(cache.size(), LuaFunctionCache::kMaxNames);
  }
  EXPECT_EQ(Global<int>("calls"), names);
  // f0 was the first name in, and the limit has been passed since. The reference must stay good
  // over the next Find, which has to return the very same object.
  const lua::FunctionPath& again = cache.Find(vm, "Names", "f0");
  EXPECT_EQ(&again, &cache.Find(vm, "Names", "f0")) << "a name found again is the kept path";
  EXPECT_EQ(again.path(), "Names.f0");
  EXPECT_EQ(cache.Find(vm, "Names.f0").path(), "Names.f0");
}

TEST_F(LuaCallsByNameTest, NamesInReusedMemoryAreReadAsTheyStandNow) {
  ASSERT_TRUE(
      Run("Game = { Hit = function() hit = 'Game.Hit' end, Cut = function() hit = 'Game.Cut' end }"
          "; Play = { Hit = function() hit = 'Play.Hit' end }"));
  // One buffer, rewritten in place between the calls: the same address and length each time.
  std::string module = "Game";
  std::string func = "Hit";
  // All modules here have four letters and all functions three, so replace never changes the
  // length and the text stays at this address. A lookup that compared only address and length
  // would call the previous row's function.
  const char* const moduleAddress = module.data();
  const struct {
    const char* module;
    const char* func;
    const char* hit;
  } cases[] = {{"Game", "Hit", "Game.Hit"},
               {"Play", "Hit", "Play.Hit"},
               {"Game", "Cut", "Game.Cut"},
               {"Game", "Hit", "Game.Hit"},
               {"Play", "Cut", "nothing"}};
  for (const auto& c : cases) {
    module.replace(0, module.size(), c.module);
    func.replace(0, func.size(), c.func);
    ASSERT_EQ(module.data(), moduleAddress);
    ASSERT_TRUE(Run("hit = 'nothing'"));
    Util::CallMethod(module, func);
    EXPECT_EQ(Global<std::string>("hit"), c.hit) << c.module << "." << c.func;
  }
  // Names longer than the words the front table keeps are compared whole.
  ASSERT_TRUE(
      Run("ModuleWithALongerName = { FunctionWithALongName1 = function() hit = 'one' end,"
          " FunctionWithALongName2 = function() hit = 'two' end }"));
  std::string longModule = "ModuleWithALongerName";
  std::string longFunc = "FunctionWithALongName1";
  // The names differ only in their last character. Going back to 1 after 2 shows that neither is
  // taken for the other, and 3 isn't defined, so nothing may be called.
  for (const char* last : {"1", "2", "1", "3"}) {
    longFunc.back() = *last;
    ASSERT_TRUE(Run("hit = 'nothing'"));
    Util::CallMethod(longModule, longFunc);
    const std::string expected = *last == '1' ? "one" : *last == '2' ? "two" : "nothing";
    EXPECT_EQ(Global<std::string>("hit"), expected) << longFunc;
  }
}

}  // namespace
