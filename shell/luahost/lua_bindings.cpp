// The shell's classes as the scripts see them: each under its namespace-qualified name and its
// short global name.

#include "app/app_const.h"
#include "app/base.h"
#include "app/game_manager.h"
#include "app/localization_manager.h"
#include "app/timer_manager.h"
#include "crypto/des_encrypt.h"
#include "crypto/u_encrypt.h"
#include "diag/abonormal.h"
#include "diag/log.h"
#include "diag/second_tip_view.h"
#include "diag/zv_debug.h"
#include "engine/assets/asset.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "luahost/lua_behaviour.h"
#include "lua/class_builder.h"
#include "luahost/lua_manager.h"
#include "luahost/object_pool_manager.h"
#include "luahost/resource_manager.h"
#include "luahost/thread_manager.h"
#include "luahost/util.h"
#include "net/net_bindings.h"
#include "net/network_manager.h"
#include "platform/native_bridge.h"
#include "platform/web_post.h"
#include "sound/sound_manager.h"
#include "update/check_game_version.h"
#include "update/update_manager.h"

namespace ZvFramework {

namespace {

using std::string;

// The component of `go` whose class is called `typeName` ("Button", "LuaBehaviour"), or null.
engine::Component* ComponentNamed(engine::SceneObject& go, const string& typeName) {
  // Walks the components in the order GetComponents returns them and stops at the first match, so
  // of two Buttons on one object only the earlier one can be reached by name.
  for (engine::Component* component : go.GetComponents<engine::Component>()) {
    const string full = component->TypeName();
    // Only the part after the last "::" is compared. For "engine::Button", rfind gives 6 and
    // substr(8) leaves "Button"; a name without "::" is compared whole. A caller that passes the
    // qualified name therefore gets no match, and the test looks at the name alone, not at base
    // classes.
    const auto colon = full.rfind("::");
    if ((colon == string::npos ? full : full.substr(colon + 2)) == typeName) return component;
  }
  return nullptr;
}

// Registers the engine types that the later groups build on. A lambda stands in wherever a script
// call is not a plain member call, for instance to turn a Transform into its scene object or to
// settle on one overload. The order inside also counts: Object comes before SceneObject, Component
// and Asset, which name it as their base, and Component comes before Text.
void BindEngineTypes(lua::Vm& vm) {
  using namespace engine;
  // Destroy and DestroyImmediate take the object as an argument, so a script writes
  // Object.Destroy(x). Their parameter is the base type, which lets scene objects, components and
  // assets all be passed. The name can be assigned, while the instance id can only be read.
  lua::Class<Object>(vm, "Engine.Object", "Object")
      .Property("name", &Object::GetName, [](Object& o, const string& n) { o.SetName(n); })
      .Method("GetInstanceID", &Object::GetInstanceID)
      .StaticMethod("Destroy", [](Object* o) { Object::Destroy(o); })
      .StaticMethod("DestroyImmediate", [](Object* o) { Object::DestroyImmediate(o); });
  // Transform is not registered as a class of its own here. The lambdas reach into o.transform()
  // and translate in both directions, so scripts work with SceneObject alone. A new entry that
  // returns or accepts a Transform needs the same translation.
  lua::Class<SceneObject>(vm, "Engine.SceneObject", "SceneObject")
      .Base<Object>()
      .StaticMethod("Find", [](const string& path) { return SceneObject::Find(path); })
      .StaticMethod("Create", [](const string& name) { return SceneObject::Create(name); })
      .StaticMethod("Create", [](const string& name, SceneObject* parent) { return SceneObject::Create(name, parent); })
      .Property("activeSelf", &SceneObject::activeSelf)
      .Property("activeInHierarchy", &SceneObject::activeInHierarchy)
      .Method("SetActive", &SceneObject::SetActive)
      // A transform is part of its scene object here, so the object answers the transform's
      // calls itself: go.transform:Find("a/b") and go:Find("a/b") are the same.
      .Property("transform", [](SceneObject& o) { return &o; })
      .Property("sceneObject", [](SceneObject& o) { return &o; })
      .Property("parent", [](SceneObject& o) -> SceneObject* {
        // An object at the top of the hierarchy has no parent transform, so the pointer is tested
        // before sceneObject() is called on it, and the script gets a null result there.
        Transform* parent = o.transform().parent();
        return parent != nullptr ? parent->sceneObject() : nullptr;
      })
      .Property("childCount", [](SceneObject& o) { return o.transform().childCount(); })
      .Method("GetChild", [](SceneObject& o, int i) -> SceneObject* {
        // The index goes to the transform unchanged, with no shift for Lua's habit of counting
        // from 1, so the numbering is that of Transform::GetChild. A null transform becomes a null
        // object.
        Transform* child = o.transform().GetChild(i);
        return child != nullptr ? child->sceneObject() : nullptr;
      })
      .Method("Find", [](SceneObject& o, const string& path) -> SceneObject* {
        // Starts from this object's transform, while the static Find above is given a path and no
        // starting object. A path that finds nothing gives null, which a script should test before
        // it chains another call.
        Transform* found = o.transform().Find(path);
        return found != nullptr ? found->sceneObject() : nullptr;
      })
      .Method("AddComponent", [](SceneObject& o, const string& type) { return o.AddComponent(type); })
      .Method("GetComponent", [](SceneObject& o, const string& type) { return ComponentNamed(o, type); })
      .Method("SetParent", [](SceneObject& o, SceneObject* parent) {
        // Translates the script's object back to the transform the engine expects. A null parent
        // is passed on as a null transform and is not dereferenced. The second argument is left to
        // Transform::SetParent itself.
        o.transform().SetParent(parent != nullptr ? &parent->transform() : nullptr);
      })
      .Method("SetParent", [](SceneObject& o, SceneObject* parent, bool worldStays) {
        // The same translation, with the flag chosen by the script. The two forms differ in the
        // number of arguments, so SetParent(p) ends up above and SetParent(p, false) here.
        o.transform().SetParent(parent != nullptr ? &parent->transform() : nullptr, worldStays);
      })
      .Method("GetSiblingIndex", [](SceneObject& o) { return o.transform().GetSiblingIndex(); })
      .Method("SetSiblingIndex", [](SceneObject& o, int i) { o.transform().SetSiblingIndex(i); })
      .Method("SetAsLastSibling", [](SceneObject& o) { o.transform().SetAsLastSibling(); })
      .Method("SetAsFirstSibling", [](SceneObject& o) { o.transform().SetAsFirstSibling(); });
  // There is no transform entry on a component; a script goes through c.sceneObject, whose
  // transform property leads back to that same object. Assigning enabled runs SetEnabled and does
  // not write a member directly.
  lua::Class<Component>(vm, "Engine.Component", "Component")
      .Base<Object>()
      .Property("sceneObject", [](Component& c) { return c.sceneObject(); })
      .Property("enabled", &Component::enabled, [](Component& c, bool on) { c.SetEnabled(on); });
  // The text is offered as a property, so t.text = "x" in a script runs SetText. Writing the
  // stored string in some other way would bypass whatever that setter does.
  lua::Class<Text>(vm, "Engine.UI.Text", "Text")
      .Base<Component>()
      .Property("text", [](Text& t) { return t.text(); }, [](Text& t, const string& v) { t.SetText(v); });
  // With Object as its base, an asset also answers name and GetInstanceID, and so do the asset
  // classes below that name Asset as theirs. bytes has no setter, so scripts can read the content
  // but not assign it.
  lua::Class<Asset>(vm, "Engine.Asset", "Asset").Base<Object>().Property("bytes", &Asset::bytes);
  lua::Class<TextAsset>(vm, "Engine.TextAsset", "TextAsset")
      .Base<Asset>()
      .Property("text", &TextAsset::text);
  // Instantiate is registered once without and once with a parent. The lambdas spell out the two
  // calls, so each form has a definite argument list.
  lua::Class<TemplateAsset>(vm, "Engine.TemplateAsset", "TemplateAsset")
      .Base<Asset>()
      .Method("Instantiate", [](TemplateAsset& t) { return t.Instantiate(); })
      .Method("Instantiate", [](TemplateAsset& t, SceneObject* parent) { return t.Instantiate(parent); });
  // Bundles opened by the scripts are shared with the shell.
  lua::Class<AssetBundle>(vm, "Engine.AssetBundle", "AssetBundle")
      .Property("name", &AssetBundle::name)
      .Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
      .Method("Contains", &AssetBundle::Contains)
      .Method("LoadAsset", [](AssetBundle& b, const string& asset) { return b.LoadAsset(asset); })
      .Method("Unload", &AssetBundle::Unload);
  // The size has no setters, so a script cannot resize a texture by assignment.
  lua::Class<Texture2D>(vm, "Engine.Texture2D", "Texture2D")
      .Base<Asset>()
      .Property("width", &Texture2D::width)
      .Property("height", &Texture2D::height);
}

// Registers the UI controls, the pointer data and the classes of the panel host. The controls
// expose their state but not their events: listeners are attached through LuaBehaviour, which
// keeps a handle for the functions it connects to button, toggle, slider, input and scroll events.
void BindUiTypes(lua::Vm& vm) {
  using namespace engine;
  // Scripts build these for EventSystem.Drag and receive one from AddValueChange, whose listener
  // passes the scroll position. Vector2() and Vector2(x, y) are both available.
  lua::Class<Vector2>(vm, "Engine.Vector2", "Vector2")
      .Constructor<>()
      .Constructor<float, float>()
      .Field("x", &Vector2::x)
      .Field("y", &Vector2::y);
  // DragBehaviour and DropBehaviour pass this object to Lua as the second argument, after the
  // scene object, so a drag function can read eventData.position or eventData.delta. Removing a
  // field here breaks scripts that use it, and the C++ build would not show it.
  lua::Class<PointerEventData>(vm, "Engine.UI.PointerEventData", "PointerEventData")
      .Field("pointerId", &PointerEventData::pointerId)
      .Field("position", &PointerEventData::position)
      .Field("delta", &PointerEventData::delta)
      .Field("pressPosition", &PointerEventData::pressPosition)
      .Field("clickCount", &PointerEventData::clickCount);
  // Adds nothing to Component. A script attaches a click with LuaBehaviour.AddClick, which can
  // also create the Button when the object has none.
  lua::Class<Button>(vm, "Engine.UI.Button", "Button").Base<Component>();
  // Assigning isOn goes through SetIsOn. A function given to AddToggleListener receives the Toggle
  // itself and then the new state, so it does not need to read isOn for that toggle.
  lua::Class<Toggle>(vm, "Engine.UI.Toggle", "Toggle")
      .Base<Component>()
      .Property("isOn", &Toggle::isOn, [](Toggle& t, bool on) { t.SetIsOn(on); });
  // AddSliderListener hands Lua the slider without the new number, so such a function reads value
  // from here. AddSliderChange passes the scene object and the number instead. The three
  // properties have setters, so a script can also set the range.
  lua::Class<Slider>(vm, "Engine.UI.Slider", "Slider")
      .Base<Component>()
      .Property("value", &Slider::value, &Slider::SetValue)
      .Property("minValue", &Slider::minValue, &Slider::SetMinValue)
      .Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue);
  // AddInputFieldEndEditorListener already passes the finished text to Lua, so this property
  // serves for reading the field at other moments and for filling it from a script.
  lua::Class<InputField>(vm, "Engine.UI.InputField", "InputField")
      .Base<Component>()
      .Property("text", [](InputField& f) { return f.text(); }, [](InputField& f, const string& t) { f.SetText(t); });
  // The position is read and written as a Vector2, the same type that the listener from
  // AddValueChange receives.
  lua::Class<ScrollRect>(vm, "Engine.UI.ScrollRect", "ScrollRect")
      .Base<Component>()
      .Property("normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::SetNormalizedPosition);
  // Driving the pointer from scripts: what a person's click or drag would do.
  lua::Class<EventSystem>(vm, "Engine.UI.EventSystem", "EventSystem")
      .Base<Component>()
      .StaticProperty("current", [] { return EventSystem::Current(); })
      .Method("Click", &EventSystem::Click)
      .Method("Drag", [](EventSystem& e, const Vector2& from, const Vector2& to) { e.Drag(from, to); });

  // AddDrag and AddBeginDrag have two overloads each, so a bare &LuaBehaviour::AddDrag is
  // ambiguous and would not compile; each cast picks one signature, and a new overload needs its
  // own line with its own cast. Through View and Base a panel also offers the manager properties.
  // OnClick, OnClickEvent, OnTweenAnimCall and ApplyFields are not registered here.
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
      .Method("AddDrag", static_cast<void (LuaBehaviour::*)(SceneObject*, const lua::Function&)>(&LuaBehaviour::AddDrag))
      .Method("AddDrag", static_cast<void (LuaBehaviour::*)(SceneObject*, const lua::Function&, const string&)>(
                             &LuaBehaviour::AddDrag))
      .Method("AddBeginDrag",
              static_cast<void (LuaBehaviour::*)(SceneObject*, const lua::Function&)>(&LuaBehaviour::AddBeginDrag))
      .Method("AddBeginDrag", static_cast<void (LuaBehaviour::*)(SceneObject*, const lua::Function&, bool, ScrollRect*)>(
                                  &LuaBehaviour::AddBeginDrag))
      .Method("AddEndDrag", &LuaBehaviour::AddEndDrag)
      .Method("AddDrop", &LuaBehaviour::AddDrop)
      .StaticMethod("Get", &LuaBehaviour::Get);
  // Get is the one entry of its own; the std::function members such as onDown are not registered.
  // Scripts therefore set press and release functions through LuaBehaviour.AddPointerDown and
  // AddPointerUp, which fill those members.
  lua::Class<EventTriggerListener>(vm, "ZvFramework.EventTriggerListener", "EventTriggerListener")
      .Base<Component>()
      .StaticMethod("Get", &EventTriggerListener::Get);
  // setFunc stores a single function, so a second call replaces the first. fingerActionSensitivity
  // is the distance the pointer must exceed before that function is called; the constructor sets
  // it to 5 % of the screen width, which is 36 on a screen 720 wide.
  lua::Class<MyDrag>(vm, "ZvFramework.MyDrag", "MyDrag")
      .Base<Component>()
      .Field("fingerActionSensitivity", &MyDrag::fingerActionSensitivity)
      .Method("setFunc", &MyDrag::setFunc);
}

// Registers the settings, the managers and the helpers around them. Base is registered before
// Manager and View, and those before the concrete managers, so each base is in place when a class
// names it. A member added to one of these C++ classes stays invisible to scripts until it is also
// listed here under the name they should use.
void BindFramework(lua::Vm& vm) {
  // Scripts can create one without arguments; there is no constructor that takes the two values
  // together.
  lua::Class<IpPort>(vm, "ZvFramework.IpPort", "IpPort").Constructor<>().Field("ip", &IpPort::ip).Field("port", &IpPort::port);
  // Constant and StaticProperty differ in when the value is taken. The four constants are copied
  // into strings once, while this function runs. The other settings are handed over by address,
  // not as a copy made now, so a setting that may change at run time belongs among the properties.
  lua::Class<AppConst>(vm, "ZvFramework.AppConst", "AppConst")
      .Constant("AssetDir", string(AppConst::AssetDir))
      .Constant("ZipDirName", string(AppConst::ZipDirName))
      .Constant("HotresVersion", string(AppConst::HotresVersion))
      .Constant("HotresVersionNum", string(AppConst::HotresVersionNum))
      .StaticProperty("UpdateMode", &AppConst::UpdateMode)
      .StaticProperty("UpdateCheck", &AppConst::UpdateCheck)
      .StaticProperty("LuaBundleMode", &AppConst::LuaBundleMode)
      .StaticProperty("ResBundleMode", &AppConst::ResBundleMode)
      .StaticProperty("Visitor", &AppConst::Visitor)
      .StaticProperty("GM", &AppConst::GM)
      .StaticProperty("isReleaseEnvironment", &AppConst::isReleaseEnvironment)
      .StaticProperty("ExcuteEnvironment", &AppConst::ExcuteEnvironment)
      .StaticProperty("Environment", &AppConst::Environment)
      .StaticProperty("VersionFlag", &AppConst::VersionFlag)
      .StaticProperty("UpdateUrl", &AppConst::UpdateUrl)
      .StaticProperty("CheckStopServerUrl", &AppConst::CheckStopServerUrl)
      .StaticProperty("Channel", &AppConst::Channel)
      .StaticProperty("UpdateChannel", &AppConst::UpdateChannel)
      .StaticProperty("ChannelCode", &AppConst::ChannelCode)
      .StaticProperty("GameIp", &AppConst::GameIp)
      .StaticProperty("GamePort", &AppConst::GamePort)
      .StaticProperty("WebIp", &AppConst::WebIp)
      .StaticProperty("WebPort", &AppConst::WebPort)
      .StaticProperty("Version", &AppConst::Version)
      .StaticProperty("AppStartUpFirst", &AppConst::AppStartUpFirst)
      .StaticProperty("SocketPort", &AppConst::SocketPort)
      .StaticProperty("SocketAddress", &AppConst::SocketAddress)
      .StaticProperty("showAssertDialog", &AppConst::showAssertDialog)
      .StaticProperty("isDotBeforeLogin", &AppConst::isDotBeforeLogin)
      .StaticProperty("isGameDotEnable", &AppConst::isGameDotEnable)
      .StaticProperty("clientIp", &AppConst::clientIp)
      .StaticProperty("dowloadRetryTimes", &AppConst::dowloadRetryTimes)
      .StaticProperty("downloadMergeFile", &AppConst::downloadMergeFile)
      .StaticProperty("ReferenceChannel", &AppConst::ReferenceChannel)
      .StaticProperty("ZvLoadingTest", &AppConst::ZvLoadingTest)
      .StaticProperty("ZvUseConfigGameIp", &AppConst::ZvUseConfigGameIp)
      .StaticProperty("ZvSubChannel", &AppConst::ZvSubChannel)
      .StaticProperty("ZvGooglePlayReviewVersion", &AppConst::ZvGooglePlayReviewVersion)
      .StaticProperty("ZvGPRM", &AppConst::ZvGPRM)
      .StaticProperty("DefaultLanguage", &AppConst::DefaultLanguage)
      .StaticProperty("CSVersion", &AppConst::CSVersion)
      .StaticProperty("AppVersion", &AppConst::AppVersion)
      .StaticProperty("BundleType", &AppConst::BundleType)
      .StaticProperty("FrameworkRoot", &AppConst::FrameworkRoot)
      .StaticMethod("getReqParamV", &AppConst::getReqParamV)
      .StaticMethod("GetCustomSubChannel", &AppConst::GetCustomSubChannel)
      .StaticMethod("InitWebIp", &AppConst::InitWebIp)
      .StaticMethod("NextWebIp", &AppConst::NextWebIp)
      .StaticMethod("NextCheckStopServerUrl", &AppConst::NextCheckStopServerUrl)
      .StaticMethod("NextUpdateUrl", &AppConst::NextUpdateUrl);

  // The managers are properties without setters, so a script can fetch one but not replace it. The
  // names scripts use start with a capital, unlike the C++ functions behind them. Classes that
  // name Base, Manager or View as their base get these properties too, a panel's LuaBehaviour
  // among them.
  lua::Class<Base>(vm, "ZvFramework.Base", "Base")
      .Base<engine::Component>()
      .Property("LuaManager", &Base::luaManager)
      .Property("NetManager", &Base::netManager)
      .Property("SoundManager", &Base::soundManager)
      .Property("TimerManager", &Base::timerManager)
      .Property("ObjectPoolManager", &Base::objectPoolManager)
      .Property("ResourceManager", &Base::resourceManager)
      .Property("LocalizationManager", &Base::localizationManager);
  // Adds no members. Its part is to link the concrete managers to Base, and through it to
  // Component and Object.
  lua::Class<Manager>(vm, "ZvFramework.Manager", "Manager").Base<Base>();
  lua::Class<View>(vm, "ZvFramework.View", "View").Base<Base>();

  // The static entries are called on the class, as in GameManager.QuitGame(). StartGame,
  // RequestStopServerState and TestVersionNumTxt need an instance, for which Base has no property;
  // LuaHelper.GetGameManager is the entry to use.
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
      .Method("TestVersionNumTxt", &GameManager::TestVersionNumTxt);
  // CallFunction goes through a lambda that passes the name alone and returns nothing, so a script
  // can neither hand over arguments nor see a result through it. To do either, it can fetch the
  // function with GetFunction or GetLuaFunction and call that.
  lua::Class<LuaManager>(vm, "ZvFramework.LuaManager", "LuaManager")
      .Base<Manager>()
      .Method("CallFunction", [](LuaManager& m, const string& name) { m.CallFunction(name); })
      .Method("GetFunction", &LuaManager::GetFunction)
      .Method("GetLuaFunction", &LuaManager::GetLuaFunction)
      .Method("DoFile", &LuaManager::DoFile)
      .Method("AddSearchPath", &LuaManager::AddSearchPath)
      .Method("IsLuaBundle", &LuaManager::IsLuaBundle)
      .Method("LuaGC", &LuaManager::LuaGC)
      .Method("ReloadAllCor", &LuaManager::ReloadAllCor)
      .Method("AttachProfiler", &LuaManager::AttachProfiler)
      .Method("DetachProfiler", &LuaManager::DetachProfiler);
  // LoadPrefab has two forms: the full member, and a two-argument one that passes false as the
  // third argument, so LoadPrefab(p, a) and LoadPrefab(p, a, false) make the same call.
  // RemoveResidentBundleName and RemoveResidetBundleName are separate entries, each bound to its
  // own member; dropping either takes that name away from scripts.
  lua::Class<ResourceManager>(vm, "ZvFramework.ResourceManager", "ResourceManager")
      .Base<Manager>()
      .Method("LoadAsset", [](ResourceManager& r, const string& p, const string& a) { return r.LoadAsset(p, a); })
      .Method("LoadPrefab", &ResourceManager::LoadPrefab)
      .Method("LoadPrefab", [](ResourceManager& r, const string& p, const string& a) { return r.LoadPrefab(p, a, false); })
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
  BindNetClasses(vm);  // NetworkManager, Protocal, ByteBuffer
  // Offers nothing beyond what it inherits. The entry still gives scripts a type for the object
  // behind the SoundManager property of Base.
  lua::Class<SoundManager>(vm, "ZvFramework.SoundManager", "SoundManager").Base<Manager>();
  // Interval is a property with a setter, so TimerManager.Interval = x on an instance runs
  // SetInterval. The instance comes from the TimerManager property of Base, as LuaHelper has no
  // getter for it.
  lua::Class<TimerManager>(vm, "ZvFramework.TimerManager", "TimerManager")
      .Base<Manager>()
      .Property("Interval", &TimerManager::Interval, &TimerManager::SetInterval)
      .Method("StartTimer", &TimerManager::StartTimer)
      .Method("StopTimer", &TimerManager::StopTimer)
      .Method("Run", &TimerManager::Run);
  // No constructor is registered, so scripts do not create a pool themselves but ask
  // ObjectPoolManager for one. The class names no base either, so it has none of the Object or
  // Component entries such as name.
  lua::Class<SceneObjectPool>(vm, "ZvFramework.SceneObjectPool", "SceneObjectPool")
      .Method("NextAvailableObject", &SceneObjectPool::NextAvailableObject)
      .Method("ReturnObjectToPool", &SceneObjectPool::ReturnObjectToPool)
      .Method("AddObjectToPool", &SceneObjectPool::AddObjectToPool)
      .Method("NewObjectInstance", &SceneObjectPool::NewObjectInstance)
      .Method("Clear", &SceneObjectPool::Clear);
  lua::Class<ObjectPoolManager>(vm, "ZvFramework.ObjectPoolManager", "ObjectPoolManager")
      .Base<Manager>()
      .Method("CreatePool",
              [](ObjectPoolManager& m, const string& name, int32_t initSize, int32_t maxSize, engine::TemplateAsset* templ) {
                // Scripts hold a template as a TemplateAsset, while the pool needs the object
                // inside it, so templateObject() is taken here. A null asset gives a null pool
                // without calling CreatePool; a script should therefore test the result before it
                // asks the pool for objects.
                return templ != nullptr ? m.CreatePool(name, initSize, maxSize, templ->templateObject()) : nullptr;
              })
      .Method("GetPool", &ObjectPoolManager::GetPool)
      .Method("Get", &ObjectPoolManager::Get)
      .Method("Release", &ObjectPoolManager::Release);
  // Assigning CurrentLanguageCode runs SetCurrentLanguageCode. GetString takes a key, or a key and
  // one string argument, so a number has to reach the second form as text.
  lua::Class<LocalizationManager>(vm, "ZvFramework.LocalizationManager", "LocalizationManager")
      .Base<Manager>()
      .Property("CurrentLanguageCode", &LocalizationManager::CurrentLanguageCode,
                &LocalizationManager::SetCurrentLanguageCode)
      .Method("UpdateLanguageConfig", &LocalizationManager::UpdateLanguageConfig)
      .Method("GetRealCode", &LocalizationManager::GetRealCode)
      .Method("GetString", [](LocalizationManager& m, const string& key) { return m.GetString(key); })
      .Method("GetString", [](LocalizationManager& m, const string& key, const string& arg) { return m.GetString(key, arg); });
  // Both limits are static and have setters, so ThreadManager.MaxWorkerThreads = 4 calls
  // SetMaxWorkerThreads(4) without any instance.
  lua::Class<ThreadManager>(vm, "ZvFramework.ThreadManager", "ThreadManager")
      .StaticProperty("MaxWorkerThreads", &ThreadManager::MaxWorkerThreads, &ThreadManager::SetMaxWorkerThreads)
      .StaticProperty("MaxCompletionPortThreads", &ThreadManager::MaxCompletionPortThreads,
                      &ThreadManager::SetMaxCompletionPortThreads);
  // Lets a module reach managers without holding a component: LuaHelper.GetResourceManager() works
  // where the ResourceManager property of Base would need an instance. OnCallLuaFunc and
  // OnJsonCallFunc are registered next to the getters.
  lua::Class<LuaHelper>(vm, "ZvFramework.LuaHelper", "LuaHelper")
      .StaticMethod("GetNetManager", &LuaHelper::GetNetManager)
      .StaticMethod("GetSoundManager", &LuaHelper::GetSoundManager)
      .StaticMethod("GetGameManager", &LuaHelper::GetGameManager)
      .StaticMethod("GetPoolManager", &LuaHelper::GetPoolManager)
      .StaticMethod("GetResourceManager", &LuaHelper::GetResourceManager)
      .StaticMethod("GetLocalizationManager", &LuaHelper::GetLocalizationManager)
      .StaticMethod("GetLuaManager", &LuaHelper::GetLuaManager)
      .StaticMethod("OnCallLuaFunc", &LuaHelper::OnCallLuaFunc)
      .StaticMethod("OnJsonCallFunc", &LuaHelper::OnJsonCallFunc);
}

// Registers Util as a set of static functions, which scripts call with a dot and without an
// instance. Lambdas appear where C++ needs more than a function address, because of a template, an
// overload or a variable argument list.
void BindUtil(lua::Vm& vm) {
  // The casts pick the forms of Int, Long and Float that take a double, which suits Lua numbers.
  // The result types differ: 1700000000000 lies above the int32 limit of 2147483647, so it needs
  // Long and not Int. CallMethod is reduced to module and function name, so a script cannot pass
  // further arguments through it, although C++ callers such as LuaBehaviour do.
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
      .StaticMethod("GetLuaFuncion", &Util::GetLuaFuncion)
      .StaticMethod("GetFunction", &Util::GetFunction)
      .StaticMethod("CallLuaMethod", &Util::CallLuaMethod)
      .StaticMethod("OpenUrl", &Util::OpenUrl)
      .StaticMethod("JumpMarketShop", &Util::JumpMarketShop)
      .StaticMethod("ClearMemory", &Util::ClearMemory)
      .StaticMethod("UnloadUnusedAssets", &Util::UnloadUnusedAssets)
      // Component classes by name: Util.Get(go, "a/b", "Button"), Util.Add(go, "Button").
      .StaticMethod("Get", [](engine::SceneObject* go, const string& subnode, const string& type) {
        // The class is named by a string at run time, so the call goes to the form of Util::Get
        // that takes a type name; a template argument would have to be known when compiling.
        return Util::Get(go, subnode, type);
      })
      .StaticMethod("Get", [](engine::Component* go, const string& subnode, const string& type) {
        // Accepts a component as the starting point, so a script that holds a Button does not have
        // to go through its sceneObject first. The rest matches the form above.
        return Util::Get(go, subnode, type);
      })
      .StaticMethod("Add", [](engine::SceneObject* go, const string& type) { return Util::Add(go, type); })
      .StaticMethod("SetLayer", &Util::SetLayer)
      .StaticMethod("GetLayer", &Util::GetLayer)
      .StaticMethod("SetRectTransformHeight", &Util::SetRectTransformHeight)
      .StaticMethod("AddGMEasterEgg", &Util::AddGMEasterEgg)
      .StaticMethod("SetGuideUI", &Util::SetGuideUI)
      .StaticMethod("SetSquareGuideUI", &Util::SetSquareGuideUI)
      .StaticMethod("AddFinshShade", &Util::AddFinshShade)
      .StaticMethod("LoadAsset", [](engine::AssetBundle* bundle, const string& name) {
        // The template argument has to be fixed when compiling. Asset is the common base of the
        // text, template and texture classes, so this entry does not limit the kind of asset asked
        // for, and the result is typed as a plain Asset.
        return Util::LoadAsset<engine::Asset>(bundle, name);
      })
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
  // What CreatRender returns: the render-texture size the screen calls for.
  lua::Class<RenderTextureSize>(vm, "ZvFramework.RenderTextureSize", "RenderTextureSize")
      .Field("width", &RenderTextureSize::width)
      .Field("height", &RenderTextureSize::height)
      .Field("depth", &RenderTextureSize::depth);
}

// A Lua callback of a dialog button; none for nil, so the button set follows what the script gave.
Action DialogAction(const lua::Function& f) {
  // The test happens before the lambda is made. With the test inside, the Action would never be
  // empty, and the dialog could not tell a missing function from a given one. The lambda holds its
  // own copy of f, because the button may be pressed long after this call has returned.
  return f ? Action([f] { f.Call(); }) : Action();
}

// Registers the log classes and the dialogs. Plain and Flagged name the one-text and two-text
// signatures, so that the casts below can select from functions that share a name.
void BindDiagnostics(lua::Vm& vm) {
  using ZvGame::ZvDebug;
  using Plain = void (*)(std::string_view);
  using Flagged = void (*)(std::string_view, std::string_view);
  // Each of the five log names is registered twice, with one text and with two. Without the casts
  // the compiler could not choose between the overloads, and a name registered once would give
  // scripts just one of the two forms.
  lua::Class<ZvDebug>(vm, "ZvGame.ZvDebug", "ZvDebug")
      .Constructor<>()
      .StaticMethod("Log", static_cast<Plain>(&ZvDebug::Log))
      .StaticMethod("Log", static_cast<Flagged>(&ZvDebug::Log))
      .StaticMethod("YLog", static_cast<Plain>(&ZvDebug::YLog))
      .StaticMethod("YLog", static_cast<Flagged>(&ZvDebug::YLog))
      .StaticMethod("GLog", static_cast<Plain>(&ZvDebug::GLog))
      .StaticMethod("GLog", static_cast<Flagged>(&ZvDebug::GLog))
      .StaticMethod("BLog", static_cast<Plain>(&ZvDebug::BLog))
      .StaticMethod("BLog", static_cast<Flagged>(&ZvDebug::BLog))
      .StaticMethod("RLog", static_cast<Plain>(&ZvDebug::RLog))
      .StaticMethod("RLog", static_cast<Flagged>(&ZvDebug::RLog));
  // OpenLog is fixed to FileMode::Append, so scripts cannot ask for another mode. Log, Warn, Error
  // and Assert go through lambdas that accept a finished string, so any formatting has to be done
  // in Lua before the call. IsLogOpen is exposed for reading the state.
  lua::Class<LOG>(vm, "ZvFramework.LOG", "LOG")
      .Constructor<>()
      .StaticProperty("IsLogOpen", &LOG::IsLogOpen)
      .StaticMethod("Log", [](const string& s) { LOG::Log(s); })
      .StaticMethod("Warn", [](const string& s) { LOG::Warn(s); })
      .StaticMethod("Error", [](const string& s) { LOG::Error(s); })
      .StaticMethod("Assert", [](bool c, const string& s) { LOG::Assert(c, s); })
      .StaticMethod("FlushLog", &LOG::FlushLog)
      .StaticMethod("CloseLog", &LOG::CloseLog)
      .StaticMethod("OpenLog", [] { LOG::OpenLog(FileMode::Append); })
      .StaticMethod("GetLogFilePath", &LOG::GetLogFilePath)
      .StaticMethod("IsOnMainThread", &LOG::IsOnMainThread);
  // Show exists for two, three and four arguments. Its forms treat a missing confirm function
  // differently from ShowWithClose and ShowAddCopyLink, so the choice of entry matters when
  // confirm is nil. SetTextAnchor casts its number directly, so a script has to pass a value that
  // TextAnchor defines.
  lua::Class<Abonormal>(vm, "ZvFramework.Abonormal", "Abonormal")
      .StaticMethod("Show", [](const string& text, lua::Function confirm) {
        // The nil test sits inside the lambda, so the dialog receives a confirm action even when
        // the script gave no function; pressing the button then calls nothing in Lua. No cancel
        // action is passed in this form.
        Abonormal::Show(text, [confirm] { if (confirm) confirm.Call(); });
      })
      .StaticMethod("Show", [](const string& text, lua::Function confirm, lua::Function cancel, bool stay) {
        // confirm is wrapped as in the short form, but cancel is tested outside its lambda, so a
        // missing function arrives as an empty Action, just as DialogAction would give. stay is
        // handed on unchanged.
        Abonormal::Show(
            text, [confirm] { if (confirm) confirm.Call(); },
            cancel ? Action([cancel] { cancel.Call(); }) : Action(), stay);
      })
      .StaticMethod("Show", [](const string& text, lua::Function confirm, lua::Function cancel) {
        // The form without stay, which leaves that choice to Abonormal::Show. Show(text, f, nil)
        // passes an action for confirm and an empty one for cancel.
        Abonormal::Show(text, [confirm] { if (confirm) confirm.Call(); }, DialogAction(cancel));
      })
      .StaticMethod("ShowWithClose", [](const string& text, lua::Function confirm, bool confirmClose,
                                        lua::Function cancel, bool cancelClose) {
        // Here confirm goes through DialogAction as well, so a missing confirm function arrives as
        // an empty Action, unlike in the Show forms. Each function is followed by its own close
        // flag: (text, f, true, nil, false) gives a confirm action with its flag set and no cancel
        // action.
        Abonormal::ShowWithClose(text, DialogAction(confirm), confirmClose, DialogAction(cancel), cancelClose);
      })
      .StaticMethod("ShowAddCopyLink", [](const string& text, lua::Function confirm, bool confirmClose,
                                          lua::Function cancel, bool cancelClose, lua::Function copy, bool copyClose) {
        // After the text come three pairs of function and flag, for confirm, cancel and copy. The
        // flags are all bool and the actions all of one type, so the compiler would not notice two
        // of them swapped; the order must follow ShowAddCopyLink.
        Abonormal::ShowAddCopyLink(text, DialogAction(confirm), confirmClose, DialogAction(cancel), cancelClose,
                                   DialogAction(copy), copyClose);
      })
      .StaticMethod("SetTitle", &Abonormal::SetTitle)
      .StaticMethod("SetButtonName", &Abonormal::SetButtonName)
      .StaticMethod("SetTextAnchor", [](int anchor) { Abonormal::SetTextAnchor(static_cast<TextAnchor>(anchor)); })
      .StaticMethod("ShowUploadBtn", &Abonormal::ShowUploadBtn)
      .StaticMethod("HideUploadBtn", &Abonormal::HideUploadBtn)
      .StaticMethod("SetUploadBtnVisible", &Abonormal::SetUploadBtnVisible)
      .StaticMethod("OnClickUploadBtn", &Abonormal::OnClickUploadBtn)
      .StaticMethod("GetTipView", &Abonormal::GetTipView);
  // The buttons and labels are held in references, and Get() unwraps them on each read, so a
  // script gets the widget itself or null; they have no setters. Enumerations cross as numbers:
  // TwoBtn 0 and OneBtn 1 have to agree with SecondTipView::ShowType, because showType, Show and
  // UpdateBtns cast the number straight to it.
  lua::Class<SecondTipView>(vm, "ZvFramework.SecondTipView", "SecondTipView")
      .Base<engine::Component>()
      .Enum("ShowType", {{"TwoBtn", 0}, {"OneBtn", 1}})
      .Property("confirmBtn", [](SecondTipView& v) { return v.confirmBtn.Get(); })
      .Property("confirmLabel", [](SecondTipView& v) { return v.confirmLabel.Get(); })
      .Property("cancelBtn", [](SecondTipView& v) { return v.cancelBtn.Get(); })
      .Property("cancelLabel", [](SecondTipView& v) { return v.cancelLabel.Get(); })
      .Property("confirmBtn2", [](SecondTipView& v) { return v.confirmBtn2.Get(); })
      .Property("confirm2Label", [](SecondTipView& v) { return v.confirm2Label.Get(); })
      .Property("contentLabel", [](SecondTipView& v) { return v.contentLabel.Get(); })
      .Property("titleLabel", [](SecondTipView& v) { return v.titleLabel.Get(); })
      .Property("anchor", [](SecondTipView& v) { return static_cast<int>(v.anchor); },
                [](SecondTipView& v, int a) { v.anchor = static_cast<TextAnchor>(a); })
      .Field("titleStr", &SecondTipView::titleStr)
      .Field("cancelStr", &SecondTipView::cancelStr)
      .Field("confirmStr", &SecondTipView::confirmStr)
      .Field("IsClose", &SecondTipView::IsClose)
      .Property("showType", [](SecondTipView& v) { return static_cast<int>(v.showType); },
                [](SecondTipView& v, int t) { v.showType = static_cast<SecondTipView::ShowType>(t); })
      .Method("Show", [](SecondTipView& v, int type, const string& content, lua::Function callback) {
        // Stays empty when the script passes no function, so the view can test for a missing
        // callback. A lambda around nil would look like a real one.
        std::function<void(bool)> onAnswer;
        // The callback is copied into the lambda because the answer may come after this call has
        // returned, when the parameter no longer exists. Lua gets one boolean, the isConfirm value
        // that the view reports.
        if (callback) onAnswer = [callback](bool isConfirm) { callback.Call(isConfirm); };
        // type must be one of the ShowType numbers, as it is cast without a lookup. onAnswer is
        // moved because it is not used again here.
        v.Show(static_cast<SecondTipView::ShowType>(type), content, std::move(onAnswer));
      })
      .Method("UpdateBtns", [](SecondTipView& v, int type) { v.UpdateBtns(static_cast<SecondTipView::ShowType>(type)); })
      .Method("OnClickCallback", &SecondTipView::OnClickCallback)
      .Method("Close", &SecondTipView::Close);
}

// Registers the ciphers, the update classes and WebPost. The two singletons need a deleter that
// does nothing, because the default one would delete the C++ object once the last script reference
// went away. decompressPercent is read with load() and written through a setter because it is an
// atomic and not a plain float. CheckGameVersion objects come from New, which is bound to the
// Create factory, and no constructor is registered for them.
void BindCiphersAndUpdate(lua::Vm& vm) {
  // The four functions are static, so a script calls them on the class; the constructor is there
  // for scripts that create an object first.
  lua::Class<DESEncrypt>(vm, "ZvFramework.DESEncrypt", "DESEncrypt")
      .Constructor<>()
      .StaticMethod("encrypt", &DESEncrypt::encrypt)
      .StaticMethod("decrypt", &DESEncrypt::decrypt)
      .StaticMethod("encryptWithKeyIV", &DESEncrypt::encryptWithKeyIV)
      .StaticMethod("decryptWithKeyIV", &DESEncrypt::decryptWithKeyIV);
  lua::Class<UEncrypt>(vm, "ZvFramework.UEncrypt", "UEncrypt")
      .Constructor<>()
      .StaticProperty("DESprivateKey", &UEncrypt::DESprivateKey)
      .StaticMethod("GenerateRandom", &UEncrypt::GenerateRandom)
      .StaticMethod("ByteRandom", &UEncrypt::ByteRandom)
      .StaticMethod("SetDesKey", &UEncrypt::SetDesKey)
      .StaticMethod("DESEncryptByBytes", &UEncrypt::DESEncryptByBytes)
      .StaticMethod("DESDecryptByBytes", &UEncrypt::DESDecryptByBytes)
      .StaticMethod("RSAEncrypt", &UEncrypt::RSAEncrypt);
  // A plain record without methods. Scripts get these from UpdateManager's GetModuleFileEntity as
  // copies, so changing a field in Lua leaves the manager's own entry as it was.
  lua::Class<FileEntity>(vm, "ZvFramework.FileEntity", "FileEntity")
      .Field("fileName", &FileEntity::fileName)
      .Field("filePath", &FileEntity::filePath)
      .Field("savePath", &FileEntity::savePath)
      .Field("fileUrl", &FileEntity::fileUrl)
      .Field("size", &FileEntity::size)
      .Field("md5", &FileEntity::md5)
      .Field("module", &FileEntity::module)
      .Field("check", &FileEntity::check);
  // Singletons cross as shared pointers that own nothing: the scripts call their members on
  // Class.Instance like on any other object.
  lua::Class<UpdateManager>(vm, "ZvFramework.UpdateManager", "UpdateManager")
      .StaticProperty("Instance", [] { return std::shared_ptr<UpdateManager>(&UpdateManager::Instance(), [](UpdateManager*) {}); })
      .Constant("allAssetsModule", UpdateManager::allAssetsModule)
      .Constant("FlushSize", UpdateManager::FlushSize)
      .Field("hotresUpdateUrl", &UpdateManager::hotresUpdateUrl)
      .Field("percent", &UpdateManager::percent)
      .Field("description", &UpdateManager::description)
      .Field("updateSize", &UpdateManager::updateSize)
      .Property("decompressPercent", [](UpdateManager& m) { return m.decompressPercent.load(); },
                [](UpdateManager& m, float value) { m.decompressPercent = value; })
      .Method("Start", &UpdateManager::Start)
      .Method("ClearUpdateFiles", &UpdateManager::ClearUpdateFiles)
      .Method("GetTotalHotresSize", &UpdateManager::GetTotalHotresSize)
      .Method("NeedUpdate", &UpdateManager::NeedUpdate)
      .Method("GetModuleFileEntity", [](UpdateManager& m, int32_t code) {
        // The manager's collection holds pointers, so a list of values is built anew on each call,
        // in the same order. Every pointer is dereferenced, so the collection must not contain
        // null. With no entries the script receives an empty list and not nil.
        std::vector<FileEntity> list;
        for (const auto& entity : m.GetModuleFileEntity(code)) list.push_back(*entity);
        return list;
      })
      .Method("GetUpdateModuleAssetsSize", &UpdateManager::GetUpdateModuleAssetsSize)
      .Method("GetRealUpdateModuleSize", &UpdateManager::GetRealUpdateModuleSize)
      .Method("Complete", &UpdateManager::Complete);
  // Scripts make their own checks (for an in-game package update) and hold them shared.
  lua::Class<Version::CheckGameVersion>(vm, "Version.CheckGameVersion", "CheckGameVersion")
      .StaticMethod("New", &Version::CheckGameVersion::Create)
      .Field("OnCompleteCB", &Version::CheckGameVersion::OnCompleteCB)
      .Field("OnStartHotres", &Version::CheckGameVersion::OnStartHotres)
      .Method("Start", &Version::CheckGameVersion::Start)
      .Method("RequestUpdateUrl", &Version::CheckGameVersion::RequestUpdateUrl)
      .Method("StartHotRes", &Version::CheckGameVersion::StartHotRes)
      .Method("OnTaskCompelete", &Version::CheckGameVersion::OnTaskCompelete)
      .Method("DownloadApk", &Version::CheckGameVersion::DownloadApk);
  // PostDot and AccountId are each registered twice. The class form, as in WebPost.PostDot(msg),
  // fetches the singleton itself, while the other form is used on WebPost.Instance; both AccountId
  // entries work on the same member of that one object. The cast at GameDotCashLog picks the
  // overload that takes a string and a Callback.
  lua::Class<WebPost>(vm, "ZvFramework.WebPost", "WebPost")
      .StaticProperty("Instance", [] { return std::shared_ptr<WebPost>(&WebPost::Instance(), [](WebPost*) {}); })
      .Method("IsOnMainThread", &WebPost::IsOnMainThread)
      .Method("PostCash", &WebPost::PostCash)
      .Field("RootUrl", &WebPost::RootUrl)
      .Field("InitSuccess", &WebPost::InitSuccess)
      .Field("count", &WebPost::count)
      .Field("MaxUploadErrorCount", &WebPost::MaxUploadErrorCount)
      .Field("ErrorCount", &WebPost::ErrorCount)
      .StaticProperty("TYPE_START_UP_GAME", &WebPost::TYPE_START_UP_GAME)
      .StaticProperty("TYPE_HOT_UPDATE_SUCCESS", &WebPost::TYPE_HOT_UPDATE_SUCCESS)
      .StaticProperty("TYPE_HOT_UPDATE_FAILED", &WebPost::TYPE_HOT_UPDATE_FAILED)
      .StaticMethod("PostDot", [](const string& msg) { WebPost::Instance().PostDot(msg); })
      .StaticProperty("AccountId", [] { return WebPost::Instance().AccountId; },
                      [](const string& id) { WebPost::Instance().AccountId = id; })
      .StaticProperty("TYPE_LOADING_COMMON_DOT", &WebPost::TYPE_LOADING_COMMON_DOT)
      .StaticProperty("TYPE_LOADING_CASH_DOT", &WebPost::TYPE_LOADING_CASH_DOT)
      .Field("AccountId", &WebPost::AccountId)
      .Field("IsUploadFileSuccess", &WebPost::IsUploadFileSuccess)
      .Field("customDeviceId", &WebPost::customDeviceId)
      .Field("GAID", &WebPost::GAID)
      // The scripts only read the main thread's id: a number derived from the native id.
      .Property("MainThreadId", [](const WebPost& w) {
        // A thread id has no portable numeric value, so its hash is used. The mask keeps the low
        // 31 bits, which makes the result fit an int32 and never negative: a hash of 0x180000005
        // becomes 5. Two different ids can end up as the same number, so it suits display or
        // logging better than identifying a thread.
        return static_cast<int32_t>(std::hash<std::thread::id>{}(w.MainThreadId) & 0x7FFFFFFF);
      })
      .Method("Init", &WebPost::Init)
      .Method("PostDot", &WebPost::PostDot)
      .Method("GameDotLoading", &WebPost::GameDotLoading)
      .Method("GameDotCashLog",
              static_cast<void (WebPost::*)(const string&, WebPost::Callback)>(&WebPost::GameDotCashLog))
      .Method("GameDotUploadLogFile", &WebPost::GameDotUploadLogFile)
      .Method("UploadFile", &WebPost::UploadFile)
      .Method("CommonPost", &WebPost::CommonPost)
      .Method("SendServerEvent", &WebPost::SendServerEvent)
      // The blocks reach the scripts as JSON text.
      .Method("GetCommonParams", [](WebPost& w) {
        // The arguments ask for compact output on one line, with non-ASCII characters left as
        // UTF-8. The replace handler puts U+FFFD in place of invalid UTF-8 bytes; the default
        // handler would throw out of the script's call instead. ordered_json keeps the keys in the
        // order of insertion.
        return w.GetCommonParams().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
      })
      .Method("GetUploadFileParams", [](WebPost& w) {
        // Uses the same dump settings as GetCommonParams, so scripts can parse both texts in the
        // same way, and a badly encoded value does not raise an exception here either.
        return w.GetUploadFileParams().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
      })
      .Method("GetCustomDeviceId", &WebPost::GetCustomDeviceId)
      .Method("getSubChannel", &WebPost::getSubChannel)
      .Method("GetOrGenGAID_CS", &WebPost::GetOrGenGAID_CS)
      .Method("GetGAID_CS", &WebPost::GetGAID_CS)
      .StaticMethod("GenCustomDeviceId", &WebPost::GenCustomDeviceId)
      .Method("Post", &WebPost::Post)
      .Method("PostOld", &WebPost::PostOld)
      .Method("TestDot", &WebPost::TestDot);
}

// Registers the bridge to the native platform. Its calls are plain member pointers, so their
// argument lists follow the C++ declarations, and a changed signature there changes what scripts
// have to pass.
void BindPlatform(lua::Vm& vm) {
  // Instance returns what NativeBridge::Instance() gives, without the shared pointer used for
  // UpdateManager and WebPost; this class is a component. currType crosses as a number, so the
  // WebLoginType values 0 and 1 must agree with the C++ enumeration. Browserobj is unwrapped on
  // reading and wrapped in a Ref again on writing.
  lua::Class<NativeBridge>(vm, "ZvFramework.NativeBridge", "NativeBridge")
      .Base<engine::Component>()
      .Enum("WebLoginType", {{"QQ", 0}, {"Wechat", 1}})
      .StaticProperty("Instance", [] { return NativeBridge::Instance(); })
      .StaticProperty("IsAnalyticsOK", [] { return NativeBridge::IsAnalyticsOK(); })
      .StaticMethod("VersionString2Int", &NativeBridge::VersionString2Int)
      .StaticMethod("GetIpList", &NativeBridge::GetIpList)
      .Property("currType", [](NativeBridge& b) { return static_cast<int>(b.currType); },
                [](NativeBridge& b, int t) { b.currType = static_cast<WebLoginType>(t); })
      .Property("Browserobj", [](NativeBridge& b) { return b.Browserobj.Get(); },
                [](NativeBridge& b, engine::SceneObject* go) { b.Browserobj = engine::Ref<engine::SceneObject>(go); })
      .Method("NativeCall", &NativeBridge::NativeCall)
      .Method("NativeCallNoArgs", &NativeBridge::NativeCallNoArgs)
      .Method("NativeCall_Int_Method", &NativeBridge::NativeCall_Int_Method)
      .Method("NativeCallArgs1", &NativeBridge::NativeCallArgs1)
      .Method("GetDeviceId", &NativeBridge::GetDeviceId)
      .Method("GetIMEI", &NativeBridge::GetIMEI)
      .Method("GetMEID", &NativeBridge::GetMEID)
      .Method("GetInstallSource", &NativeBridge::GetInstallSource)
      .Method("Login", &NativeBridge::Login)
      .Method("WeChatLogin", &NativeBridge::WeChatLogin)
      .Method("Logout", &NativeBridge::Logout)
      .Method("Customer", &NativeBridge::Customer)
      .Method("BindPhone", &NativeBridge::BindPhone)
      .Method("Pay", &NativeBridge::Pay)
      .Method("Share", &NativeBridge::Share)
      .Method("InstallAPK", &NativeBridge::InstallAPK)
      .Method("UploadUserInfo", &NativeBridge::UploadUserInfo)
      .Method("CopyTextToClipboard", &NativeBridge::CopyTextToClipboard)
      .Method("UpdatePhoto", &NativeBridge::UpdatePhoto)
      .Method("GooglePayNoyifyResult", &NativeBridge::GooglePayNoyifyResult)
      .Method("GoogleQureyPurchaseJson", &NativeBridge::GoogleQureyPurchaseJson)
      .Method("GetTextFromClipboard", &NativeBridge::GetTextFromClipboard)
      .Method("InitSDK", &NativeBridge::InitSDK)
      .Method("ShowBrowserUI", &NativeBridge::ShowBrowserUI)
      .Method("HideBrowserUI", &NativeBridge::HideBrowserUI)
      .Method("GetAccessToken", &NativeBridge::GetAccessToken)
      .Method("WechatLoginCallback", &NativeBridge::WechatLoginCallback);
}

}  // namespace

// The order of the groups follows the base classes. BindEngineTypes registers Object and
// Component, which the other groups name as bases. BindFramework then registers Base, Manager and
// View on top of Component. A new group belongs after the ones that register the bases it uses.
void BindShellClasses(lua::Vm& vm) {
  BindEngineTypes(vm);
  BindFramework(vm);
  // Has to stay behind BindFramework: LuaBehaviour, registered in this group, names View as its
  // base.
  BindUiTypes(vm);
  BindUtil(vm);
  BindDiagnostics(vm);
  BindCiphersAndUpdate(vm);
  BindPlatform(vm);
}

}  // namespace ZvFramework
