// The start-up classes as the scripts see them.

#include "app/app_bindings.h"

#include <optional>
#include <string>

#include "app/game_manager.h"
#include "app/lua_helper.h"
#include "localization/localization_manager.h"
#include "lua/class_builder.h"
#include "lua/table.h"
#include "luahost/lua_manager.h"
#include "luahost/object_pool_manager.h"
#include "luahost/resource_manager.h"
#include "net/network_manager.h"
#include "sound/sound_manager.h"

namespace ZvFramework {

// Each call chain below adds names that scripts use as they stand, so renaming a string breaks
// scripts while the C++ still compiles. InstallShellHooks lists this binder last, after those of
// the other subsystems.
void BindAppClasses(lua::Vm& vm) {
  lua::Class<GameManager>(vm, "ZvFramework.GameManager", "GameManager")
      .Base<Manager>()
      .StaticProperty("initialize", &GameManager::initialize)
      .StaticProperty("isUpdateModulChange", &GameManager::isUpdateModulChange)
      .StaticMethod("QuitGame", &GameManager::QuitGame)
      .StaticMethod("GetBuffKeyLen", &GameManager::GetBuffKeyLen)
      .StaticMethod("LoadAndDecode", &GameManager::LoadAndDecode)
      .StaticMethod("LoadFromFile", &GameManager::LoadFromFile)
      .StaticMethod("ZvLoadFromFile", &GameManager::ZvLoadFromFile)
      .Method("StartGame", &GameManager::StartGame)
      .Method("RequestStopServerState", &GameManager::RequestStopServerState)
      .Method("TestVersionNumTxt", &GameManager::TestVersionNumTxt)
      .StaticMethod("Decrypt", &GameManager::Decrypt)
      // The bundle-file signatures (the secret behind the decoding stays on the C++ side).
      .Constant("buffKey", lua::ByteString(GameManager::buffKey))
      .Constant("buffKey1", lua::ByteString(GameManager::buffKey1))
      .Constant("buffKey2", lua::ByteString(GameManager::buffKey2))
      .Method("RequestUpdateUrl", &GameManager::RequestUpdateUrl)
      .Method("ShowRetry", &GameManager::ShowRetry)
      // The frame routines run on the manager's component.
      .Method("InitUpdate", [](GameManager& m) { m.StartRoutine(m.InitUpdate()); })
      .Method("CopyAssetToDataPath", [](GameManager& m) { m.StartRoutine(m.CopyAssetToDataPath()); })
      .Method("ExtractFile", [](GameManager& m, const std::string& localPath, const std::string& writePath) {
        // Like the two routines above, this only starts the work: the lambda returns nothing, so
        // the script gets no handle and goes on before the extraction has ended.
        m.StartRoutine(m.ExtractFile(localPath, writePath));
      });
  // Everything here is static, so scripts reach the managers through the class table without
  // holding an instance.
  lua::Class<LuaHelper>(vm, "ZvFramework.LuaHelper", "LuaHelper")
      .StaticMethod("GetNetManager", &LuaHelper::GetNetManager)
      .StaticMethod("GetSoundManager", &LuaHelper::GetSoundManager)
      .StaticMethod("GetGameManager", &LuaHelper::GetGameManager)
      .StaticMethod("GetPoolManager", &LuaHelper::GetPoolManager)
      .StaticMethod("GetResourceManager", &LuaHelper::GetResourceManager)
      .StaticMethod("GetLocalizationManager", &LuaHelper::GetLocalizationManager)
      .StaticMethod("GetLuaManager", &LuaHelper::GetLuaManager)
      .StaticMethod("OnCallLuaFunc", &LuaHelper::OnCallLuaFunc)
      .StaticMethod("OnJsonCallFunc", &LuaHelper::OnJsonCallFunc)
      // The class table published under `classname` ("ZvFramework.Util" or "Util"); nil when the
      // name holds none (no table, or a plain table without the class glue's metatable).
      .StaticMethod("GetType", [](const std::string& classname) -> std::optional<lua::Table> {
        LuaManager* manager = LuaHelper::GetLuaManager();
        lua::Vm* luaVm = manager != nullptr ? manager->Vm() : nullptr;
        // A script may ask before the manager or its state exists. Those cases and an empty name
        // give nil, not a Lua error.
        if (luaVm == nullptr || !luaVm->IsOpen() || classname.empty()) return std::nullopt;
        lua::Table table = luaVm->GetTable(classname);
        if (!table) return std::nullopt;
        lua_State* L = luaVm->state();
        lua::Push(L, table);
        // lua_getmetatable pushes the metatable only when there is one. The test is its presence,
        // not which metatable it is.
        const bool isClass = lua_getmetatable(L, -1) != 0;
        // Leaves the stack as it was found: with a metatable both it and the table are popped (2),
        // without one only the table (1). A wrong count would leak a slot or remove a value of
        // someone else on every call.
        lua_pop(L, isClass ? 2 : 1);
        // The explicit optional type gives both branches of the conditional one type; the empty
        // one reaches the script as nil.
        return isClass ? std::optional<lua::Table>(std::move(table)) : std::nullopt;
      });
}

}  // namespace ZvFramework
