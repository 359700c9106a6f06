// FunctionPath: a kept dotted path reads the tables on every call, so replacements are seen;
// it resolves through __index like Vm::Call, leaves the stack as it found it, and goes inert
// with its VM.

#include <string>

#include "lua/function_path.h"
#include "lua_test_support.h"

namespace {

using FunctionPathTest = luatest::VmTest;

TEST_F(FunctionPathTest, EveryCallSeesWhatThePathHoldsNow) {
  Run("Game = {View = {Show = function(x) shown = x return 'first' end}}");
  lua::FunctionPath path(vm, "Game.View.Show");
  // The argument reaches Show unchanged, so shown becomes 1; after the replacement below, Call(2)
  // stores 2 * 10 = 20.
  EXPECT_EQ(path.Call(1), lua::CallStatus::Ok);
  EXPECT_EQ(vm.GetGlobal<int>("shown"), 1);

  Run("Game.View.Show = function(x) shown = x * 10 return 'second' end");
  EXPECT_EQ(path.Call<std::string>(2), "second") << "a replaced function";
  EXPECT_EQ(vm.GetGlobal<int>("shown"), 20);

  // This replaces the table at the root of the path, so a path that had kept the old Game or View
  // table would still answer second.
  Run("Game = {View = {Show = function() return 'third' end}}");
  EXPECT_EQ(path.Call<std::string>(), "third") << "a replaced module table";

  Run("Game.View = nil");
  // A missing function gives Missing, and the typed call gives an empty result. Neither logs an
  // error, as the count of 1 further down shows.
  EXPECT_EQ(path.Call(), lua::CallStatus::Missing);
  EXPECT_FALSE(path.Call<std::string>().has_value());
  Run("Game.View = {Show = 5}");
  EXPECT_EQ(path.Call(), lua::CallStatus::Missing) << "a value that is no function";
  Run("Game.View = {Show = function() error('boom') end}");
  // Failed means that a function was found and raised, unlike Missing, where nothing was called.
  EXPECT_EQ(path.Call(), lua::CallStatus::Failed);
  EXPECT_EQ(log->Count(engine::LogType::Error), 1) << log->Joined();
  EXPECT_NE(log->entries.back().message.find("boom"), std::string::npos);
  EXPECT_NE(log->entries.back().message.find("stack traceback"), std::string::npos);
  EXPECT_EQ(vm.GetTop(), 0);
}

TEST_F(FunctionPathTest, FollowsTheMainThreadToOtherGlobals) {
  // The walkers keep the globals table they were made with; a thread given other globals must
  // be heard, for every count of arguments, and Vm::Call must agree.
  Run("Game = {Echo = function(x) return 'old ' .. tostring(x) end}");
  lua::FunctionPath path(vm, "Game.Echo");
  EXPECT_EQ(path.Call<std::string>(1), "old 1");
  EXPECT_EQ(path.Call<std::string>(), "old nil");
  Run("local old = _G\n"
      "setfenv(0, {tostring = old.tostring, Game = {Echo = function(x) return 'new ' .. tostring(x) end}})");
  EXPECT_EQ(path.Call<std::string>(1), "new 1");
  EXPECT_EQ(path.Call<std::string>(), "new nil");
  EXPECT_EQ(vm.Call<std::string>("Game.Echo", 2), "new 2");
  EXPECT_EQ(vm.GetTop(), 0);
}

TEST_F(FunctionPathTest, ResolvesLikeVmCallWhereRawReadsDoNotSettleIt) {
  Run(R"lua(
    local Base = {Name = function() return 'base' end}
    Derived = setmetatable({}, {__index = Base})
    Strict = setmetatable({}, {__index = function(_, key) error('undefined ' .. key) end})
    Text = 'abc'
  )lua");
  struct Case {
    const char* path;
    lua::CallStatus status;
  };
  // Strings in Lua have a metatable whose __index is the string library, so Text.len would find
  // string.len if the lookup indexed strings. In the Strict row the __index function raises, and
  // the lookup has to contain that error and still answer Missing.
  const Case cases[] = {
      {"Derived.Name", lua::CallStatus::Ok},         // inherited through __index
      {"Text.len", lua::CallStatus::Missing},        // a string is no table to look into
      {"Nothing.At.All", lua::CallStatus::Missing},  // a path that ends early
      {"Strict.Missing", lua::CallStatus::Missing},  // the __index error is logged, nothing called
  };
  for (const Case& c : cases) {
    lua::FunctionPath path(vm, c.path);
    EXPECT_EQ(path.Call(), c.status) << c.path;
    // Both sides run the lookup again, so the kept path is compared with a fresh one by name on
    // the same tables.
    EXPECT_EQ(path.Call(), vm.Call(c.path)) << c.path << ": the same answer as Vm::Call";
    EXPECT_EQ(vm.GetTop(), 0) << c.path;
  }
  EXPECT_EQ(lua::FunctionPath(vm, "Derived.Name").Call<std::string>(), "base");
}

TEST_F(FunctionPathTest, EveryCountOfArgumentsArrivesWhateverTheScriptsDidToTheLibrary) {
  Run("M = {Join = function(...) return table.concat({...}, ',') .. '#' .. select('#', ...) end}");
  lua::FunctionPath path(vm, "M.Join");
  EXPECT_EQ(path.Call<std::string>(), "#0");
  EXPECT_EQ(path.Call<std::string>(1), "1#1");
  EXPECT_EQ(path.Call<std::string>(1, 2, 3, 4), "1,2,3,4#4");
  EXPECT_EQ(path.Call<std::string>(1, 2, 3, 4, 5, 6), "1,2,3,4,5,6#6");
  // The walk does not go through the globals a script may replace.
  Run("local concat, select = table.concat, select; rawget, type, getmetatable = nil, nil, nil"
      "; M.Join = function(...) return concat({...}, '+') .. '#' .. select('#', ...) end");
  EXPECT_EQ(path.Call<std::string>(1, 2), "1+2#2");
  EXPECT_EQ(path.Call<std::string>(1, 2, 3, 4, 5, 6), "1+2+3+4+5+6#6");
  EXPECT_EQ(lua::FunctionPath(vm, "M.Join").Call<std::string>(7), "7#1") << "a path made after the change";
  Run("M = nil");
  EXPECT_EQ(path.Call(1), lua::CallStatus::Missing);
  EXPECT_EQ(path.Call(1, 2, 3, 4, 5, 6), lua::CallStatus::Missing);
  EXPECT_EQ(vm.GetTop(), 0);

  // A path of many names is read from C on every call, with the same answers.
  Run("D = {} local t = D for i = 1, 59 do t.n = {} t = t.n end t.n = function(x) return x * 2 end");
  std::string deep = "D";
  for (int i = 0; i < 60; ++i) deep += ".n";
  lua::FunctionPath deepPath(vm, deep);
  EXPECT_EQ(deepPath.Call<int>(21), 42);
  Run("local t = D for i = 1, 59 do t = t.n end t.n = function(x) return x * 3 end");
  EXPECT_EQ(deepPath.Call<int>(21), 63);
  Run("D.n = nil");
  EXPECT_EQ(deepPath.Call(1), lua::CallStatus::Missing);
  EXPECT_EQ(vm.GetTop(), 0);
}

TEST_F(FunctionPathTest, GetKeepsItsHandleUntilThePathChanges) {
  Run("function f() return 1 end");
  lua::FunctionPath path(vm, "f");
  const lua::Function first = path.Get();
  ASSERT_TRUE(first);
  EXPECT_EQ(path.Get(), first) << "the same function, the same handle";
  // Running the definition again creates a new function value, so the cached handle no longer
  // matches what the global holds.
  Run("function f() return 2 end");
  const lua::Function second = path.Get();
  EXPECT_FALSE(second == first);
  EXPECT_EQ(second.Call<int>(), 2);
  Run("f = nil");
  // With the global gone, Get gives an empty handle instead of the last function it found.
  EXPECT_FALSE(path.Get());
  EXPECT_EQ(vm.GetTop(), 0);
}

TEST_F(FunctionPathTest, CallsMadeInsideTheFunctionLeaveTheOuterOutcomeAlone) {
  // The function of one path calls into C++, which calls paths that miss or need resolving
  // while the outer call runs: each call reports its own outcome, the first calls (which make
  // the walkers) as the later ones.
  Run(R"lua(
    local Base = {Name = function() return 'base' end}
    Derived = setmetatable({}, {__index = Base})
    outerCalls = 0
    Game = {Outer = function(x) outerCalls = outerCalls + 1 inner = callInner() return 'outer ' .. x end}
  )lua");
  lua::FunctionPath missing(vm, "Nowhere.Func");
  lua::FunctionPath inherited(vm, "Derived.Name");
  lua::FunctionPath* inner[] = {&missing, &inherited};
  lua_State* L = vm.state();
  lua_pushlightuserdata(L, inner);
  lua_pushcclosure(
      L,
      [](lua_State* state) -> int {
        auto** paths = static_cast<lua::FunctionPath**>(lua_touserdata(state, lua_upvalueindex(1)));
        const bool asExpected =
            paths[0]->Call(1) == lua::CallStatus::Missing && paths[1]->Call<std::string>() == "base";
        lua_pushboolean(state, asExpected);
        return 1;
      },
      1);
  lua_setglobal(L, "callInner");
  lua::FunctionPath outer(vm, "Game.Outer");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(outer.Call<std::string>(i), "outer " + std::to_string(i)) << "call " << i;
    EXPECT_EQ(vm.GetGlobal<bool>("inner"), true) << "call " << i;
    EXPECT_EQ(outer.Call(i), lua::CallStatus::Ok) << "call " << i;
    EXPECT_EQ(vm.GetGlobal<int>("outerCalls"), 2 * (i + 1)) << "each call ran the function once";
  }
  EXPECT_EQ(vm.GetTop(), 0);
}

