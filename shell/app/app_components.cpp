/*
 * Joins the layers of the shell: it hands lower layers the callbacks they use to reach higher
 * ones, and tells the engine which component class stands behind each name. Both
 * RegisterAppComponents and BindShellClasses install the hooks first, because the list of Lua
 * binders is filled there. The first then registers component types for the player, while the
 * second binds the Lua classes to a state it is given. ResetShellForTests works on the static
 * state that a run leaves behind, so that the next run in the same process starts from defaults.
 */
#include "app/app_components.h"

#include "app/app_bindings.h"
#include "app/app_main.h"
#include "app/game_manager.h"
#include "app/main.h"
#include "app/start_up_command.h"
#include "core/app_const.h"
#include "core/core_bindings.h"
#include "core/dont_destroy_object.h"
#include "core/facade.h"
#include "crypto/crypto_bindings.h"
#include "diag/diag_bindings.h"
#include "diag/log.h"
#include "diag/zv_startup.h"
#include "dialogs/abonormal.h"
#include "dialogs/dialogs_bindings.h"
#include "download/download_bindings.h"
#include "download/nexo_download_comp.h"
#include "download/www_comp.h"
#include "engine/scene/component_registry.h"
#include "engine/ui/text.h"
#include "fish/fish_bindings.h"
#include "fish/path_comp.h"
#include "fish/path_mgr.h"
#include "formats/formats_bindings.h"
#include "localization/localization_bindings.h"
#include "luahost/engine_audio_bindings.h"
#include "luahost/engine_skeleton_bindings.h"
#include "luahost/lua_behaviour.h"
#include "luahost/lua_manager.h"
#include "luahost/luahost_bindings.h"
#include "luahost/thread_manager.h"
#include "net/net_bindings.h"
#include "net/network_manager.h"
#include "platform/platform_bindings.h"
#include "platform/web_post.h"
#include "slots/slot_config.h"
#include "slots/slot_window.h"
#include "slots/slots_bindings.h"
#include "sound/sound_bindings.h"
#include "ui/ui_bindings.h"
#include "update/asyn_load_scene.h"
#include "update/check_game_version.h"
#include "update/loading_mono.h"
#include "update/loading_stage.h"
#include "update/res_download_comp.h"
#include "update/update_bindings.h"
#include "update/update_progress.h"

