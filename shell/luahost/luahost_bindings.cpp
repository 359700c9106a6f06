// The Lua host's classes as the scripts see them: each under its namespace-qualified name and
// its short global name.

#include "luahost/luahost_bindings.h"

#include <any>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "core/base.h"
#include "engine/assets/asset.h"
#include "engine/core/main_thread_dispatcher.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/scroll_rect.h"
#include "lua/class_builder.h"
#include "luahost/lua_argument.h"
#include "luahost/lua_behaviour.h"
#include "luahost/lua_manager.h"
#include "luahost/object_pool_manager.h"
#include "luahost/resource_manager.h"
#include "luahost/thread_manager.h"
#include "luahost/util.h"
#include "luahost/util_render.h"

namespace ZvFramework {

using std::string;

namespace {

// A listener callback set from Lua: the function is kept in the delegate, so reading the
// property gives it back (nil for a callback set from C++ or none).
struct LuaVoidDelegate {
  // Held by value, so the Lua function stays referenced for as long as the delegate sits in the
  // listener's slot.
  lua::Function function;
  // The script receives the scene object as its one argument, and whatever it returns is dropped.
  void operator()(engine::SceneObject* go) const { function.Call(go); }
};

// Slot is a pointer to one of the listener's delegate members, fixed at compile time. Each slot
// therefore gets its own getter and setter, and the lambdas need no captures to know which member
// they serve.
template <auto Slot>
void BindDelegate(lua::Class<EventTriggerListener>& listener, const char* name) {
  listener.Property(
      name,
      [](EventTriggerListener& l) -> lua::Function {
        // target() gives null unless the slot holds exactly a LuaVoidDelegate. That type check is
        // what tells a function set by a script from a C++ callable or an empty slot.
        const auto* lua = (l.*Slot).template target<LuaVoidDelegate>();
        return lua != nullptr ? lua->function : lua::Function{};
      },
      [](EventTriggerListener& l, std::optional<lua::Function> function) {
        // Two tests are needed: the optional may hold nothing, and a function handle that is
        // present may itself be empty. Wrapping an empty handle would leave the slot looking set,
        // with nothing to call behind it.
        if (function && *function) {
          // Assignment replaces the earlier callback rather than adding to it, so a slot holds one
          // function at a time. Setting onClick to f and then to g leaves only g.
          l.*Slot = LuaVoidDelegate{std::move(*function)};
        } else {
          // Clearing also drops a callback that C++ code had put in the slot, not just one set by
          // a script.
          l.*Slot = nullptr;
        }
      });
}

// The scripts' byte arrays edited in place (Int32ToBytes): a null array has no room.
bool WriteInt32(int32_t value, const lua::SharedBytes& data, std::optional<int> dataIndex) {
  // The null test must stay on the left: it short-circuits to false before *data is evaluated. An
  // omitted index means writing from position 0. Otherwise the result is whatever Int32ToBytes
  // reports.
  return data != nullptr && Util::Int32ToBytes(value, *data, dataIndex.value_or(0));
}

// One Random for the scripts' numbers: whole numbers pick the integer form [min, max), any
// fraction the float form [min, max].
double RandomOf(double min, double max) {
  // Tells whether a double can be cast to int32_t without loss. The range test matters as much as
  // the fraction test, since casting an out-of-range double to an integer is undefined behaviour
  // in C++.
  auto whole = [](double v) {
    // NaN fails the equality because it never equals itself, and infinity passes that test but
    // fails the range. For example 5.0 is whole, 5.5 is not, and 3000000000 is rejected for being
    // above 2147483647.
    return std::floor(v) == v && v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
  };
  // Both bounds have to be whole. Random(1, 6) takes this path and can give 1 to 5, since the
  // upper bound is left out, and Random(1.0, 6.0) does the same because both arrive as equal
  // doubles.
  if (whole(min) && whole(max)) return Util::Random(static_cast<int32_t>(min), static_cast<int32_t>(max));
  // One fractional bound is enough to get here: Random(1, 6.5) returns a float. Bounds outside the
  // 32-bit range also land here, even when they are whole numbers.
  return Util::Random(static_cast<float>(min), static_cast<float>(max));
}

// Lua work queued through the thread pool. Lua handles may only be made, used and released on
// the main thread, so the pool job carries a number and the handles wait here until the main
// thread takes them back.
struct LuaWorkItem {
  // What to call once the main thread has the item back.
  lua::Function callback;
  // Handed to the callback as its single argument. It may wrap a Lua value, so it stays in the map
  // with the function instead of travelling through the pool.
  LuaArgument state;
};
// There is no lock on this map. Entries are added by the calling script and taken out by a
// dispatcher job, both on the main thread; code on a pool thread must not touch it.
std::map<uint64_t, LuaWorkItem>& PendingLuaWork() {
  // Created at the first use and shared by all managers and machines, since it belongs to the
  // function and not to an instance.
  static std::map<uint64_t, LuaWorkItem> pending;
  return pending;
}

// The work makes a round trip: the handles are parked under an id, the id goes to a pool thread,
// that thread posts it to the main-thread dispatcher, and the job there takes the handles out and
// calls the function. The callback itself therefore runs on the main thread, and it gains no
// parallelism from the pool.
void QueueLuaWorkItem(const lua::Function& callback, const LuaArgument& state) {
  // Keeps counting for the life of the process and is not reset with the machine, so an id still
  // on its way cannot come to mean a newer item. Like the map, it relies on main-thread use.
  static uint64_t next = 0;
  // Incremented before use, so the first item gets 1 and the second 2.
  const uint64_t id = ++next;
  // Parked before the job is queued, so the entry is already there whenever the job comes looking
  // for it.
  PendingLuaWork()[id] = {callback, state};
  // Only the plain number is captured. Capturing the function or the state would copy and destroy
  // Lua handles on a pool thread. The std::any parameter is ignored for the same reason, and an
  // empty one is passed at the end.
  ThreadManager::QueueUserWorkItem(
      [id](std::any) {
        // Runs on the pool thread and does nothing there except pass the id on.
        engine::MainThreadDispatcher::Enqueue([id] {
          auto it = PendingLuaWork().find(id);
          // An id without an entry ends quietly, with no call and no error.
          if (it == PendingLuaWork().end()) return;
          // The item is moved out and its entry erased before the call. The callback may queue
          // further work, which changes this same map, and if it raises an error no used entry is
          // left behind.
          LuaWorkItem item = std::move(it->second);
          PendingLuaWork().erase(it);
          // The local item is destroyed when this job ends, so its handles are also released on
          // the main thread.
          item.callback.Call(item.state);
        });
      },
      {});
}

// Registers what scripts use to react to input: the behaviour with its listener methods, the event
// listener with its delegate slots, and the drag component.
void BindBehaviours(lua::Vm& vm) {
  using engine::Component;
  using engine::SceneObject;
  using engine::ScrollRect;
  // AddDrag and AddBeginDrag are each registered twice under one name. Their casts are required,
  // because the address of an overloaded method is ambiguous until a signature picks one.
  // AddDrag's longer form takes an extra string; AddBeginDrag's takes a bool and a ScrollRect.
  // Changing one of these signatures in LuaBehaviour means changing its cast here.
  lua::Class<LuaBehaviour>(vm, "ZvFramework.LuaBehaviour", "LuaBehaviour")
      .Base<View>()
      .Field("luaScriptName", &LuaBehaviour::luaScriptName)
      .Field("data", &LuaBehaviour::data)
      .Method("AddClick", &LuaBehaviour::AddClick)
      .Method("RemoveClick", &LuaBehaviour::RemoveClick)
      .Method("ClearClick", &LuaBehaviour::ClearClick)
      .Method("AddPointerDown", &LuaBehaviour::AddPointerDown)
      .Method("AddPointerUp", &LuaBehaviour::AddPointerUp)
      .Method("AddSliderListener", &LuaBehaviour::AddSliderListener)
      .Method("AddToggleListener", &LuaBehaviour::AddToggleListener)
      .Method("AddInputFieldEndEditorListener", &LuaBehaviour::AddInputFieldEndEditorListener)
      .Method("AddSliderChange", &LuaBehaviour::AddSliderChange)
      .Method("AddValueChange", &LuaBehaviour::AddValueChange)
      .Method("ClearValueChange", &LuaBehaviour::ClearValueChange)
      .Method("AddDrag",
              static_cast<void (LuaBehaviour::*)(SceneObject*, const lua::Function&)>(&LuaBehaviour::AddDrag))
      .Method("AddDrag", static_cast<void (LuaBehaviour::*)(SceneObject*, const lua::Function&, const string&)>(
                             &LuaBehaviour::AddDrag))
      .Method("AddBeginDrag",
              static_cast<void (LuaBehaviour::*)(SceneObject*, const lua::Function&)>(&LuaBehaviour::AddBeginDrag))
      .Method("AddBeginDrag",
              static_cast<void (LuaBehaviour::*)(SceneObject*, const lua::Function&, bool, ScrollRect*)>(
                  &LuaBehaviour::AddBeginDrag))
      .Method("AddEndDrag", &LuaBehaviour::AddEndDrag)
      .Method("AddDrop", &LuaBehaviour::AddDrop)
      .Method("OnClick", &LuaBehaviour::OnClick)
      .Method("OnClickEvent", &LuaBehaviour::OnClickEvent)
      .Method("OnTweenAnimCall", &LuaBehaviour::OnTweenAnimCall)
      .StaticMethod("Get", &LuaBehaviour::Get);
  // Kept in a named variable, unlike the other classes here, because BindDelegate adds to the same
  // registration through a reference.
  lua::Class<EventTriggerListener> listener(vm, "ZvFramework.EventTriggerListener", "EventTriggerListener");
  // Get is static, so scripts call it on the class and not on an existing listener.
  listener.Base<Component>().StaticMethod("Get", &EventTriggerListener::Get);
  // One call per slot. The member given as template argument and the name given as text are not
  // checked against each other by the compiler, so keep them in step when adding a slot.
  BindDelegate<&EventTriggerListener::onClick>(listener, "onClick");
  BindDelegate<&EventTriggerListener::onDown>(listener, "onDown");
  BindDelegate<&EventTriggerListener::onEnter>(listener, "onEnter");
  BindDelegate<&EventTriggerListener::onExit>(listener, "onExit");
  BindDelegate<&EventTriggerListener::onUp>(listener, "onUp");
  BindDelegate<&EventTriggerListener::onSelect>(listener, "onSelect");
  BindDelegate<&EventTriggerListener::onUpdateSelect>(listener, "onUpdateSelect");
  // The finger values are exposed as fields, while `func` goes through accessors: reading calls
  // Func() and assigning calls setFunc. setFunc is bound as a method as well, so `d.func = f` and
  // `d:setFunc(f)` reach the same code. CallBack is a separate field and does not pass through
  // that setter.
  lua::Class<MyDrag>(vm, "ZvFramework.MyDrag", "MyDrag")
      .Base<Component>()
      .Constant("state_null", MyDrag::state_null)
      .Constant("state_touch", MyDrag::state_touch)
      .Constant("state_add", MyDrag::state_add)
      .Field("fingerActionSensitivity", &MyDrag::fingerActionSensitivity)
      .Field("fingerBeginX", &MyDrag::fingerBeginX)
      .Field("fingerBeginY", &MyDrag::fingerBeginY)
      .Field("fingerCurrentX", &MyDrag::fingerCurrentX)
      .Field("fingerCurrentY", &MyDrag::fingerCurrentY)
      .Field("fingerSegmentX", &MyDrag::fingerSegmentX)
      .Field("fingerSegmentY", &MyDrag::fingerSegmentY)
      .Field("fingerTouchState", &MyDrag::fingerTouchState)
      .Field("CallBack", &MyDrag::CallBack)
      .Property(
          "func", [](MyDrag& d) { return d.Func(); }, &MyDrag::setFunc)
      .Method("setFunc", &MyDrag::setFunc);
}

// Registers the managers and the objects they hand out: bundle references, pools, thread events
// and the thread pool's static interface.
void BindManagers(lua::Vm& vm) {
  using Any = LuaArgument;
  // The four deferred methods return to the script at once, before anything has been rebuilt or
  // closed, so a script cannot rely on their effect in its next line. ReloadAllCor is bound
  // directly because it queues the reset itself, and Destroy because it only clears the instance
  // pointer and leaves the machine standing. `loop`, `levelLoaded` and `profiler` are given
  // getters only.
  lua::Class<LuaManager>(vm, "ZvFramework.LuaManager", "LuaManager")
      .Base<Manager>()
      .StaticProperty("Instance", [] { return LuaManager::Instance(); })
      .Property("loop", [](LuaManager& m) { return m.Looper(); })
      .Property("levelLoaded", [](LuaManager& m) { return m.LevelLoaded(); })
      .Property("profiler", [](LuaManager& m) { return m.Profiler(); })
      // What tears the machine down or rebuilds it runs once the calling script has returned.
      .Method("Init", [](LuaManager& m) { m.RunAfterLuaCall(&LuaManager::Init); })
      .Method("ResetLua", [](LuaManager& m) { m.RunAfterLuaCall(&LuaManager::ResetLua); })
      .Method("ReloadAll", [](LuaManager& m) { m.RunAfterLuaCall(&LuaManager::ReloadAll); })
      .Method("Close", [](LuaManager& m) { m.RunAfterLuaCall(&LuaManager::Close); })
      .Method("InitStart", &LuaManager::InitStart)
      .Method("InitLuaBundle", &LuaManager::InitLuaBundle)
      .Method("InitLuaPath", &LuaManager::InitLuaPath)
      .Method("OpenLibs", &LuaManager::OpenLibs)
      .Method("OpenCJson", &LuaManager::OpenCJson)
      .Method("OpenSProto", &LuaManager::OpenSProto)
      .Method("StartMain", &LuaManager::StartMain)
      .Method("StartLooper", &LuaManager::StartLooper)
      .Method("Destroy", &LuaManager::Destroy)
      .Method("CallFunction",
              [](LuaManager& m, const string& name) {
                // The name is resolved first and the kept path is what gets called. A missing
                // function gives nil plus an error line with the name in place of {0}; a function
                // that exists but fails gives nil without that line.
                return m.CallFunctionValue(m.FindFunction(name), "LuaManager CallFunction func is null funcName = {0}");
              })
      .Method("CallFunction",
              [](LuaManager& m, const string& name, const Any& t1) {
                // The argument is passed on as a LuaArgument, so its type is not fixed by this
                // binding.
                return m.CallFunctionValue(m.FindFunction(name),
                                           "LuaManager CallFunction T1 func is null funcName = {0}", t1);
              })
      .Method("CallFunction",
              [](LuaManager& m, const string& name, const Any& t1, const Any& t2) {
                // Works like the one-argument form and reports a missing function with the same T1
                // text.
                return m.CallFunctionValue(m.FindFunction(name),
                                           "LuaManager CallFunction T1 func is null funcName = {0}", t1, t2);
              })
      .Method("CallFunctionNoRet",
              [](LuaManager& m, const string& name, const Any& first, const Any& second) {
                // Goes through the same helper as CallFunction, but the lambda returns nothing, so
                // the function's result is dropped and the script gets no value.
                m.CallFunctionValue(m.FindFunction(name), "LuaManager CallFunctionNoRet func is null funcName = {0}",
                                    first, second);
              })
      .Method("GetFunction", &LuaManager::GetFunction)
      .Method("GetLuaFunction",
              [](LuaManager& m, const string& name, bool beLogMiss) { return m.GetLuaFunction(name, beLogMiss); })
      .Method("DoFile", &LuaManager::DoFile)
      .Method("AddSearchPath", &LuaManager::AddSearchPath)
      .Method("IsLuaBundle", &LuaManager::IsLuaBundle)
      .Method("LuaGC", &LuaManager::LuaGC)
      .Method("ReloadAllCor", &LuaManager::ReloadAllCor)
      .Method("AttachProfiler", &LuaManager::AttachProfiler)
      .Method("DetachProfiler", &LuaManager::DetachProfiler);
  // LoadAsset and LoadPrefab are bound in a short and a long form. The short LoadPrefab passes
  // false for the last parameter, while the short LoadAsset uses the manager's own two-argument
  // overload. Manifest, bundles and resident names are properties with getters only; resident
  // names are changed through the Add and Remove methods. RemoveResidentBundleName and
  // RemoveResidetBundleName are both bound, each to the method of that spelling.
  lua::Class<ResourceManager>(vm, "ZvFramework.ResourceManager", "ResourceManager")
      .Base<Manager>()
      .Method("LoadAsset", [](ResourceManager& r, const string& p, const string& a) { return r.LoadAsset(p, a); })
      .Method("LoadPrefab", &ResourceManager::LoadPrefab)
      .Method("LoadPrefab",
              [](ResourceManager& r, const string& p, const string& a) { return r.LoadPrefab(p, a, false); })
      .Method("LoadAsset", [](ResourceManager& r, const string& p, const string& a,
                              bool isPrefab) { return r.LoadAsset<engine::Asset>(p, a, isPrefab); })
      .Method("LoadSprite", &ResourceManager::LoadSprite)
      .Method("LoadTexture", &ResourceManager::LoadTexture)
      .Method("LoadText", &ResourceManager::LoadText)
      .Method("LoadAudioClip", &ResourceManager::LoadAudioClip)
      .Method("LoadMaterial", &ResourceManager::LoadMaterial)
      .Method("LoadVideoClip", &ResourceManager::LoadVideoClip)
      .Method("UnLoadAsset", &ResourceManager::UnLoadAsset)
      .Method("UnLoadPrefab", &ResourceManager::UnLoadPrefab)
      .Method("UnLoadText", &ResourceManager::UnLoadText)
      .Method("UnLoadTexture", &ResourceManager::UnLoadTexture)
      .Method("UnLoadSprite", &ResourceManager::UnLoadSprite)
      .Method("UnLoadAudioClip", &ResourceManager::UnLoadAudioClip)
      .Method("UnLoadMaterial", &ResourceManager::UnLoadMaterial)
      .Method("UnLoadVideoClip", &ResourceManager::UnLoadVideoClip)
      .Method("LoadAssetBundle", &ResourceManager::LoadAssetBundle)
      .Method("GetAssetBundle", &ResourceManager::GetAssetBundle)
      .Method("UnLoad", &ResourceManager::UnLoad)
      .Method("ForceUnLoad", &ResourceManager::ForceUnLoad)
      .Method("Clear", &ResourceManager::Clear)
      .Method("ForceClear", &ResourceManager::ForceClear)
      .Method("SetDirty", &ResourceManager::SetDirty)
      .Method("UpdateMainifest", &ResourceManager::UpdateMainifest)
      .Method("InitStartUp", &ResourceManager::InitStartUp)
      .Property("manifest", [](ResourceManager& r) { return r.Manifest(); })
      .Property("manifestBundle", [](ResourceManager& r) { return r.ManifestBundle(); })
      .Property("bundles", [](ResourceManager& r) { return r.Bundles(); })
      .Property("residentBundleNames", [](ResourceManager& r) { return r.ResidentBundleNames(); })
      .Method("IsResident", &ResourceManager::IsResident)
      .Method("AddResidentBundleName", &ResourceManager::AddResidentBundleName)
      .Method("RemoveResidentBundleName", &ResourceManager::RemoveResidentBundleName)
      .Method("RemoveResidetBundleName", &ResourceManager::RemoveResidetBundleName)
      .Method("GetAllDependencies", &ResourceManager::GetAllDependencies)
      // deps is the scripts' table (an array): the names found are appended to it.
      .Method("FindDependencies",
              [](ResourceManager& r, const string& name, const lua::Table& deps) {
                // A native copy of the script's list, needed because the manager works on a vector
                // and not on a Lua table.
                std::vector<string> found;
                // Lua arrays start at 1, so the table index is one more than the vector index
                // throughout.
                for (int i = 1;; ++i) {
                  auto item = deps.Get<string>(i);
                  // The first missing or empty entry ends the list, and entries after it are not
                  // read. A table meant to be read whole must therefore have no gaps.
                  if (!item || item->empty()) break;
                  found.push_back(*item);
                }
                // Marks where the script's own names end. For a table {"a", "b"} this is 2.
                const std::size_t before = found.size();
                // The names already known go in with the call, so the manager sees them while it
                // adds more to the same vector.
                r.FindDependencies(name, found);
                // Only the new names are written back. If {"a", "b"} has grown to four names, i
                // runs over 2 and 3 and fills table indices 3 and 4; if nothing was added, the
                // table stays untouched. This relies on the manager leaving the first `before`
                // entries in place. An empty table is filled from index 1.
                for (std::size_t i = before; i < found.size(); ++i) deps.Set(static_cast<int>(i + 1), found[i]);
              })
      .Method("LoadDependencies", &ResourceManager::LoadDependencies)
      .Method("UnLoadDependencies", &ResourceManager::UnLoadDependencies)
      .Method("loadOneBundle", &ResourceManager::loadOneBundle)
      .Method("realLoadBundle", &ResourceManager::realLoadBundle)
      .Method("realUnLoad", &ResourceManager::realUnLoad)
      .Method("showErrorMsg", [](ResourceManager&, const string&) {})
      .Method("PrintTestAllDeps", &ResourceManager::PrintTestAllDeps);
  // referenceCount and isDirty are bound as fields next to Retain, Release and Unload, so a script
  // can reach the values themselves as well as the methods.
  lua::Class<AssetBundleRefrence>(vm, "ZvFramework.AssetBundleRefrence", "AssetBundleRefrence")
      .Field("referenceCount", &AssetBundleRefrence::referenceCount)
      .Field("bundle", &AssetBundleRefrence::bundle)
      .Field("bundleName", &AssetBundleRefrence::bundleName)
      .Field("isDirty", &AssetBundleRefrence::isDirty)
      .Method("Unload", &AssetBundleRefrence::Unload)
      .Method("Retain", &AssetBundleRefrence::Retain)
      .Method("Release", &AssetBundleRefrence::Release);
  // The pool's figures are given getters only, so scripts change a pool through its methods.
  // availableCount is cast to int to give scripts an ordinary integer.
  lua::Class<SceneObjectPool>(vm, "ZvFramework.SceneObjectPool", "SceneObjectPool")
      .Property("poolName", [](SceneObjectPool& p) { return p.PoolName(); })
      .Property("poolSize", [](SceneObjectPool& p) { return p.PoolSize(); })
      .Property("maxSize", [](SceneObjectPool& p) { return p.MaxSize(); })
      .Property("poolRoot", [](SceneObjectPool& p) { return p.PoolRootObject(); })
      .Property("availableCount", [](SceneObjectPool& p) { return static_cast<int>(p.AvailableCount()); })
      .Method("NextAvailableObject", &SceneObjectPool::NextAvailableObject)
      .Method("ReturnObjectToPool", &SceneObjectPool::ReturnObjectToPool)
      .Method("AddObjectToPool", &SceneObjectPool::AddObjectToPool)
      .Method("NewObjectInstance", &SceneObjectPool::NewObjectInstance)
      .Method("Clear", &SceneObjectPool::Clear);
  // GetPool, Get and Release are bound as they are; CreatePool needs a wrapper because scripts
  // hold a template asset where the manager wants the scene object inside it.
  lua::Class<ObjectPoolManager>(vm, "ZvFramework.ObjectPoolManager", "ObjectPoolManager")
      .Base<Manager>()
      .Method("CreatePool",
              [](ObjectPoolManager& m, const string& name, int32_t initSize, int32_t maxSize,
                 engine::TemplateAsset* templ) {
                // Without a template no pool is created and the script gets nil. The test also
                // protects the templateObject() call, which would otherwise go through a null
                // pointer.
                return templ != nullptr ? m.CreatePool(name, initSize, maxSize, templ->templateObject()) : nullptr;
              })
      .Method("GetPool", &ObjectPoolManager::GetPool)
      .Method("Get", &ObjectPoolManager::Get)
      .Method("Release", &ObjectPoolManager::Release);
  // The empty Constructor<> lets scripts create an event without arguments; Key is the only member
  // they can reach through this binding.
  lua::Class<ThreadEvent>(vm, "ZvFramework.ThreadEvent", "ThreadEvent").Constructor<>().Field("Key", &ThreadEvent::Key);
  // Init is wrapped so that it takes no arguments from the script and returns nothing.
  // QueueUserWorkItem is bound to the local QueueLuaWorkItem and not to the ThreadManager method
  // of that name, which would carry Lua handles to a pool thread. The two limits have setters, so
  // scripts can change them by plain assignment.
  lua::Class<ThreadManager>(vm, "ZvFramework.ThreadManager", "ThreadManager")
      .Constant("Min", ThreadManager::Min)
      .Constant("Max", ThreadManager::Max)
      .StaticMethod("Init", [] { ThreadManager::Init(); })
      // A Lua function must not run on a pool thread (the machine is not thread-safe): the pool
      // job hands it back to the main thread, which calls it with `state` on a later frame.
      .StaticMethod("QueueUserWorkItem", &QueueLuaWorkItem)
      .StaticProperty("MaxWorkerThreads", &ThreadManager::MaxWorkerThreads, &ThreadManager::SetMaxWorkerThreads)
      .StaticProperty("MaxCompletionPortThreads", &ThreadManager::MaxCompletionPortThreads,
                      &ThreadManager::SetMaxCompletionPortThreads);
}

// Registers Util as a set of static functions and properties. Most entries bind the C++ function
// directly; a lambda or a local helper stands in where an overload has to be chosen, a default
// filled in or an argument checked.
void BindUtil(lua::Vm& vm) {
  // Int, Long and Float are each bound for a number and for a string. BuildString has five forms:
  // three take the isSafe flag and two leave it out and pass true. Two of the five take three
  // arguments and differ only in the third, a boolean in one and an optional string in the other,
  // so keep those types distinct. CallMethod returns the Lua function's result, whereas
  // CallLuaMethod returns nothing. DataPath and similar entries are properties that call their
  // function at each read.
  lua::Class<Util>(vm, "ZvFramework.Util", "Util")
      .Constant("constant", string(Util::constant))
      .StaticProperty("cacheAB2Md5", &Util::cacheAB2Md5)
      .StaticProperty("m_DeviceName", &Util::m_DeviceName)
      .StaticProperty("m_DeviceType", &Util::m_DeviceType)
      .StaticProperty("DataPath", &Util::DataPath)
      .StaticProperty("DataZipPath", &Util::DataZipPath)
      .StaticProperty("NetAvailable", &Util::NetAvailable)
      .StaticProperty("IsWifi", &Util::IsWifi)
      .StaticMethod("GetStreamingAssetUrl", &Util::GetStreamingAssetUrl)
      .StaticMethod("GetABName", &Util::GetABName)
      .StaticMethod("ABNameToPath", &Util::ABNameToPath)
      .StaticMethod("GetFileText", &Util::GetFileText)
      .StaticMethod("ToMD5String", &Util::ToMD5String)
      .StaticMethod("md5", &Util::md5)
      .StaticMethod("md5file", &Util::md5file)
      .StaticMethod("GetUTF8Bytes", &Util::GetUTF8Bytes)
      .StaticMethod("ToUTF8Bytes", &Util::ToUTF8Bytes)
      .StaticMethod("Int", static_cast<int32_t (*)(double)>(&Util::Int))
      .StaticMethod("Int", static_cast<int32_t (*)(const string&)>(&Util::Int))
      .StaticMethod("Long", static_cast<int64_t (*)(double)>(&Util::Long))
      .StaticMethod("Long", static_cast<int64_t (*)(const string&)>(&Util::Long))
      .StaticMethod("Float", static_cast<float (*)(double)>(&Util::Float))
      .StaticMethod("Float", static_cast<float (*)(const string&)>(&Util::Float))
      .StaticMethod("Random", &RandomOf)
      .StaticMethod("Time2Stamp", &Util::Time2Stamp)
      .StaticMethod("Int32ToBytes", &WriteInt32)
      .StaticMethod("BuildString",
                    [](const string& a, const string& b, bool isSafe) { return Util::BuildString(a, b, isSafe); })
      .StaticMethod("BuildString", [](const string& a, const string& b, const std::optional<string>& c,
                                      bool isSafe) { return Util::BuildString(a, b, c, isSafe); })
      .StaticMethod("BuildString", [](const string& a, const string& b, const string& c, const std::optional<string>& d,
                                      bool isSafe) { return Util::BuildString(a, b, c, d, isSafe); })
      .StaticMethod("BuildString", [](const string& a, const string& b,
                                      const std::optional<string>& c) { return Util::BuildString(a, b, c, true); })
      .StaticMethod("BuildString", [](const string& a, const string& b, const string& c,
                                      const std::optional<string>& d) { return Util::BuildString(a, b, c, d, true); })
      .StaticMethod("PrintBytes", &Util::PrintBytes)
      .StaticMethod("ToMD5Bytes", &Util::ToMD5Bytes)
      .StaticMethod("To16String", &Util::To16String)
      .StaticMethod("IsByteArrayStartWith", &Util::IsByteArrayStartWith)
      .StaticMethod("IsFileLocked", &Util::IsFileLocked)
      .StaticMethod("CopyDirectory", &Util::CopyDirectory)
      .StaticMethod("ReadAllText", &Util::ReadAllText)
      .StaticMethod("ReadAllBytes", &Util::ReadAllBytes)
      .StaticMethod("ReadFile", &Util::ReadFile)
      .StaticMethod("LoadData", &Util::LoadData)
      // The routine runs on the Lua manager (the scripts' routine host); false without one.
      .StaticMethod("CorGameDot",
                    [](int ntype) {
                      // Looked up at each call and not kept, since the registered manager can
                      // change or be absent.
                      LuaManager* host = RegisteredLuaManager();
                      // Must be tested before StartRoutine, which is called through this pointer;
                      // the script sees false and no routine is created.
                      if (host == nullptr) return false;
                      // Util::CorGameDot only makes the routine here; the manager is what runs it.
                      host->StartRoutine(Util::CorGameDot(ntype));
                      // Says that the routine was handed over, not that it has finished.
                      return true;
                    })
      .StaticMethod("Timer", &Util::Timer)
      .StaticMethod("GetVKey", &Util::GetVKey)
      .StaticMethod("Uid", &Util::Uid)
      .StaticMethod("GetTime", &Util::GetTime)
      .StaticMethod("GetTimeString", &Util::GetTimeString)
      .StaticMethod("IP2String", &Util::IP2String)
      .StaticMethod("ToByteUnit", &Util::ToByteUnit)
      .StaticMethod("ToByteUnitFormat", &Util::ToByteUnitFormat)
      .StaticMethod("FormatForMoney", &Util::FormatForMoney)
      .StaticMethod("PathNormalize", &Util::PathNormalize)
      .StaticMethod("CheckIsUrlFormat", &Util::CheckIsUrlFormat)
      .StaticMethod("CheckIsFormat", &Util::CheckIsFormat)
      .StaticMethod("IsFileExist", &Util::IsFileExist)
      .StaticMethod("GetFileSize", &Util::GetFileSize)
      .StaticMethod("CreateDir", &Util::CreateDir)
      .StaticMethod("DeleteDir", &Util::DeleteDir)
      .StaticMethod("GetDeviceName", &Util::GetDeviceName)
      .StaticMethod("GetDeviceType", &Util::GetDeviceType)
      .StaticMethod("SetDeviceInformation", &Util::SetDeviceInformation)
      .StaticMethod("GetCurrentThreadId", &Util::GetCurrentThreadId)
      .StaticMethod("IsShowUploadLog", &Util::IsShowUploadLog)
      .StaticMethod("IsShowVersion", &Util::IsShowVersion)
      .StaticMethod("SceneName", &Util::SceneName)
      .StaticMethod("ApplicationQuit", &Util::ApplicationQuit)
      .StaticMethod("Log", &Util::Log)
      .StaticMethod("TLog", &Util::TLog)
      .StaticMethod("LogWarning", &Util::LogWarning)
      .StaticMethod("LogError", &Util::LogError)
      .StaticMethod("Child", &Util::Child)
      .StaticMethod("Peer", &Util::Peer)
      .StaticMethod("ClearChild", &Util::ClearChild)
      .StaticMethod("CallMethod",
                    [](const string& module, const string& func) { return Util::CallMethodValue(module, func); })
      .StaticMethod("CallMethod", [](const string& module, const string& func,
                                     const LuaArgument& t1) { return Util::CallMethodValue(module, func, t1); })
      .StaticMethod("GetLuaFuncion",
                    [](const string& module, const string& func) { return Util::GetLuaFuncion(module, func); })
      .StaticMethod("GetFunction",
                    [](const string& funcName, bool beLogMiss) { return Util::GetFunction(funcName, beLogMiss); })
      .StaticMethod("CallLuaMethod", [](const string& module, const string& func,
                                        bool beLogMiss) { Util::CallLuaMethod(module, func, beLogMiss); })
      .StaticMethod("OpenUrl", &Util::OpenUrl)
      .StaticMethod("JumpMarketShop", &Util::JumpMarketShop)
      .StaticMethod("ClearMemory", &Util::ClearMemory)
      .StaticMethod("UnloadUnusedAssets", &Util::UnloadUnusedAssets)
      // Component classes by name: Util.Get(go, "a/b", "Button"), Util.Add(go, "Button").
      .StaticMethod("Get", [](engine::SceneObject* go, const string& subnode,
                              const string& type) { return Util::Get(go, subnode, type); })
      .StaticMethod("Get", [](engine::Component* go, const string& subnode,
                              const string& type) { return Util::Get(go, subnode, type); })
      .StaticMethod("Add", [](engine::SceneObject* go, const string& type) { return Util::Add(go, type); })
      .StaticMethod("SetLayer", &Util::SetLayer)
      .StaticMethod("GetLayer", &Util::GetLayer)
      .StaticMethod("SetRectTransformHeight", &Util::SetRectTransformHeight)
      .StaticMethod("AddGMEasterEgg", &Util::AddGMEasterEgg)
      .StaticMethod("SetGuideUI", &Util::SetGuideUI)
      .StaticMethod("SetSquareGuideUI", &Util::SetSquareGuideUI)
      .StaticMethod("AddFinshShade", &Util::AddFinshShade)
      .StaticMethod("LoadAsset", [](engine::AssetBundle* bundle,
                                    const string& name) { return Util::LoadAsset<engine::Asset>(bundle, name); })
      .StaticMethod("LoadPrefabAsset", &Util::LoadPrefabAsset)
      .StaticMethod("LoadTextureAsset", &Util::LoadTextureAsset)
      .StaticMethod("LoadAudioClipAsset", &Util::LoadAudioClipAsset)
      .StaticMethod("LoadSpriteAsset", &Util::LoadSpriteAsset)
      .StaticMethod("Texture2Sprite", &Util::Texture2Sprite)
      .StaticMethod("LoadPrefab", &Util::LoadPrefab)
      .StaticMethod("LoadSprite", &Util::LoadSprite)
      .StaticMethod("LoadText", &Util::LoadText)
      .StaticMethod("LoadTexture", &Util::LoadTexture)
      .StaticMethod("LoadAudioClip", &Util::LoadAudioClip)
      .StaticMethod("LoadMaterial", &Util::LoadMaterial)
      .StaticMethod("GameDot", &Util::GameDot)
      .StaticMethod("GetTextureFormatByInt", &Util::GetTextureFormatByInt)
      .StaticMethod("Url2QRCode", &Util::Url2QRCode)
      .StaticMethod("RotateTexture", &Util::RotateTexture)
      .StaticMethod("CreatRender", &Util::CreatRender)
      .StaticMethod("RenderTextureSizeForScreen", &Util::RenderTextureSizeForScreen)
      .StaticMethod("GeTexByData", &Util::GeTexByData)
      .StaticMethod("SetRawImageByData", &Util::SetRawImageByData)
      .StaticMethod("loadTexture2DByFilePath", &Util::loadTexture2DByFilePath)
      .StaticMethod("SetTexture2DFormate", &Util::SetTexture2DFormate)
      .StaticMethod("Texture2DEncodeToPNG", &Util::Texture2DEncodeToPNG)
      .StaticMethod("SaveTexture2D", &Util::SaveTexture2D)
      .StaticMethod("VedioPlay", &Util::VedioPlay)
      .StaticMethod("VedioStop", &Util::VedioStop)
      .StaticMethod("VideoLoopPointReached", &Util::VideoLoopPointReached)
      .StaticMethod("CreatePool", &Util::CreatePool)
      .StaticMethod("GetPool", &Util::GetPool)
      .StaticMethod("ClearPool", &Util::ClearPool)
      .StaticMethod("ClearPoolAll", &Util::ClearPoolAll);
  BindUtilRender(vm);  // drawing order, tweens and screen geometry (util_render.cpp)
  // What CreatRender returns: the render-texture size the screen calls for.
  lua::Class<RenderTextureSize>(vm, "ZvFramework.RenderTextureSize", "RenderTextureSize")
      .Field("width", &RenderTextureSize::width)
      .Field("height", &RenderTextureSize::height)
      .Field("depth", &RenderTextureSize::depth);
}

}  // namespace

// The signature matches LuaManager::Binder, so this function can be given to AddBinder and is then
// run by Init on each machine it builds. Registrations belong to one machine and are lost with it,
// so everything here must be able to run again on a fresh `vm`. The machine has to be open
// already, which Init ensures by calling Open before BindClasses.
void BindLuahostClasses(lua::Vm& vm) {
  BindBehaviours(vm);
  BindManagers(vm);
  BindUtil(vm);
}

}  // namespace ZvFramework
