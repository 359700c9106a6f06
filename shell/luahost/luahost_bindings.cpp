// The Lua host's classes as the scripts see them: each under its namespace-qualified name and
// its short global name.

#include "luahost/luahost_bindings.h"

#include "core/base.h"
#include "engine/assets/asset.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/scroll_rect.h"
#include "lua/class_builder.h"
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

void BindBehaviours(lua::Vm& vm) {
  using engine::Component;
  using engine::SceneObject;
  using engine::ScrollRect;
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
      .StaticMethod("Get", &LuaBehaviour::Get);
  lua::Class<EventTriggerListener>(vm, "ZvFramework.EventTriggerListener", "EventTriggerListener")
      .Base<Component>()
      .StaticMethod("Get", &EventTriggerListener::Get);
  lua::Class<MyDrag>(vm, "ZvFramework.MyDrag", "MyDrag")
      .Base<Component>()
      .Field("fingerActionSensitivity", &MyDrag::fingerActionSensitivity)
      .Method("setFunc", &MyDrag::setFunc);
}

void BindManagers(lua::Vm& vm) {
  lua::Class<LuaManager>(vm, "ZvFramework.LuaManager", "LuaManager")
      .Base<Manager>()
      .Method("CallFunction", [](LuaManager& m, const string& name) { m.CallFunction(name); })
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
  lua::Class<ResourceManager>(vm, "ZvFramework.ResourceManager", "ResourceManager")
      .Base<Manager>()
      .Method("LoadAsset", [](ResourceManager& r, const string& p, const string& a) { return r.LoadAsset(p, a); })
      .Method("LoadPrefab", &ResourceManager::LoadPrefab)
      .Method("LoadPrefab",
              [](ResourceManager& r, const string& p, const string& a) { return r.LoadPrefab(p, a, false); })
      .Method("LoadTexture", &ResourceManager::LoadTexture)
      .Method("LoadText", &ResourceManager::LoadText)
      .Method("LoadAudioClip", &ResourceManager::LoadAudioClip)
      .Method("LoadMaterial", &ResourceManager::LoadMaterial)
      .Method("LoadVideoClip", &ResourceManager::LoadVideoClip)
      .Method("UnLoadAsset", &ResourceManager::UnLoadAsset)
      .Method("UnLoadPrefab", &ResourceManager::UnLoadPrefab)
      .Method("UnLoadText", &ResourceManager::UnLoadText)
      .Method("UnLoadTexture", &ResourceManager::UnLoadTexture)
      .Method("UnLoad", &ResourceManager::UnLoad)
      .Method("ForceUnLoad", &ResourceManager::ForceUnLoad)
      .Method("Clear", &ResourceManager::Clear)
      .Method("ForceClear", &ResourceManager::ForceClear)
      .Method("SetDirty", &ResourceManager::SetDirty)
      .Method("UpdateMainifest", &ResourceManager::UpdateMainifest)
      .Method("AddResidentBundleName", &ResourceManager::AddResidentBundleName)
      .Method("RemoveResidentBundleName", &ResourceManager::RemoveResidentBundleName)
      .Method("RemoveResidetBundleName", &ResourceManager::RemoveResidetBundleName)
      .Method("GetAllDependencies", &ResourceManager::GetAllDependencies)
      .Method("PrintTestAllDeps", &ResourceManager::PrintTestAllDeps);
  lua::Class<SceneObjectPool>(vm, "ZvFramework.SceneObjectPool", "SceneObjectPool")
      .Method("NextAvailableObject", &SceneObjectPool::NextAvailableObject)
      .Method("ReturnObjectToPool", &SceneObjectPool::ReturnObjectToPool)
      .Method("AddObjectToPool", &SceneObjectPool::AddObjectToPool)
      .Method("NewObjectInstance", &SceneObjectPool::NewObjectInstance)
      .Method("Clear", &SceneObjectPool::Clear);
  lua::Class<ObjectPoolManager>(vm, "ZvFramework.ObjectPoolManager", "ObjectPoolManager")
      .Base<Manager>()
      .Method("CreatePool",
              [](ObjectPoolManager& m, const string& name, int32_t initSize, int32_t maxSize,
                 engine::TemplateAsset* templ) {
                return templ != nullptr ? m.CreatePool(name, initSize, maxSize, templ->templateObject()) : nullptr;
              })
      .Method("GetPool", &ObjectPoolManager::GetPool)
      .Method("Get", &ObjectPoolManager::Get)
      .Method("Release", &ObjectPoolManager::Release);
  lua::Class<ThreadManager>(vm, "ZvFramework.ThreadManager", "ThreadManager")
      .StaticProperty("MaxWorkerThreads", &ThreadManager::MaxWorkerThreads, &ThreadManager::SetMaxWorkerThreads)
      .StaticProperty("MaxCompletionPortThreads", &ThreadManager::MaxCompletionPortThreads,
                      &ThreadManager::SetMaxCompletionPortThreads);
}

void BindUtil(lua::Vm& vm) {
  lua::Class<Util>(vm, "ZvFramework.Util", "Util")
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
      .StaticMethod("Int", static_cast<int32_t (*)(double)>(&Util::Int))
      .StaticMethod("Long", static_cast<int64_t (*)(double)>(&Util::Long))
      .StaticMethod("Float", static_cast<float (*)(double)>(&Util::Float))
      .StaticMethod("Random", static_cast<int32_t (*)(int32_t, int32_t)>(&Util::Random))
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
      .StaticMethod("CallMethod", [](const string& module, const string& func) { Util::CallMethod(module, func); })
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

void BindLuahostClasses(lua::Vm& vm) {
  BindBehaviours(vm);
  BindManagers(vm);
  BindUtil(vm);
}

}  // namespace ZvFramework