TEST_F(FunctionPathTest, CallsOnAFullStackGrowItAndLeaveItAsTheyFoundIt) {
  Run("function Sum(a, b, c, d, e, f) return a + b + c + d + e + (f or 0) end");
  lua::FunctionPath path(vm, "Sum");
  lua_State* L = vm.state();
  // Past the slots Lua promises, each call has to make its own room.
  for (const int below : {0, 17, 200}) {
    ASSERT_TRUE(lua_checkstack(L, below));
    for (int i = 0; i < below; ++i) lua_pushinteger(L, i);
    for (int round = 0; round < 3; ++round) {
      EXPECT_EQ(path.Call<int>(1, 2, 3, 4, 5), 15) << below << " values below";
      EXPECT_EQ(path.Call<int>(1, 2, 3, 4, 5, 6), 21) << below << " values below";
    }
    EXPECT_EQ(lua_gettop(L), below);
    if (below > 0) {
      EXPECT_EQ(lua_tointeger(L, -1), below - 1);
    }
    lua_settop(L, 0);
  }
}

TEST_F(FunctionPathTest, InertOnceItsVmIsRebuilt) {
  Run("function f() return 1 end");
  lua::FunctionPath path(vm, "f");
  lua::FunctionPath moved = std::move(path);
  EXPECT_FALSE(path.IsValid());
  EXPECT_EQ(path.Call(), lua::CallStatus::Missing) << "a moved-from path calls nothing";
  ASSERT_TRUE(moved.IsValid());
  // Open is called on a VM that is already open; it starts a new state, and paths made for the old
  // one turn invalid.
  ASSERT_TRUE(vm.Open());
  EXPECT_FALSE(moved.IsValid());
  Run("function f() return 2 end");
  // The new state has a global f as well, so a lookup by name alone would succeed here. Missing
  // shows that the path belongs to the state it was made for.
  EXPECT_EQ(moved.Call(), lua::CallStatus::Missing) << "a path of the old state stays out of the new one";
  EXPECT_FALSE(moved.Get());
  EXPECT_EQ(lua::FunctionPath(vm, "f").Call<int>(), 2);
}

}  // namespace
