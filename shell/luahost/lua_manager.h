#pragma once
// Owns the one Lua virtual machine of the process: builds it with its native modules and the
// shell's classes, runs "Main.lua" and Main(), attaches the per-frame looper, and calls Lua
// functions by name for the rest of the shell.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/text/composite_format.h"
#include "lua/function.h"
#include "lua/function_path.h"
#include "lua/looper.h"
#include "lua/table.h"
#include "lua/vm.h"
#include "luahost/lua_argument.h"
#include "luahost/lua_function_cache.h"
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
  // Opens "cjson" and "cjson.safe" / "sproto.core" into the registry's "_LOADED" (OpenLibs
  // opens them with the others).
  void OpenCJson();
  void OpenSProto();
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

  // Calls by name go through the name's kept path (LuaFunctionCache): the tables are read on
  // every call, the name is parsed once per machine.
  void CallFunction(const std::string& funcName) { CallFunction(FindFunction(funcName)); }
  template <class T1>
  void CallFunction(const std::string& funcName, const T1& argument) {
    CallFunction(FindFunction(funcName), argument);
  }
  template <class T1, class T2>
  void CallFunctionNoRet(const std::string& funcName, const T1& first, const T2& second) {
    const lua::FunctionPath* path = FindFunction(funcName);
    if (path != nullptr && path->Call(first, second) == lua::CallStatus::Missing)
      engine::Log::Error(engine::Format("LuaManager CallFunctionNoRet func is null funcName = {0}", funcName));
  }
  // The first result converted to R; the type's default when missing or closed.
  template <class R, class... Args>
  R CallFunctionRet(const std::string& funcName, const Args&... args) {
    return CallFunctionRet<R>(FindFunction(funcName), args...);
  }

  lua::Function GetFunction(const std::string& funcName) { return GetLuaFunction(funcName, true); }
  lua::Function GetLuaFunction(const std::string& funcName, bool beLogMiss) {
    return GetLuaFunction(FindFunction(funcName), beLogMiss);
  }

  // The kept path of a function by its dotted name, or of "module.func"; null while there is
  // no machine. Valid until the machine is closed.
  const lua::FunctionPath* FindFunction(std::string_view dottedName) {
    return lua ? &functions.Find(*lua, dottedName) : nullptr;
  }
  [[gnu::always_inline]] const lua::FunctionPath* FindFunction(std::string_view module, std::string_view func) {
    return lua ? &functions.Find(*lua, module, func) : nullptr;
  }
  // The calls above through a path FindFunction gave (nothing happens for null), with the same
  // missing-function lines.
  void CallFunction(const lua::FunctionPath* path) {
    if (path != nullptr && path->Call() == lua::CallStatus::Missing)
      engine::Log::Error(engine::Format("LuaManager CallFunction func is null funcName = {0}", path->path()));
  }
  template <class T1>
  void CallFunction(const lua::FunctionPath* path, const T1& argument) {
    if (path != nullptr && path->Call(argument) == lua::CallStatus::Missing)
      engine::Log::Error(engine::Format("LuaManager CallFunction T1 func is null funcName = {0}", path->path()));
  }
  template <class R, class... Args>
  R CallFunctionRet(const lua::FunctionPath* path, const Args&... args) {
    if (path == nullptr) return R{};
    return path->template Call<R>(args...).value_or(R{});
  }
  // The function the path holds now; a warning when there is none and `beLogMiss`.
  lua::Function GetLuaFunction(const lua::FunctionPath* path, bool beLogMiss);
  // Util.CallLuaMethod: calls with no argument; a missing function is the GetLuaFunction
  // warning when `beLogMiss`.
  void CallLuaFunction(const lua::FunctionPath* path, bool beLogMiss);

  bool DoFile(const std::string& filename);
  void AddSearchPath(const std::string& path);
  bool IsLuaBundle(const std::string& bundleName) const;
  void LuaGC();

  // Each subsystem registers its classes with every new machine through a binder; the boot
  // layer adds them (in order, each once) before the first machine is built.
  using Binder = void (*)(lua::Vm& vm);
  static void AddBinder(Binder bind);
  // Runs every binder added so far on `vm` (open), as each new machine gets them.
  static void BindClasses(lua::Vm& vm);

  lua::Vm* Vm() const { return lua.get(); }
  LuaLoader* Loader() const { return loader.get(); }
  engine::Component* Looper() const { return loop.Get(); }
  const lua::Function& LevelLoaded() const { return levelLoaded; }
  const lua::Table& Profiler() const { return profiler; }

  // The scripts' calls by name: the arguments as they came, the function's first result as it
  // came (nil when the function is missing, fails or there is no machine). A missing function
  // logs `missingLine` with the name as {0}.
  template <class... Args>
  LuaArgument CallFunctionValue(const lua::FunctionPath* path, const char* missingLine, const Args&... args) {
    if (path == nullptr) return {};
    std::optional<LuaArgument> result = path->template Call<LuaArgument>(args...);
    if (!result && !path->Get()) engine::Log::Error(engine::Format(missingLine, path->path()));
    return result.value_or(LuaArgument{});
  }
  // Runs `operation` on this manager from the main-thread dispatcher, after the Lua call that
  // asked for it has returned: what tears the machine down cannot run inside it.
  void RunAfterLuaCall(void (LuaManager::*operation)());

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationQuit() override { Destroy(); }

 private:
  void OnSceneLoaded(const std::string& scene);

  std::unique_ptr<lua::Vm> lua;
  LuaFunctionCache functions;  // cleared with the machine it was filled from
  std::unique_ptr<LuaLoader> loader;
  engine::Ref<engine::Component> loop;  // the lua::Looper
  lua::Function levelLoaded;
  lua::Table profiler;
  int m_sceneListener = -1;

  static inline LuaManager* s_instance = nullptr;
  static inline std::vector<Binder> s_binders;
};

}  // namespace ZvFramework
