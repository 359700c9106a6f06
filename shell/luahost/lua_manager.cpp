/*
 * Builds, starts, rebuilds and tears down the scripts' Lua machine. Init makes the loader and the
 * machine, opens the native modules, runs the registered binders and sets the search path.
 * InitStart then loads the listed bundles, runs Main.lua and Main(), and adds the looper last.
 * Close undoes this, releasing the handles the manager keeps before the machine they belong to,
 * and ResetLua chains teardown, Init and InitStart. Rebuilds asked for by scripts or by other
 * threads are queued on the main-thread dispatcher, so they run outside the call that asked.
 */
#include "luahost/lua_manager.h"

#include <algorithm>
#include <filesystem>

#include "core/app_const.h"
#include "diag/log.h"
#include "diag/run_health.h"
#include "diag/text_lines.h"
#include "diag/zv_debug.h"
#include "diag/zv_startup.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/runtime/application.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "lua/error.h"
#include "lua/modules/native_modules.h"
#include "lua/native_libraries.h"
#include "luahost/object_pool_manager.h"
#include "luahost/resource_manager.h"
#include "luahost/util.h"

namespace ZvFramework {

namespace fs = std::filesystem;

namespace {

// A minimal profiler the scripts can attach: counts calls per function while started.
constexpr const char* kProfilerModule = R"lua(
local profiler = { counts = {} }
function profiler.start(self)
  self.counts = {}
  debug.sethook(function()
    local info = debug.getinfo(2, "S")
    if info then
      local key = info.short_src .. ":" .. (info.linedefined or 0)
      self.counts[key] = (self.counts[key] or 0) + 1
    end
  end, "c")
end
function profiler.stop(self)
  debug.sethook()
end
return profiler
)lua";

}  // namespace

void LuaManager::OnCreate() { Init(); }

void LuaManager::Init() {
  s_instance = this;
  // A machine built over a running one: the old one and its looper go first, as in ResetLua.
  if (lua) {
    // Must come before Close, which empties `loop`: after it the component could no longer be
    // found here and would stay on the scene object.
    if (auto* looper = dynamic_cast<lua::Looper*>(loop.Get())) engine::Object::DestroyImmediate(looper);
    Close();
  }
  loader = std::make_unique<LuaLoader>();
  lua = std::make_unique<lua::Vm>();
  // The machine's load callback borrows this pointer without owning it, so the loader has to
  // outlive the machine; Close keeps to that by resetting `lua` first.
  LuaLoader* files = loader.get();
  lua->SetLoader([files](const std::string& name) -> std::optional<std::string> {
    auto bytes = files->ReadFile(name);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
  });
  lua->Open();
  OpenLibs();
  lua->SetTop(0);
  BindClasses(*lua);
  // Preloading only stores a function: the module text runs at the first require("profiler"), and
  // its closing `return profiler` becomes the module's value.
  lua->DoString(std::string("package.preload['profiler'] = function() ") + kProfilerModule + " end", "=profiler");
  lua->SetWaitHost(this);
  InitLuaPath();
}

void LuaManager::AddBinder(Binder bind) {
  if (std::find(s_binders.begin(), s_binders.end(), bind) == s_binders.end()) s_binders.push_back(bind);
}

void LuaManager::BindClasses(lua::Vm& vm) {
  for (Binder bind : s_binders) bind(vm);
}

void LuaManager::OpenLibs() {
  // The order of the runtime library: pb, sproto.core, lpeg, bit, socket.core, cjson, cjson.safe.
  lua::OpenNativeModules(*lua);
}

void LuaManager::OpenCJson() {
  if (!lua) return;
  lua->OpenLibraryLoaded("cjson", luaopen_cjson);
  lua->OpenLibraryLoaded("cjson.safe", luaopen_cjson_safe);
}

void LuaManager::OpenSProto() {
  if (lua) lua->OpenLibraryLoaded("sproto.core", luaopen_sproto_core);
}

