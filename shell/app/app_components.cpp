#include "app/app_components.h"

#include "app/app_const.h"
#include "app/app_main.h"
#include "app/dont_destroy_object.h"
#include "app/facade.h"
#include "app/game_manager.h"
#include "app/main.h"
#include "diag/abonormal.h"
#include "diag/log.h"
#include "engine/scene/component_registry.h"
#include "engine/ui/text.h"
#include "luahost/lua_behaviour.h"
#include "luahost/thread_manager.h"
#include "net/network_manager.h"
#include "update/loading_mono.h"
#include "update/loading_stage.h"
#include "update/update_progress.h"

namespace ZvFramework {

void RegisterAppComponents() {
  auto& registry = engine::ComponentRegistry::Instance();
  if (!registry.Has("AppMain")) registry.Register<AppMain>("AppMain");
  if (!registry.Has("Main")) registry.Register<Main>("Main");
  if (!registry.Has("DontDestroyObject")) registry.Register<DontDestroyObject>("DontDestroyObject");
  if (!registry.Has("Text")) registry.Register<engine::Text>("Text");
  if (!registry.Has("LuaBehaviour")) registry.Register<LuaBehaviour>("LuaBehaviour");
  if (!registry.Has("EventTriggerListener")) registry.Register<EventTriggerListener>("EventTriggerListener");
  if (!registry.Has("DragBehaviour")) registry.Register<DragBehaviour>("DragBehaviour");
  if (!registry.Has("DropBehaviour")) registry.Register<DropBehaviour>("DropBehaviour");
  if (!registry.Has("MyDrag")) registry.Register<MyDrag>("MyDrag");
  if (!registry.Has("LoadingMono")) registry.Register<LoadingMono>("LoadingMono");
}

void ResetShellForTests() {
  LOG::CloseLog();
  AppConst::ResetToDefaults();
  AppFacade::ResetForTests();
  GameManager::ResetForTests();
  Abonormal::ResetForTests();
  LoadingStage::ResetForTests();
  UpdateProgress::ResetForTests();
  ThreadManager::ResetForTests();
  NetworkManager::ResetForTests();
}

}  // namespace ZvFramework
