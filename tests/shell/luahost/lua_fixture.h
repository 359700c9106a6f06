/*
 * Gives each test a fresh shell with a Lua machine whose scripts are loose files. Script puts a
 * file in the tree, Run executes a chunk and Global reads back what it left in a global variable.
 */
#pragma once
// A shell with a registered Lua manager on a "GameManager" object, scripts read as files from
// the data directory's resource tree.

#include "core/app_const.h"
#include "core/facade.h"
#include "core/manager_name.h"
#include "luahost/lua_manager.h"
#include "luahost/resource_manager.h"
#include "shell/shell_fixture.h"

namespace zvtest {

class LuaShellTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The modes are set before the Lua manager is added, so it starts with loose files and not
    // with bundles.
    ZvFramework::AppConst::UpdateMode = true;
    ZvFramework::AppConst::LuaBundleMode = false;
    ZvFramework::AppConst::Environment = "DEV";
    std::filesystem::create_directories(tree());
    host = engine::SceneObject::Create("GameManager");
    lua = ZvFramework::AppFacade::Instance().AddManager<ZvFramework::LuaManager>(ZvFramework::ManagerName::Lua);
  }

  std::filesystem::path tree() const { return data() / "StreamingAssets"; }
  void Script(const std::string& relative, const std::string& code) { WriteFile(tree() / relative, code); }
  // The leading "=" makes Lua show the chunk name as plain "test" in error messages.
  bool Run(const std::string& code) { return lua->Vm()->DoString(code, "=test"); }
  template <class T>
  std::optional<T> Global(const std::string& name) {
    return lua->Vm()->GetGlobal<T>(name);
  }

  engine::SceneObject* host = nullptr;
  ZvFramework::LuaManager* lua = nullptr;
};

}  // namespace zvtest
