// The Lua manager: starting the scripts from files or script bundles, calls by name and their
// missing-function logs, rebuilds, the looper and the profiler.

#include <gtest/gtest.h>

#include "engine/core/main_thread_dispatcher.h"
#include "luahost/util.h"
#include "shell/luahost/bundle_fixture.h"
#include "shell/luahost/lua_cases.h"
#include "shell/luahost/lua_fixture.h"

using namespace ZvFramework;

namespace {

// Script writes a Lua file for the manager to find, InitStart loads the scripts and calls Main,
// and StepFrames lets the looper call the Lua Update. Bundle tests switch the mode and replace the
// fixture's manager before starting it. The other tests call functions by name, rebuild or close
// the machine, and check which handles and log lines are left.
class LuaManagerTest : public zvtest::LuaShellTest {};

TEST_F(LuaManagerTest, FileModeRunsMainAndTheLooperTicksLua) {
  // The counter is set when the file is loaded, Main runs once, and Update then runs once per
  // frame, so three frames give 3.
  Script("Main.lua", "frames = 0\nfunction Main() started = true end\nfunction Update(dt) frames = frames + 1 end");
  lua->InitStart();
  EXPECT_EQ(Global<bool>("started"), true);
  StepFrames(3);
  EXPECT_EQ(Global<int>("frames"), 3);
}

TEST_F(LuaManagerTest, BundleModeLoadsExactlyTheListedBundlesInOrder) {
  AppConst::LuaBundleMode = true;
  // The fixture's manager was made before the flag was set, so a new one takes its place. lua has
  // to be assigned again, as the old pointer belongs to the removed manager.
  AppFacade::Instance().RemoveManager(ManagerName::Lua);
  lua = AppFacade::Instance().AddManager<LuaManager>(ManagerName::Lua);
  // The list mixes both kinds of line ending and has an empty line, yet only two names may come
  // out of it. The module 'Game/View' is found as View.lua in the bundle lua_game.
  zvtest::WriteTextBundle(tree() / "lua",
                          {{"Main.lua", "local V = require 'Game/View'\nfunction Main() seen = V.name end"},
                           {"luabundle.txt", "lua_game\r\n\r\nlua_extra\n"}});
  zvtest::WriteTextBundle(tree() / "lua_game", {{"View.lua", "return { name = 'view' }"}});
  zvtest::WriteTextBundle(tree() / "lua_extra", {{"X.lua", "return 1"}});
  zvtest::LogCapture log;
  lua->InitStart();
  EXPECT_EQ(Global<std::string>("seen"), "view");
  const auto lines = log.Texts();
  std::vector<std::string> loaded;
  // rfind from position 0 tests for a prefix, and 25 is that prefix's length, so what remains is
  // the bundle name.
  for (const auto& line : lines)
    if (line.rfind("LoadLuaBundle bundleName=", 0) == 0) loaded.push_back(line.substr(25));
  // The bundle lua comes first because it holds the list; the others follow in the order listed.
  EXPECT_EQ(loaded, (std::vector<std::string>{"lua", "lua_game", "lua_extra"}));
  EXPECT_TRUE(lua->IsLuaBundle("lua_extra"));
}

TEST_F(LuaManagerTest, BundleModeWithoutADataDirectoryLoadsNothing) {
  std::filesystem::remove_all(tree());
  AppConst::LuaBundleMode = true;
  AppFacade::Instance().RemoveManager(ManagerName::Lua);
  lua = AppFacade::Instance().AddManager<LuaManager>(ManagerName::Lua);
  zvtest::LogCapture log;
  // Called directly and not through InitStart, since with the directory gone there is no Main.lua
  // to run.
  lua->InitLuaBundle();
  EXPECT_FALSE(log.Contains("LoadLuaBundle"));
  EXPECT_FALSE(lua->IsLuaBundle("lua"));
}

TEST_F(LuaManagerTest, CallsByNameAndTheirMissingFunctionLines) {
  ASSERT_TRUE(Run("Game = { Add = function(a, b) return a + b end, Echo = function(s) last = s end }"));
  zvtest::LogCapture log;
  lua->CallFunction("Game.Echo", std::string("hi"));
  EXPECT_EQ(Global<std::string>("last"), "hi");
  EXPECT_EQ((lua->CallFunctionRet<int>("Game.Add", 2, 3)), 5);
  EXPECT_EQ((lua->CallFunctionRet<int>("Game.Nothing", 2, 3)), 0);  // the type's default
  // The same missing name goes through three forms of the call, and each form logs its own
  // wording, checked below.
  lua->CallFunction("Game.Nothing");
  lua->CallFunction("Game.Nothing", 1);
  lua->CallFunctionNoRet("Game.Nothing", 1, 2);
  EXPECT_TRUE(log.Contains("LuaManager CallFunction func is null funcName = Game.Nothing"));
  EXPECT_TRUE(log.Contains("LuaManager CallFunction T1 func is null funcName = Game.Nothing"));
  EXPECT_TRUE(log.Contains("LuaManager CallFunctionNoRet func is null funcName = Game.Nothing"));

  Util::CallMethod("Game", "Echo", std::string("through Util"));
  EXPECT_EQ(Global<std::string>("last"), "through Util");
  EXPECT_FALSE(Util::GetFunction("Game.Nothing", false));
  EXPECT_TRUE(Util::GetLuaFuncion("Game", "Add"));

  lua->Close();
  // Closing leaves the manager registered but without a machine. Calls by name must then do
  // nothing, or give the type's default, instead of throwing.
  EXPECT_NO_THROW(lua->CallFunction("Game.Echo", std::string("after close")));
  EXPECT_EQ((lua->CallFunctionRet<int>("Game.Add", 2, 3)), 0);
}

TEST_F(LuaManagerTest, WithoutALuaManagerUtilSaysSo) {
  AppFacade::Instance().RemoveManager(ManagerName::Lua);
  zvtest::LogCapture log;
  // The calls with and without an argument log different numbers, which tell the two forms apart
  // in the log.
  Util::CallMethod("Game", "Anything");
  Util::CallMethod("Game", "Anything", 1);
  EXPECT_TRUE(log.Contains("LuaManager is null 2"));
  EXPECT_TRUE(log.Contains("LuaManager is null 3"));
  EXPECT_EQ((Util::CallMethodRet<int>("Game", "Anything")), 0);
}

TEST_F(LuaManagerTest, ALuaErrorIsReportedWithItsTracebackAndTheFrameLoopGoesOn) {
  // ticks goes up before the error is raised, so the failing second frame is counted too. Four
  // frames give 4 only if Update is still called after it failed.
  Script(
      "Main.lua",
      "function Main() end\nticks = 0\nfunction Update() ticks = ticks + 1; if ticks == 2 then error('boom') end end");
  lua->InitStart();
  zvtest::LogCapture log;
  StepFrames(4);
  EXPECT_EQ(Global<int>("ticks"), 4);
  EXPECT_TRUE(log.Contains("boom"));
  EXPECT_TRUE(log.Contains("stack traceback"));
}

TEST_F(LuaManagerTest, ResetLuaRunsMainAgainOnANewMachineAndOldHandlesGoInert) {
  Script("Main.lua", "function Main() runs = (runs or 0) + 1 end\nfunction Get() return 7 end");
  lua->InitStart();
  // Get is defined again under the same name by the rebuild, yet this handle must not pass over to
  // the new function.
  lua::Function old = lua->GetFunction("Get");
  ASSERT_TRUE(old);
  lua->ResetLua();
  EXPECT_EQ(Global<int>("runs"), 1);  // a fresh machine: the global started again
  EXPECT_FALSE(old);
  // Calling the inert handle gives an empty result, neither 7 nor an error.
  EXPECT_FALSE(old.Call<int>().has_value());
  EXPECT_TRUE(lua->GetFunction("Get"));
}

TEST_F(LuaManagerTest, TheProfilerIsRequiredOnce) {
  // Wraps the profiler's loader so that each run of it is counted.
  ASSERT_TRUE(
      Run("requires = 0\nlocal make = package.preload['profiler']\n"
          "package.preload['profiler'] = function(...) requires = requires + 1; return make(...) end"));
  lua->AttachProfiler();
  // With the loaded entry cleared, another require would run the loader again and make the count
  // 2. It stays 1 because the second attach uses the profiler the manager already holds.
  ASSERT_TRUE(Run("package.loaded['profiler'] = nil"));
  lua->AttachProfiler();
  EXPECT_EQ(Global<int>("requires"), 1);
  lua->DetachProfiler();
  // Detaching dropped that profiler, so this attach has to require it anew and the count reaches
  // 2.
  lua->AttachProfiler();
  EXPECT_EQ(Global<int>("requires"), 2);
}

TEST_F(LuaManagerTest, SearchPathsMustBeFull) {
  // A relative path is refused with an exception, not resolved against the current directory.
  EXPECT_THROW(lua->AddSearchPath("relative/dir"), std::invalid_argument);
}

// Checks the manager as scripts see it, with rows of label, actual and expected value that
// CaseFailures compares, and covers rebuilds and closing asked for by a running script.
class LuaManagerScriptTest : public zvtest::LuaCasesTest {};

TEST_F(LuaManagerScriptTest, CallFunctionFormsPassArgumentsAndGiveTheFirstResult) {
  zvtest::LogCapture log;
  // Arguments left out reach Add as nil and count as 0, so the three calls give 0, 4 and 9. Keep
  // stores what it was passed, and joining "x" and 5 gives "x5". The last row detaches the
  // profiler again before it returns, leaving none attached after the script.
  EXPECT_EQ(CaseFailures(R"(
    local m = LuaManager.Instance
    Game = { seen = {} }
    function Game.Add(a, b) return (a or 0) + (b or 0), "second" end
    function Game.Keep(a, b) Game.seen = {a, b} end
    m:CallFunctionNoRet("Game.Keep", "x", 5)
    m:CallFunctionNoRet("Game.Gone", 1, 2)
    cases = {
      {"the manager is the instance", m == LuaHelper.GetLuaManager(), true},
      {"no argument", m:CallFunction("Game.Add"), 0},
      {"one argument", m:CallFunction("Game.Add", 4), 4},
      {"two arguments", m:CallFunction("Game.Add", 4, 5), 9},
      {"NoRet passed both", Game.seen[1] .. Game.seen[2], "x5"},
      {"missing", m:CallFunction("Game.Gone", 1), "nil"},
      {"missing, no argument", m:CallFunction("Game.Gone"), "nil"},
      {"GetFunction", m:GetFunction("Game.Add") == Game.Add, true},
      {"GetLuaFunction quietly", m:GetLuaFunction("Game.Gone", false), "nil"},
      {"IsLuaBundle without bundles", m:IsLuaBundle("lua"), false},
      {"cjson opened into _LOADED", (function() m:OpenCJson(); return require("cjson") == package.loaded["cjson"] end)(), true},
      {"sproto opened", (function() m:OpenSProto(); return package.loaded["sproto.core"] ~= nil end)(), true},
      {"no profiler yet", m.profiler, "nil"},
      {"profiler attached", (function() m:AttachProfiler(); local p = m.profiler ~= nil; m:DetachProfiler(); return p end)(), true},
    }
  )"),
            "");
  EXPECT_TRUE(log.Contains("LuaManager CallFunctionNoRet func is null funcName = Game.Gone"));
  EXPECT_TRUE(log.Contains("LuaManager CallFunction T1 func is null funcName = Game.Gone"));
  EXPECT_TRUE(log.Contains("LuaManager CallFunction func is null funcName = Game.Gone"));
}

TEST_F(LuaManagerScriptTest, ARebuildAskedFromLuaRunsAfterTheScriptReturns) {
  Script("Main.lua", "function Main() runs = (runs or 0) + 1 end");
  // The rebuild asked for by a script waits for a frame, and this dispatcher is what runs it then.
  engine::SceneObject::Create("dispatcher")->AddComponent<engine::MainThreadDispatcher>();
  lua->InitStart();
  // ResetLua returns without replacing the machine, so the line after it can still read marker.
  // Rebuilding at once would take the machine away from under the running script.
  ASSERT_TRUE(Run("marker = 1; LuaManager.Instance:ResetLua(); after = marker"));
  EXPECT_EQ(Global<int>("after"), 1);  // the calling script finished on its machine
  StepFrames(1);
  EXPECT_NE(lua->Vm(), nullptr);
  EXPECT_FALSE(Global<int>("marker").has_value());  // a fresh machine
  EXPECT_EQ(Global<int>("runs"), 1);
  // The looper belongs to the rebuild too; without it Update would no longer be called.
  EXPECT_NE(lua->Looper(), nullptr);

  // Close is put off in the same way: the script finishes first, and the machine is gone after the
  // next frame.
  ASSERT_TRUE(Run("LuaManager.Instance:Close(); stillHere = true"));
  EXPECT_EQ(Global<bool>("stillHere"), true);
  StepFrames(1);
  EXPECT_EQ(lua->Vm(), nullptr);
  lua->CallFunction("Main");  // after Close: nothing happens
}

}  // namespace