namespace ZvFramework {

namespace {

// The calls that go from a lower layer to a higher one are installed here, before anything runs:
// telemetry for the log pipeline's crash reports and the stage marks, the managers behind
// "StartUp", the root component the update runs on, and every subsystem's Lua classes.
void InstallShellHooks() {
  // The callbacks capture nothing and look up their target when called, so they can be installed
  // before the objects they report to are in use.
  LOG::SetCrashReport([](const std::string& text) { WebPost::GameDotCashLog(text, nullptr); });
  ZvStartup::Inst().SetStageReport([](const std::string& line) { WebPost::Instance().PostDot(line); });
  AppFacade::SetStartUpCommand(CommandOf<StartUpCommand>());
  // The root is asked for at each call instead of being captured, since the hooks are installed
  // before the first scene creates an AppMain.
  Version::CheckGameVersion::SetRoutineHost([]() -> engine::Component* { return AppMain::Instance(); });
  // Binders are added in the order of this list. A new subsystem has to be listed here for its
  // classes to reach the scripts by this path.
  for (LuaManager::Binder bind :
       {&BindEngineClasses,         &BindEngineUiClasses, &BindEngineAudioClasses,
        &BindEngineSkeletonClasses, &BindCryptoClasses,   &BindCoreClasses,
        &BindDiagClasses,           &BindLuahostClasses,  &BindFormatClasses,
        &BindPlatformClasses,       &BindNetClasses,      &VuRaRu::Download::BindDownloadClasses,
        &BindLocalizationClasses,   &BindDialogClasses,   &BindSoundClasses,
        &BindUiToolkitClasses,      &BindFishClasses,     &Slots::BindSlotClasses,
        &BindUpdateClasses,         &BindAppClasses})
    LuaManager::AddBinder(bind);
}

}  // namespace

// The hooks come first: BindClasses works from the binders that InstallShellHooks adds, and a
// caller that only wants the Lua classes has not registered any components.
void BindShellClasses(lua::Vm& vm) {
  InstallShellHooks();
  LuaManager::BindClasses(vm);
}

void RegisterAppComponents() {
  InstallShellHooks();
  RegisterFishComponents();
  auto& registry = engine::ComponentRegistry::Instance();
  // The Has test before each Register call in this function keeps an existing entry, so calling
  // the function again does not register these names twice. The string is the lookup key and has
  // to match the name used in the templates.
  if (!registry.Has("AppMain")) registry.Register<AppMain>("AppMain");
  if (!registry.Has("Main")) registry.Register<Main>("Main");
  if (!registry.Has("DontDestroyObject")) registry.Register<DontDestroyObject>("DontDestroyObject");
  if (!registry.Has("Text")) registry.Register<engine::Text>("Text");
  if (!registry.Has("LuaBehaviour")) registry.Register<LuaBehaviour>("LuaBehaviour");
  if (!registry.Has("EventTriggerListener")) registry.Register<EventTriggerListener>("EventTriggerListener");
  if (!registry.Has("DragBehaviour")) registry.Register<DragBehaviour>("DragBehaviour");
  if (!registry.Has("DropBehaviour")) registry.Register<DropBehaviour>("DropBehaviour");
  if (!registry.Has("MyDrag")) registry.Register<MyDrag>("MyDrag");
  if (!registry.Has("ResDownloadComp")) registry.Register<ResDownloadComp>("ResDownloadComp");
  // The key leaves out the namespace. Two classes with the same short name in different namespaces
  // would share one key, and the Has test would drop the second.
  if (!registry.Has("NexoDownloadComp")) registry.Register<VuRaRu::Download::NexoDownloadComp>("NexoDownloadComp");
  if (!registry.Has("WWWComp")) registry.Register<VuRaRu::Download::WWWComp>("WWWComp");
  if (!registry.Has("LoadingMono")) registry.Register<LoadingMono>("LoadingMono");
  if (!registry.Has("AsynLoadScene")) registry.Register<AsynLoadScene>("AsynLoadScene");
  RegisterUiToolkitComponents();
  RegisterPlatformComponents();
  if (!registry.Has("SlotMachineConfig")) registry.Register<Slots::SlotMachineConfig>("SlotMachineConfig");
  if (!registry.Has("SlotBoardConfig")) registry.Register<Slots::SlotBoardConfig>("SlotBoardConfig");
  if (!registry.Has("SlotReelConfig")) registry.Register<Slots::SlotReelConfig>("SlotReelConfig");
  if (!registry.Has("HoldReelConfig")) registry.Register<Slots::HoldReelConfig>("HoldReelConfig");
  if (!registry.Has("SlotWindowAnimator")) registry.Register<Slots::SlotWindowAnimator>("SlotWindowAnimator");
  if (!registry.Has("SlotWindowSkelAnim")) registry.Register<Slots::SlotWindowSkelAnim>("SlotWindowSkelAnim");
  // State machine behaviours go to the animator's own table, not to the component registry, and
  // are registered on each call without a Has test.
  engine::Animator::RegisterBehaviour<Slots::SlotWindowOpenStateMachineBehavior>("SlotWindowOpenStateMachineBehavior");
  engine::Animator::RegisterBehaviour<Slots::SlotWindowCloseStateMachineBehavior>(
      "SlotWindowCloseStateMachineBehavior");
}

void ResetShellForTests() {
  LOG::CloseLog();
  // InitConfig leaves a setting alone when its optional key is absent. Without this reset, a run
  // with "GM" set to "true" would pass that value on to a later run whose config.txt has no "GM".
  AppConst::ResetToDefaults();
  AppFacade::ResetForTests();
  GameManager::ResetForTests();
  Abonormal::ResetForTests();
  LoadingStage::ResetForTests();
  UpdateProgress::ResetForTests();
  ThreadManager::ResetForTests();
  NetworkManager::ResetForTests();
  PathMgr::ResetForTests();
  PathComp::ResetStaticsForTests();
  // These statics have no reset function of their own, so each is put back by hand; a field added
  // to AsynLoadSceneGlobe needs a line here too.
  AsynLoadSceneGlobe::nextSceneIndex = 0;
  AsynLoadSceneGlobe::hotres = 0;
  AsynLoadSceneGlobe::loadhandler = {};
}

}  // namespace ZvFramework
