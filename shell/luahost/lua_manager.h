#pragma once
// Owns the one Lua virtual machine of the process: builds it with its native modules and the
// shell's classes, runs "Main.lua" and Main(), attaches the per-frame looper, and calls Lua
// functions by name for the rest of the shell.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/text/composite_format.h"
#include "lua/function.h"
#include "lua/looper.h"
#include "lua/table.h"
#include "lua/vm.h"
#include "luahost/lua_loader.h"

namespace ZvFramework {

class LuaManager : public Manager {
 public:
  static LuaManager* Instance() { return s_instance; }

  void Init();
  void InitStart();
  void InitLuaBundle();
  void InitLuaPath();
  void OpenLibs();
  void StartMain();
  void StartLooper();
  void ResetLua();
  void ReloadAll() { ResetLua(); }
  // Any thread: queues ResetLua on the main-thread dispatcher.
  void ReloadAllCor();
  void Close();
  void Destroy();
  void AttachProfiler();
  void DetachProfiler();

  void CallFunction(const std::string& funcName);
  template <class T1>
  void CallFunction(const std::string& funcName, const T1& argument) {
    if (!lua) return;
    if (lua->Call(funcName, argument) == lua::CallStatus::Missing)
      engine::Log::Error(engine::Format("LuaManager CallFunction T1 func is null funcName = {0}", funcName));
  }
  template <class T1, class T2>
  void CallFunctionNoRet(const std::string& funcName, const T1& first, const T2& second) {
    if (!lua) return;
    if (lua->Call(funcName, first, second) == lua::CallStatus::Missing)
      engine::Log::Error(engine::Format("LuaManager CallFunctionNoRet func is null funcName = {0}", funcName));
  }
  // The first result converted to R; the type's default when missing or closed.
  template <class R, class... Args>
  R CallFunctionRet(const std::string& funcName, const Args&... args) {
    if (!lua) return R{};
    return lua->template Call<R>(funcName, args...).value_or(R{});
  }

  lua::Function GetFunction(const std::string& funcName) { return GetLuaFunction(funcName, true); }
  lua::Function GetLuaFunction(const std::string& funcName, bool beLogMiss);
  bool DoFile(const std::string& filename);
  void AddSearchPath(const std::string& path);
  bool IsLuaBundle(const std::string& bundleName) const;
  void LuaGC();

  // Each subsystem registers its classes with every new machine through a binder; the boot
  // layer adds them (in order, each once) before the first machine is built.
  using Binder = void (*)(lua::Vm& vm);
  static void AddBinder(Binder bind);

  lua::Vm* Vm() const { return lua.get(); }
  LuaLoader* Loader() const { return loader.get(); }

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationQuit() override { Destroy(); }

 private:
  void OnSceneLoaded(const std::string& scene);

  std::unique_ptr<lua::Vm> lua;
  std::unique_ptr<LuaLoader> loader;
  engine::Ref<engine::Component> loop;  // the lua::Looper
  lua::Function levelLoaded;
  lua::Table profiler;
  int m_sceneListener = -1;

  static inline LuaManager* s_instance = nullptr;
  static inline std::vector<Binder> s_binders;
};

}  // namespace ZvFramework