void LuaManager::RunAfterLuaCall(void (LuaManager::*operation)()) {
  // The job holds a reference, not `this`; if that no longer yields a LuaManager when the job
  // runs, the cast gives null and the operation is skipped.
  engine::Ref<engine::Component> self(this);
  engine::MainThreadDispatcher::Enqueue([self, operation] {
    if (auto* manager = dynamic_cast<LuaManager*>(self.Get())) (manager->*operation)();
  });
}

void LuaManager::InitLuaPath() {
  // DataPath is used only when UpdateMode is on and ZvLoadingTest is off; the other three
  // combinations read from AssetDir under the writable data path.
  if (!AppConst::UpdateMode || AppConst::ZvLoadingTest) {
    AddSearchPath(engine::Application::writableDataPath() + "/" + AppConst::AssetDir);
  } else {
    AddSearchPath(Util::DataPath());
  }
}

void LuaManager::AddSearchPath(const std::string& path) {
  // Checked before the loader, so a relative path throws even while there is no loader to add it
  // to.
  if (!fs::path(path).is_absolute()) throw std::invalid_argument(path + " is not a full path");
  if (loader) loader->AddSearchPath(path);
}

void LuaManager::InitStart() {
  InitLuaBundle();
  ZvStartup::Inst().Stage("InitLuaBundle 结束", true);
  ZvStartup::Inst().Stage("lua.Start 结束", true);
  StartMain();
  ZvStartup::Inst().Stage("StartMain 结束", true);
  StartLooper();
}

void LuaManager::InitLuaBundle() {
  if (!loader) return;
  ZvGame::ZvDebug::Log("load", std::string("loader.beZip=") + (loader->beZip ? "True" : "False"));
  // With beZip off, or before the data directory exists, no bundle is loaded and startup simply
  // goes on to Main.lua.
  if (!loader->beZip || !fs::exists(Util::DataPath())) return;
  auto root = loader->LoadLuaBundle(AppConst::InitLuaBundle);
  if (!root) return;
  const auto list = root->LoadText(AppConst::LuaBundleFile);
  if (!list) {
    engine::Log::Error(std::string("LuaManager.InitLuaBundle: the bundle \"lua\" holds no ") + AppConst::LuaBundleFile);
    return;
  }
  engine::Log::Info(std::string("AppConst.LuaBundleFile=") + AppConst::LuaBundleFile);
  for (const auto& name : ZvGame::NonEmptyLines(*list)) loader->LoadLuaBundle(name);
}

void LuaManager::StartMain() {
  if (!lua) return;
  // The run goes on as before whatever fails here; RunHealth keeps the cause for the host.
  const auto errorsBefore = lua::UncaughtErrorCount();
  // Adds the last error's text only if the count has moved since StartMain began, so an older,
  // unrelated error is not blamed on Main.lua.
  const auto lastError = [errorsBefore] {
    return lua::UncaughtErrorCount() != errorsBefore ? ": " + lua::LastErrorText() : std::string();
  };
  if (!lua->DoFile("Main.lua")) RunHealth::GameFailed("Main.lua did not load or run" + lastError());
  ZvStartup::Inst().Stage("Main.lua 结束", true);
  // Looked up after Main.lua has run, because that script is what defines the global; the handle
  // is kept for later scene loads.
  levelLoaded = lua->GetFunction("OnLevelWasLoaded", true);
  ZvStartup::Inst().Stage("OnLevelWasLoaded 结束", true);
  lua::Function main = lua->GetFunction("Main", true);
  ZvStartup::Inst().Stage("lua.GetFunction(Main) 结束", true);
  if (!main) {
    RunHealth::GameFailed("Main.lua defines no global function Main");
  } else {
    // A fresh baseline: errors raised while Main.lua loaded must not count against Main(). A call
    // that returns true but still moved the count is reported as failed.
    const auto errorsBeforeMain = lua::UncaughtErrorCount();
    if (!main.Call() || lua::UncaughtErrorCount() != errorsBeforeMain)
      RunHealth::GameFailed("Main() raised an error: " + lua::LastErrorText());
  }
  ZvStartup::Inst().Stage("main.Call 结束", true);
}

