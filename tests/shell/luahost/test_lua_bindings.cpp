// What the scripts see of the shell: qualified and short names, overload errors, static
// settings written from Lua, destroyed objects, assets through the managers.

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "core/timer_manager.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/scene/template_object.h"
#include "engine/threading/thread_pool.h"
#include "luahost/lua_behaviour.h"
#include "luahost/object_pool_manager.h"
#include "luahost/thread_manager.h"
#include "shell/luahost/bundle_fixture.h"
#include "shell/luahost/lua_cases.h"
#include "shell/luahost/lua_fixture.h"
#include "update/update_manager.h"

using namespace ZvFramework;

namespace {

// Each test runs a short Lua script through Run, which says whether the script ended without an
// error, and then reads the globals the script set with Global, which gives an empty optional when
// there is no such value. AppConst, AppFacade and UpdateManager hold state outside the Lua
// machine, so a script's writes show up directly in the C++ checks. Asset tests write their bundle
// files first, then add and start the ResourceManager, and only then run the script.
class LuaBindingsTest : public zvtest::LuaShellTest {};

TEST_F(LuaBindingsTest, ClassesAreReachableByQualifiedAndShortName) {
  // Both spellings must compare equal inside Lua, so a script may mix them freely.
  ASSERT_TRUE(
      Run("same = (ZvGame.ZvDebug == ZvDebug) and (ZvFramework.Util == Util) and (ZvFramework.AppConst == AppConst)"));
  EXPECT_EQ(Global<bool>("same"), true);
  zvtest::LogCapture log;
  // One call uses the short name and the other the qualified one. YLog wraps its text in a colour
  // tag, so 'gold' arrives in the log as marked-up text.
  ASSERT_TRUE(Run("ZvDebug.Log('load', 'flagged'); ZvGame.ZvDebug.YLog('gold')"));
  EXPECT_TRUE(log.Contains("flagged"));
  EXPECT_TRUE(log.Contains("<color=#FFD700>gold</color>"));
}

TEST_F(LuaBindingsTest, ACallThatFitsNoOverloadNamesTheMethod) {
  // pcall turns the raised error into false plus a message, so the script itself still ends
  // normally and Run stays true.
  ASSERT_TRUE(Run("ok, message = pcall(ZvDebug.Log, 'a', 'b', 'c')"));
  EXPECT_EQ(Global<bool>("ok"), false);
  // value_or("") makes a missing message fail here too, because nothing is found in an empty
  // string.
  EXPECT_NE(Global<std::string>("message").value_or("").find("invalid arguments to method: ZvGame.ZvDebug.Log"),
            std::string::npos);
}

TEST_F(LuaBindingsTest, AppConstIsReadAndWrittenFromLua) {
  AppConst::Version = "3.0.0.1";
  // GamePort is a string setting, hence the quotes around 9999 in the script and in the check
  // below.
  ASSERT_TRUE(Run("version = AppConst.AppVersion\nAppConst.UpdateMode = false\nAppConst.GamePort = '9999'"));
  EXPECT_EQ(Global<std::string>("version"), "3.0.0.1_PROD");
  EXPECT_FALSE(AppConst::UpdateMode);
  EXPECT_EQ(AppConst::GamePort, "9999");
}

TEST_F(LuaBindingsTest, ADestroyedSceneObjectReadsAsNilAndDoesNotCrash) {
  engine::SceneObject* go = engine::SceneObject::Create("doomed");
  lua->Vm()->SetGlobal("go", go);
  // Reading the name while the object lives shows that the binding works, so the later failure can
  // only come from the destruction.
  ASSERT_TRUE(Run("before = IsNil(go); name = go.name"));
  EXPECT_EQ(Global<bool>("before"), false);
  EXPECT_EQ(Global<std::string>("name"), "doomed");
  // The C++ object goes at once while the Lua global still refers to it. From here on only Lua may
  // touch go, since the C++ pointer no longer has an object behind it.
  engine::Object::DestroyImmediate(go);
  // IsNil is how a script asks about a destroyed object. Reading a member raises a Lua error
  // instead, which pcall catches, and only its first result is kept in ok.
  ASSERT_TRUE(Run("after = IsNil(go); ok = pcall(function() return go.name end)"));
  EXPECT_EQ(Global<bool>("after"), true);
  EXPECT_EQ(Global<bool>("ok"), false);
}

TEST_F(LuaBindingsTest, ScriptsLoadAssetsAndTemplatesThroughTheResourceManager) {
  // The manifest names ui_hello with no dependencies. The script asks for 'ui/hello', and the
  // slash becomes an underscore in the bundle's name.
  zvtest::WriteManifestBundle(package() / "StreamingAssets.assetbundle", {{"ui_hello", {}}});
  engine::AssetBundleWriter writer;
  writer.AddText("hello.txt", "hi from a bundle");
  // A template is stored as the bytes of its JSON text. The child "Title" is there so that the
  // script can prove the whole tree was built and not just the root.
  const std::string templ = R"({"name": "Panel", "children": [{"name": "Title"}]})";
  writer.Add("Panel", engine::AssetType::Template, std::vector<uint8_t>(templ.begin(), templ.end()));
  zvtest::WriteBytes(package() / "ui_hello.assetbundle", zvtest::PlainBundleFile(writer));
  // The manager is started after both files are on disk, so the manifest and the bundle are there
  // for it to find.
  auto* resources = AppFacade::Instance().AddManager<ResourceManager>(ManagerName::Resource);
  resources->InitStartUp();
  // The text is loaded with its extension and the template without one, just as each was named
  // when added to the writer.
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
  // The path goes in as a global and not as part of the script text, so backslashes or quotes in
  // it need no escaping.
  lua->Vm()->SetGlobal("path", (package() / "extra.assetbundle").string());
  // A file that doesn't exist must give a value that IsNil accepts, not an error: Run would return
  // false if the second LoadFromFile raised.
  ASSERT_TRUE(
      Run("local b = GameManager.LoadFromFile(path)\nnote = b:LoadAsset('note.txt').text\nmissing = "
          "IsNil(GameManager.LoadFromFile(path .. '.none'))"));
  EXPECT_EQ(Global<std::string>("note"), "opened from Lua");
  EXPECT_EQ(Global<bool>("missing"), true);
}

TEST_F(LuaBindingsTest, ScriptsMakeTheirOwnVersionCheck) {
  // A Lua function is accepted as the completion callback of an object made with New. The last
  // part also checks that the short class name is the same class as the qualified one.
  ASSERT_TRUE(Run(
      "local check = Version.CheckGameVersion.New()\n"
      "check.OnCompleteCB = function() end\nmade = not IsNil(check) and CheckGameVersion == Version.CheckGameVersion"));
  EXPECT_EQ(Global<bool>("made"), true);
}

TEST_F(LuaBindingsTest, SingletonsAreReachedThroughTheirInstance) {
  // The singleton outlives each test, so values left by an earlier one are cleared before the
  // script writes its own.
  UpdateManager::Instance().ResetForTests();
  // Instance is read like a field, without a call, and methods on it take the colon.
  // allAssetsModule is read from the class itself, not from the instance.
  ASSERT_TRUE(
      Run("UpdateManager.Instance.hotresUpdateUrl = 'http://cdn/x'\n"
          "need = UpdateManager.Instance:NeedUpdate(0)\nall = UpdateManager.allAssetsModule"));
  EXPECT_EQ(UpdateManager::Instance().hotresUpdateUrl, "http://cdn/x");
  EXPECT_EQ(Global<bool>("need"), false);
  EXPECT_EQ(Global<int>("all"), 2047);
  // Clears the URL written by the script so that it doesn't reach the next test.
  UpdateManager::Instance().ResetForTests();
}

// The scripts here fill a table named cases with rows of label, actual value and expected value,
// where the text "nil" stands for an actual nil. CaseFailures gives an empty string when all rows
// match. A row's value is taken when the row is built, so a check that depends on a later step has
// to be added after that step.
class ManagerScriptTest : public zvtest::LuaCasesTest {};

TEST_F(ManagerScriptTest, ResourceManagerCountsBundlesAndDependenciesFromLua) {
  // A chain of two links: ui_main needs ui_common, which needs arts_font. Loading ui_main must
  // therefore reach arts_font although ui_main doesn't name it.
  zvtest::WriteManifestBundle(package() / "StreamingAssets.assetbundle",
                              {{"ui_main", {"ui_common"}}, {"ui_common", {"arts_font"}}, {"arts_font", {}}});
  // Every bundle named in the manifest gets a file, since loading ui_main opens its dependencies
  // as well.
  for (const char* name : {"ui_main", "ui_common", "arts_font"})
    zvtest::WriteTextBundle(package() / (std::string(name) + ".assetbundle"), {{"a.txt", name}});
  AppFacade::Instance().AddManager<ResourceManager>(ManagerName::Resource)->InitStartUp();
  // LoadSprite and LoadAssetBundle bring ui_main and both dependencies to 2, and UnLoadSprite
  // takes them to 1. UnLoadDependencies leaves ui_main at 1 and the others at 0; LoadDependencies
  // puts ui_common back to 1. loadOneBundle raises ui_main to 2, so it takes two realUnLoad calls
  // to remove its entry. The last three unload calls then name a bundle that is no longer loaded
  // and must simply not raise. Lists from the manager count from 0, unlike Lua tables.
  EXPECT_EQ(CaseFailures(R"(
    local res = LuaHelper.GetResourceManager()
    local function count(name) local e = res.bundles:Get(name); return e and e.referenceCount or 0 end
    local sprite = res:LoadSprite("ui/main", "a.txt")          -- no texture of that name: nil, still counted
    local bundle = res:LoadAssetBundle("ui_main")
    local peek = res:GetAssetBundle("ui_main")
    local deps = {"seed"}
    res:FindDependencies("ui_main", deps)
    cases = {
      {"LoadSprite of a text is nil", sprite, "nil"},
      {"two loads", count("ui_main"), 2},
      {"dependencies counted", count("arts_font"), 2},
      {"GetAssetBundle does not count", peek ~= nil and count("ui_main") == 2, true},
      {"the same bundle", peek:Contains("a.txt"), true},
      {"GetAssetBundle of an unloaded one", res:GetAssetBundle("arts_none"), "nil"},
      {"FindDependencies appends", table.concat(deps, ","), "seed,ui_common,arts_font"},
      {"GetAllDependencies", res:GetAllDependencies("ui_main").Count, 2},
      {"manifest", res.manifest:GetDirectDependencies("ui_common")[0], "arts_font"},
      {"resident at creation", res.residentBundleNames:Get("arts_sound"), true},
      {"a resident added from Lua", (function() res:AddResidentBundleName("ui_extra"); return res.residentBundleNames:Get("ui_extra") end)(), true},
      {"not resident", res.residentBundleNames:Get("ui_main"), "nil"},
    }
    res:UnLoadSprite("ui/main", "a.txt", false)
    table.insert(cases, {"UnLoadSprite released one", count("ui_main"), 1})
    table.insert(cases, {"and its dependencies", count("ui_common"), 1})
    res:UnLoadDependencies("ui_main", false)
    table.insert(cases, {"UnLoadDependencies leaves the bundle", count("ui_main"), 1})
    table.insert(cases, {"drops the dependencies", count("arts_font"), 0})
    res:LoadDependencies("ui_main")
    table.insert(cases, {"LoadDependencies", count("ui_common"), 1})
    local entry = res:loadOneBundle("ui_main")
    table.insert(cases, {"loadOneBundle counts", entry.referenceCount, 2})
    table.insert(cases, {"its name", entry.bundleName, "ui_main"})
    res:realUnLoad("ui_main", false)
    res:realUnLoad("ui_main", false)
    table.insert(cases, {"realUnLoad to zero forgets it", res.bundles:Get("ui_main"), "nil"})
    res:UnLoadVideoClip("ui/main", "v", false); res:UnLoadAudioClip("ui/main", "a", false)
    res:UnLoadMaterial("ui/main", "m", false)
  )"),
            "");
}

TEST_F(ManagerScriptTest, TimerEventsWrittenInLuaRunStopAndGo) {
  auto* timers = AppFacade::Instance().AddManager<TimerManager>(ManagerName::Timer);
  lua->Vm()->SetGlobal("timers", timers);
  // Adding a twice must not make it tick twice. The first run calls a and c, so the ticks read 1,
  // 0, 1. Removal only sets a mark, which ResumeTimerEvent can still clear, as it does for c. The
  // marked a is not called again and is dropped by the next run, so two runs give "c,c". Two
  // entries stay: c and the stopped b.
  EXPECT_EQ(CaseFailures(R"(
    calls = {}
    local function target(tag) return { TimerUpdate = function(self) table.insert(calls, tag) end } end
    local a, b, c = TimerInfo.New("A", target("a")), TimerInfo.New("B", target("b")), TimerInfo.New("C", target("c"))
    timers:AddTimerEvent(a); timers:AddTimerEvent(b); timers:AddTimerEvent(c); timers:AddTimerEvent(a)
    timers:StopTimerEvent(b)
    timers:Run()
    cases = {
      {"stopped one skipped", table.concat(calls, ","), "a,c"},
      {"ticks", a.tick .. b.tick .. c.tick, "101"},
      {"stop flag", b.stop, true},
      {"class name", c.className, "C"},
    }
    timers:RemoveTimerEvent(c)
    table.insert(cases, {"marked for removal", c["delete"], true})
    timers:ResumeTimerEvent(c)
    table.insert(cases, {"resume clears the mark", c["delete"], false})
    timers:RemoveTimerEvent(a)
    calls = {}
    timers:Run()
    timers:Run()
    table.insert(cases, {"removed at the end of a run", table.concat(calls, ","), "c,c"})
    table.insert(cases, {"what is left", timers.objects.Count, 2})
    table.insert(cases, {"the target comes back", a.target.TimerUpdate ~= nil, true})
    timers.Interval = 2.5
    table.insert(cases, {"interval", timers.Interval, 2.5})
  )"),
            "");
}

TEST_F(ManagerScriptTest, ThreadManagerClampsAndHandsLuaWorkBackToTheMainThread) {
  // The dispatcher must sit in the scene, because its frame update is what runs the queued Lua
  // function on the main thread.
  engine::SceneObject::Create("dispatcher")->AddComponent<engine::MainThreadDispatcher>();
  ThreadManager::ResetForTests();
  // Before Init the worker limit equals Min, which is 2. The queued function gets its state table
  // as an argument and copies 7 out of it.
  ASSERT_TRUE(Run(R"(
    bounds = ThreadManager.Min .. "-" .. ThreadManager.Max
    before = ThreadManager.MaxWorkerThreads
    ThreadManager.Init()
    w = ThreadManager.MaxWorkerThreads
    ThreadManager.QueueUserWorkItem(function(state) got = state.n end, { n = 7 })
    local e = ThreadEvent.New(); e.Key = "k"; key = e.Key
  )"));
  EXPECT_EQ(Global<std::string>("bounds"), "2-10");
  EXPECT_EQ(Global<int>("before"), 2);
  // The limit after Init may differ between machines, so only the range is checked. The fallback 0
  // lies below Min and makes a missing value fail.
  const int w = Global<int>("w").value_or(0);
  EXPECT_TRUE(w >= ThreadManager::Min && w <= ThreadManager::Max) << w;
  EXPECT_EQ(Global<std::string>("key"), "k");
  EXPECT_FALSE(Global<int>("got").has_value());  // never during the calling script
  // The worker has to finish before the frame is stepped. Otherwise the single frame could pass
  // before the work was handed back, and got would still be empty.
  engine::ThreadPool::Instance().WaitIdle();
  StepFrames(1);
  EXPECT_EQ(Global<int>("got"), 7);
  ThreadManager::ResetForTests();
}

TEST_F(ManagerScriptTest, BaseReachesTheRegistryAndRegistersViews) {
  auto* panel = engine::SceneObject::Create("Panel")->AddComponent<LuaBehaviour>();
  lua->Vm()->SetGlobal("panel", panel);
  // No TimerManager is added in this test, so the panel's property gives nil. The pcall rows only
  // check that registering and removing a view raise nothing; as pcall isn't last in its row, Lua
  // keeps just its first result there.
  EXPECT_EQ(CaseFailures(R"(
    cases = {
      {"facade", panel.facade:GetManager("LuaManager"), LuaManager.Instance},
      {"same facade", AppFacade.Instance:HasCommand("NoSuchCommand"), false},
      {"cached manager", panel.LuaManager, LuaManager.Instance},
      {"unregistered", panel.TimerManager, "nil"},
      {"register a view", pcall(function() panel:RegisterMessage(panel, {"UpdateMessage"}) end), true},
      {"remove it", pcall(function() panel:RemoveMessage(panel, {"UpdateMessage"}) end), true},
    }
  )"),
            "");
}

TEST_F(ManagerScriptTest, SceneObjectPoolsShowTheirSettings) {
  auto templ = engine::TemplateObject::Parse(R"({"name": "Coin"})", nullptr);
  ASSERT_TRUE(templ);
  // Lua is given the address of this local, so it has to stay alive while the script runs.
  engine::TemplateAsset coin("Coin", {}, *templ);
  lua->Vm()->SetGlobal("coin", &coin);
  AppFacade::Instance().AddManager<ObjectPoolManager>(ManagerName::ObjectPool);
  // The pool starts with 2 objects and Get hands out one before the rows are built, so
  // availableCount reads 2 - 1 = 1.
  EXPECT_EQ(CaseFailures(R"(
    local pools = LuaHelper.GetPoolManager()
    local pool = pools:CreatePool("coins", 2, 5, coin)
    local first = pools:Get("coins")
    cases = {
      {"name", pool.poolName, "coins"},
      {"size", pool.poolSize, 2},
      {"max", pool.maxSize, 5},
      {"root", pool.poolRoot.name, "ObjectPool"},
      {"one left", pool.availableCount, 1},
      {"handed out", first ~= nil, true},
    }
  )"),
            "");
}

}  // namespace
