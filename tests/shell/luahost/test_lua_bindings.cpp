// What the scripts see of the shell: qualified and short names, overload errors, static
// settings written from Lua, destroyed objects, assets through the managers.

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "shell/luahost/bundle_fixture.h"
#include "shell/luahost/lua_fixture.h"
#include "update/update_manager.h"

using namespace ZvFramework;

namespace {

// Runs short scripts against the bound classes and compares what Lua sees with the state on the
// C++ side. Values pass in through SetGlobal or static fields and come back through globals read
// with Global. The asset tests also write bundles first, and the managers a script asks for must
// be registered before it runs.
class LuaBindingsTest : public zvtest::LuaShellTest {};

TEST_F(LuaBindingsTest, ClassesAreReachableByQualifiedAndShortName) {
  // The comparison is of the class tables themselves, so both names must lead to the same table
  // and not to two copies.
  ASSERT_TRUE(
      Run("same = (ZvGame.ZvDebug == ZvDebug) and (ZvFramework.Util == Util) and (ZvFramework.AppConst == AppConst)"));
  EXPECT_EQ(Global<bool>("same"), true);
  zvtest::LogCapture log;
  ASSERT_TRUE(Run("ZvDebug.Log('load', 'flagged'); ZvGame.ZvDebug.YLog('gold')"));
  EXPECT_TRUE(log.Contains("flagged"));
  EXPECT_TRUE(log.Contains("<color=#FFD700>gold</color>"));
}

TEST_F(LuaBindingsTest, ACallThatFitsNoOverloadNamesTheMethod) {
  // Three strings fit no form of Log. The call uses the short name, yet the message gives the
  // qualified one.
  ASSERT_TRUE(Run("ok, message = pcall(ZvDebug.Log, 'a', 'b', 'c')"));
  EXPECT_EQ(Global<bool>("ok"), false);
  EXPECT_NE(Global<std::string>("message").value_or("").find("invalid arguments to method: ZvGame.ZvDebug.Log"),
            std::string::npos);
}

TEST_F(LuaBindingsTest, AppConstIsReadAndWrittenFromLua) {
  AppConst::Version = "3.0.0.1";
  // AppVersion is put together from Version and a suffix. The fixture sets UpdateMode to true, so
  // finding it false afterwards proves that the write from Lua arrived.
  ASSERT_TRUE(Run("version = AppConst.AppVersion\nAppConst.UpdateMode = false\nAppConst.GamePort = '9999'"));
  EXPECT_EQ(Global<std::string>("version"), "3.0.0.1_PROD");
  EXPECT_FALSE(AppConst::UpdateMode);
  EXPECT_EQ(AppConst::GamePort, "9999");
}

TEST_F(LuaBindingsTest, ADestroyedSceneObjectReadsAsNilAndDoesNotCrash) {
  engine::SceneObject* go = engine::SceneObject::Create("doomed");
  lua->Vm()->SetGlobal("go", go);
  ASSERT_TRUE(Run("before = IsNil(go); name = go.name"));
  EXPECT_EQ(Global<bool>("before"), false);
  EXPECT_EQ(Global<std::string>("name"), "doomed");
  engine::Object::DestroyImmediate(go);
  // The Lua variable outlives the object it refers to. IsNil is the way to ask about it; reading a
  // field raises a Lua error, which pcall turns into false.
  ASSERT_TRUE(Run("after = IsNil(go); ok = pcall(function() return go.name end)"));
  EXPECT_EQ(Global<bool>("after"), true);
  EXPECT_EQ(Global<bool>("ok"), false);
}

TEST_F(LuaBindingsTest, ScriptsLoadAssetsAndTemplatesThroughTheResourceManager) {
  // The manifest and the file use "ui_hello" while the script asks for "ui/hello": the slash in a
  // bundle name becomes an underscore on disk.
  zvtest::WriteManifestBundle(package() / "StreamingAssets.assetbundle", {{"ui_hello", {}}});
  engine::AssetBundleWriter writer;
  writer.AddText("hello.txt", "hi from a bundle");
  const std::string templ = R"({"name": "Panel", "children": [{"name": "Title"}]})";
  // A template is stored as the bytes of its JSON text, and Instantiate builds the object and its
  // child "Title" from it.
  writer.Add("Panel", engine::AssetType::Template, std::vector<uint8_t>(templ.begin(), templ.end()));
  zvtest::WriteBytes(package() / "ui_hello.assetbundle", zvtest::PlainBundleFile(writer));
  // The script fetches this manager through LuaHelper, so it has to be registered and started
  // before the script runs.
  auto* resources = AppFacade::Instance().AddManager<ResourceManager>(ManagerName::Resource);
  resources->InitStartUp();
  ASSERT_TRUE(Run(R"(
    local res = LuaHelper.GetResourceManager()
    text = res:LoadText('ui/hello', 'hello.txt').text
    local panel = res:LoadPrefab('ui/hello', 'Panel'):Instantiate()
    title = panel:Find('Title').name
  )"));
  EXPECT_EQ(Global<std::string>("text"), "hi from a bundle");
  EXPECT_EQ(Global<std::string>("title"), "Title");
}

TEST_F(LuaBindingsTest, ScriptsOpenBundleFilesThemselves) {
  zvtest::WriteTextBundle(package() / "extra.assetbundle", {{"note.txt", "opened from Lua"}});
  // The script opens the file by its full path, so neither a manifest nor a resource manager is
  // set up here. A path without a file gives a value that IsNil accepts, not an error.
  lua->Vm()->SetGlobal("path", (package() / "extra.assetbundle").string());
  ASSERT_TRUE(
      Run("local b = GameManager.LoadFromFile(path)\nnote = b:LoadAsset('note.txt').text\nmissing = "
          "IsNil(GameManager.LoadFromFile(path .. '.none'))"));
  EXPECT_EQ(Global<std::string>("note"), "opened from Lua");
  EXPECT_EQ(Global<bool>("missing"), true);
}

TEST_F(LuaBindingsTest, ScriptsMakeTheirOwnVersionCheck) {
  ASSERT_TRUE(Run(
      "local check = Version.CheckGameVersion.New()\n"
      "check.OnCompleteCB = function() end\nmade = not IsNil(check) and CheckGameVersion == Version.CheckGameVersion"));
  EXPECT_EQ(Global<bool>("made"), true);
}

TEST_F(LuaBindingsTest, SingletonsAreReachedThroughTheirInstance) {
  // The singleton lives longer than a test, so it is reset both before and after; otherwise the
  // address set here would reach later tests.
  UpdateManager::Instance().ResetForTests();
  ASSERT_TRUE(
      Run("UpdateManager.Instance.hotresUpdateUrl = 'http://cdn/x'\n"
          "need = UpdateManager.Instance:NeedUpdate(0)\nall = UpdateManager.allAssetsModule"));
  EXPECT_EQ(UpdateManager::Instance().hotresUpdateUrl, "http://cdn/x");
  EXPECT_EQ(Global<bool>("need"), false);
  EXPECT_EQ(Global<int>("all"), 2047);
  UpdateManager::Instance().ResetForTests();
}

}  // namespace