void LuaManager::StartLooper() {
  if (!lua) return;
  auto* looper = sceneObject()->AddComponent<lua::Looper>();
  looper->SetVm(*lua);
  loop = engine::Ref<engine::Component>(looper);
}

void LuaManager::OnEnable() {
  m_sceneListener = engine::SceneManager::sceneLoaded().Add([this](const std::string& scene) { OnSceneLoaded(scene); });
}

void LuaManager::OnDisable() {
  // -1 means not subscribed, so a second disable removes nothing.
  if (m_sceneListener >= 0) engine::SceneManager::sceneLoaded().Remove(m_sceneListener);
  m_sceneListener = -1;
}

void LuaManager::OnSceneLoaded(const std::string&) {
  // The scene's index in the package's scene list (-1 for a scene that is not listed).
  if (levelLoaded) levelLoaded.Call(engine::SceneManager::ActiveSceneBuildIndex());
}

void LuaManager::ResetLua() {
  // A rebuild gets a looper of its own: the old component goes now.
  if (auto* looper = dynamic_cast<lua::Looper*>(loop.Get())) engine::Object::DestroyImmediate(looper);
  Close();
  Init();
  InitStart();
}

void LuaManager::ReloadAllCor() {
  try {
    engine::Ref<engine::Component> self(this);
    // The surrounding try covers only the queueing; ResetLua runs later, outside it.
    engine::MainThreadDispatcher::Enqueue([self] {
      if (auto* manager = dynamic_cast<LuaManager*>(self.Get())) manager->ResetLua();
    });
  } catch (const std::exception& e) {
    LOG::Error(e.what());
  }
}

// Order matters: the looper stops first, then the kept handles and cached paths go, then the
// machine, and the loader last. A repeated call finds everything empty and does nothing.
void LuaManager::Close() {
  if (auto* looper = dynamic_cast<lua::Looper*>(loop.Get())) looper->Stop();
  loop = {};
  levelLoaded = {};
  profiler = {};
  functions.Clear();
  if (lua) lua->Dispose();
  lua.reset();
  loader.reset();
}

void LuaManager::Destroy() {
  // Another manager may have taken the pointer in its own Init, so only this one's claim is
  // cleared.
  if (s_instance == this) s_instance = nullptr;
}

void LuaManager::OnDestroy() {
  Close();
  Destroy();
}

void LuaManager::AttachProfiler() {
  if (!lua || profiler) return;
  auto module = lua->Require("profiler");
  if (!module) return;
  // Require's result serves only as a success check; the table itself is taken from package.loaded
  // and passed to `start` as its self argument.
  profiler = lua->GetTable("package.loaded.profiler");
  if (lua::Function start = profiler.GetFunction("start")) start.Call(profiler);
}

void LuaManager::DetachProfiler() {
  if (!profiler) return;
  if (lua::Function stop = profiler.GetFunction("stop")) stop.Call(profiler);
  profiler = {};
}

lua::Function LuaManager::GetLuaFunction(const lua::FunctionPath* path, bool beLogMiss) {
  if (path == nullptr) return {};
  lua::Function function = path->Get();
  if (!function && beLogMiss) engine::Log::Warning("Lua function " + path->path() + " not found");
  return function;
}

void LuaManager::CallLuaFunction(const lua::FunctionPath* path, bool beLogMiss) {
  if (path != nullptr && path->Call() == lua::CallStatus::Missing && beLogMiss)
    engine::Log::Warning("Lua function " + path->path() + " not found");
}

bool LuaManager::DoFile(const std::string& filename) { return lua && lua->DoFile(filename); }

bool LuaManager::IsLuaBundle(const std::string& bundleName) const {
  return loader && loader->ContainsBundle(bundleName);
}

void LuaManager::LuaGC() {
  if (lua) lua->Collect();
}

}  // namespace ZvFramework
