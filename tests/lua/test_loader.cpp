// Scripts through the custom loader (require, DoFile, Require) and functions by dotted path.

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "lua_test_support.h"

namespace {

// Feeds scripts to the VM from a map in memory in place of the file system, and records each name
// the loader is asked for. A test fills the map, then loads through require in Lua or through
// DoFile and Require from C++, and checks the results, the names asked for and the log. Failures
// inside Lua are expected as catchable errors, those started from C++ as log entries. The last
// tests leave the loader aside and look up functions and tables by dotted path.
class LoaderTest : public luatest::VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    // The map is read when a script is asked for, so tests may add files after SetUp. An empty
    // optional means that there is no such script, which is different from a loader that throws.
    vm.SetLoader([this](const std::string& name) -> std::optional<std::string> {
      // Recorded before the throw and the lookup, so failed requests show up in the list too.
      asked.push_back(name);
      if (name == "Boom") throw std::runtime_error("disk on fire");
      auto it = files.find(name);
      if (it == files.end()) return std::nullopt;
      return it->second;
    });
  }
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
};

TEST_F(LoaderTest, RequireAsksTheLoaderWithSlashesAndCachesTheModule) {
  // The chunk counts its own runs in the global loads: the first run finds nil and stores 0 + 1 =
  // 1, and a second run would store 2. The three dots hold the module name that require passes in.
  files["Game/View/Login"] = "local M = {} M.name = ... M.loads = (loads or 0) + 1 loads = M.loads return M";
  Run(R"lua(
    local a = require("Game.View.Login")
    local b = require("Game.View.Login")
    expect_eq(rawequal(a, b), true, "loaded once")
    expect_eq(a.name, "Game.View.Login", "the chunk gets the module name")
    expect_eq(loads, 1)
  )lua");
  // Two calls to require but one entry: the second came from the module cache and never reached
  // the loader.
  EXPECT_EQ(asked, std::vector<std::string>{"Game/View/Login"});
}

TEST_F(LoaderTest, RequireErrorsNameTheModule) {
  // The table is never closed, so this script is found but does not compile.
  files["Broken"] = "return {";
  struct Case {
    const char* module;
    const char* message;
  };
  // One row for each way to fail: the loader has no such script, the script does not compile, and
  // the loader itself throws.
  const Case cases[] = {
      {"Missing.Thing", "no file 'Missing/Thing' in the script loader"},
      {"Broken", "error loading module 'Broken' from the script loader:"},
      {"Boom", "the script loader failed: disk on fire"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(std::string("require('") + c.module + "')");
    EXPECT_NE(error.find(c.message), std::string::npos) << c.module << ": " << error;
  }
  EXPECT_TRUE(log->entries.empty()) << "caught in Lua: " << log->Joined();
}

TEST_F(LoaderTest, DoFileAndRequireFromCpp) {
  files["Main.lua"] = "function Main() started = true end";
  files["Config"] = "return {port = 8000}";
  EXPECT_TRUE(vm.DoFile("Main.lua"));
  // Running the file only defined Main; started is set by this call.
  EXPECT_EQ(vm.Call("Main"), lua::CallStatus::Ok);
  EXPECT_EQ(vm.GetGlobal<bool>("started"), true);

  auto config = vm.Require("Config");
  ASSERT_TRUE(config.has_value());
  ASSERT_NE(config->AsTable(), nullptr);
  EXPECT_EQ(config->AsTable()->Get<int>("port"), 8000);

  EXPECT_FALSE(vm.DoFile("Nope.lua"));
  EXPECT_FALSE(vm.Require("Nope").has_value());
  const auto errors = log->Of(engine::LogType::Error);
  // DoFile and Require each log their failure once, in the order of the calls.
  ASSERT_EQ(errors.size(), 2u) << log->Joined();
  EXPECT_NE(errors[0].message.find("cannot open Nope.lua"), std::string::npos);
  EXPECT_NE(errors[1].message.find("module 'Nope' not found"), std::string::npos) << errors[1].message;
}

TEST_F(LoaderTest, FunctionsResolveByDottedPathThroughMetatables) {
  Run(R"lua(
    Base = {} function Base.OnApplicationPause(paused) return paused and "paused" or "running" end
    Game = setmetatable({}, {__index = Base})
    Game.Sub = {Deep = {Fn = function() return "deep" end}}
    Game.notAFunction = 3
  )lua");
  // OnApplicationPause lives in Base and Game itself has no such key, so a raw lookup would miss
  // it.
  EXPECT_EQ(vm.GetFunction("Game.OnApplicationPause").Call<std::string>(true), "paused") << "inherited through __index";
  EXPECT_EQ(vm.Call<std::string>("Game.Sub.Deep.Fn"), "deep");
  EXPECT_TRUE(vm.GetTable("Game.Sub").IsValid());
  EXPECT_TRUE(log->entries.empty());

  // The second argument turns off the warning for a miss; the two lookups below leave it on and so
  // produce the two warnings.
  EXPECT_FALSE(vm.GetFunction("Game.Missing", false).IsValid());
  EXPECT_TRUE(log->entries.empty()) << "not asked to log the miss";
  EXPECT_FALSE(vm.GetFunction("Game.notAFunction").IsValid());
  EXPECT_FALSE(vm.GetFunction("Nothing.At.All").IsValid());
  const auto warnings = log->Of(engine::LogType::Warning);
  ASSERT_EQ(warnings.size(), 2u) << log->Joined();
  EXPECT_NE(warnings[1].message.find("Nothing.At.All"), std::string::npos);
  EXPECT_EQ(vm.Call("Nothing.At.All"), lua::CallStatus::Missing);
  EXPECT_EQ(vm.GetTop(), 0);
}

TEST_F(LoaderTest, AStrictGlobalsTableDoesNotBreakLookups) {
  // With this metatable, reading an undefined global raises. The lookups from C++ therefore have
  // to catch the error and report a plain miss, with nothing left on the stack.
  Run(R"lua(
    setmetatable(_G, {__index = function(_, name) error("undefined global " .. name, 2) end})
    function Update() end
  )lua");
  EXPECT_TRUE(vm.GetFunction("Update").IsValid());
  EXPECT_FALSE(vm.GetFunction("Undefined", false).IsValid());
  EXPECT_EQ(vm.Call("Undefined"), lua::CallStatus::Missing);
  EXPECT_EQ(vm.GetTop(), 0);
}

}  // namespace
