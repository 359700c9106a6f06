// The engine classes as the scripts see them.

#include <cmath>
#include <optional>

#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/sprite.h"
#include "engine/pool/spawn_pool.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/text/date_time.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "lua/class_builder.h"
#include "luahost/luahost_bindings.h"

namespace ZvFramework {

using std::string;

namespace {

// The component of `go` whose class is called `typeName` ("Button", "LuaBehaviour"), or null.
engine::Component* ComponentNamed(engine::SceneObject& go, const string& typeName) {
  // The first match in GetComponents order wins, so with two components of one type the second
  // cannot be reached by name. Each component offers one name to compare: asking for "Renderer"
  // does not return a component that calls itself "SpriteRenderer".
  for (engine::Component* component : go.GetComponents<engine::Component>()) {
    const string full = component->TypeName();
    // The last "::" ends the namespace: in "engine::ui::Button" it stands at position 10, and
    // substr from 12 gives "Button". A name without a namespace is compared whole.
    const auto colon = full.rfind("::");
    if ((colon == string::npos ? full : full.substr(colon + 2)) == typeName) return component;
  }
  return nullptr;
}

// Registers the object tree, scenes, assets and dates. Object, Component and Asset come before the
// classes that name them in Base, and a new class should likewise be placed after its base.
// Lambdas stand in where a C++ function is overloaded or has default arguments, which a bare
// member pointer cannot express.
void BindSceneTypes(lua::Vm& vm) {
  using namespace engine;
  lua::Class<Object>(vm, "Engine.Object", "Object")
      .Property("name", &Object::GetName, [](Object& o, const string& n) { o.SetName(n); })
      .Method("GetInstanceID", &Object::GetInstanceID)
      .StaticMethod("Destroy", [](Object* o) { Object::Destroy(o); })
      .StaticMethod("DestroyImmediate", [](Object* o) { Object::DestroyImmediate(o); });
  // Hierarchy calls go to o.transform(), and a Transform that comes back is turned into its scene
  // object before the script sees it. BindValues opens the same class again to add position,
  // rotation and scale.
  lua::Class<SceneObject>(vm, "Engine.SceneObject", "SceneObject")
      .Base<Object>()
      .StaticMethod("Find", [](const string& path) { return SceneObject::Find(path); })
      .StaticMethod("Create", [](const string& name) { return SceneObject::Create(name); })
      .StaticMethod("Create", [](const string& name, SceneObject* parent) { return SceneObject::Create(name, parent); })
      .Property("activeSelf", &SceneObject::activeSelf)
      .Property("activeInHierarchy", &SceneObject::activeInHierarchy)
      .Method("SetActive", &SceneObject::SetActive)
      .Property("tag", &SceneObject::tag, [](SceneObject& o, const string& t) { o.SetTag(t); })
      .Property("layer", &SceneObject::layer, &SceneObject::SetLayer)
      .Method("CompareTag", [](SceneObject& o, const string& t) { return o.CompareTag(t); })
      // A transform is part of its scene object here, so the object answers the transform's
      // calls itself: go.transform:Find("a/b") and go:Find("a/b") are the same.
      .Property("transform", [](SceneObject& o) { return &o; })
      .Property("sceneObject", [](SceneObject& o) { return &o; })
      .Property("parent",
                [](SceneObject& o) -> SceneObject* {
                  // The transform may have no parent, so the null has to be caught before
                  // sceneObject() is called on it; the script then gets null.
                  Transform* parent = o.transform().parent();
                  return parent != nullptr ? parent->sceneObject() : nullptr;
                })
      .Property("childCount", [](SceneObject& o) { return o.transform().childCount(); })
      .Method("GetChild",
              [](SceneObject& o, int i) -> SceneObject* {
                // The index is passed on unchanged, with no shift for Lua's habit of counting from
                // 1.
                Transform* child = o.transform().GetChild(i);
                return child != nullptr ? child->sceneObject() : nullptr;
              })
      .Method("Find",
              [](SceneObject& o, const string& path) -> SceneObject* {
                // When the transform finds nothing the script gets null, so it must test the
                // result before chaining another call on it.
                Transform* found = o.transform().Find(path);
                return found != nullptr ? found->sceneObject() : nullptr;
              })
      .Method("AddComponent", [](SceneObject& o, const string& type) { return o.AddComponent(type); })
      .Method("GetComponent", [](SceneObject& o, const string& type) { return ComponentNamed(o, type); })
      .Method("SetParent",
              [](SceneObject& o, SceneObject* parent) {
                // A null parent is passed on as a null transform instead of being dereferenced.
                // This form leaves worldStays to the C++ default; the longer form below sets it.
                o.transform().SetParent(parent != nullptr ? &parent->transform() : nullptr);
              })
      .Method("SetParent",
              [](SceneObject& o, SceneObject* parent, bool worldStays) {
                o.transform().SetParent(parent != nullptr ? &parent->transform() : nullptr, worldStays);
              })
      .Method("GetSiblingIndex", [](SceneObject& o) { return o.transform().GetSiblingIndex(); })
      .Method("SetSiblingIndex", [](SceneObject& o, int i) { o.transform().SetSiblingIndex(i); })
      .Method("SetAsLastSibling", [](SceneObject& o) { o.transform().SetAsLastSibling(); })
      .Method("SetAsFirstSibling", [](SceneObject& o) { o.transform().SetAsFirstSibling(); });
  // Text, SpawnPool and the UI controls name this class as their base and so get enabled and
  // sceneObject through it, and name and GetInstanceID from Object.
  lua::Class<Component>(vm, "Engine.Component", "Component")
      .Base<Object>()
      .Property("sceneObject", [](Component& c) { return c.sceneObject(); })
      .Property("enabled", &Component::enabled, [](Component& c, bool on) { c.SetEnabled(on); });
  // Scenes by name or by their index in the package's list; a background load hands back its
  // operation (nil, with an error logged, for an unknown scene).
  lua::Class<SceneLoadOperation>(vm, "Engine.AsyncOperation", "AsyncOperation")
      // Read as the decimal it stands for: the held load's 0.9f would reach Lua as 0.8999999761,
      // below the 0.9 a script compares it with.
      .Property("progress",
                [](const SceneLoadOperation& o) { return std::round(static_cast<double>(o.progress()) * 1e4) / 1e4; })
      .Property("isDone", &SceneLoadOperation::isDone)
      .Property("allowSceneActivation", &SceneLoadOperation::allowSceneActivation,
                &SceneLoadOperation::SetAllowSceneActivation)
      .Property("sceneName", &SceneLoadOperation::sceneName)
      .Property("buildIndex", &SceneLoadOperation::buildIndex)
      .Property("error", &SceneLoadOperation::error);
  // A scene is given by name or by index, and the type of the argument picks the overload;
  // BuildIndexOf turns a name into an index. The members are static, so a script needs no
  // SceneManager object.
  lua::Class<SceneManager>(vm, "Engine.SceneManager", "SceneManager")
      .StaticMethod("LoadScene", [](const string& name) { return SceneManager::LoadScene(name); })
      .StaticMethod("LoadScene", [](int index) { return SceneManager::LoadScene(index); })
      .StaticMethod("LoadSceneAsync", [](const string& name) { return SceneManager::LoadSceneAsync(name); })
      .StaticMethod("LoadSceneAsync", [](int index) { return SceneManager::LoadSceneAsync(index); })
      .StaticMethod("GetActiveSceneName", [] { return SceneManager::ActiveSceneName(); })
      .StaticMethod("GetActiveSceneBuildIndex", [] { return SceneManager::ActiveSceneBuildIndex(); })
      .StaticMethod("BuildIndexOf", [](const string& name) { return SceneManager::BuildIndexOf(name); })
      .StaticProperty("sceneCountInBuildSettings", [] { return SceneManager::sceneCountInBuildSettings(); });
  lua::Class<Text>(vm, "Engine.UI.Text", "Text")
      .Base<Component>()
      .Property(
          "text", [](Text& t) { return t.text(); }, [](Text& t, const string& v) { t.SetText(v); });
  // The classes based on Asset share bytes through it. Sprite further down names Object as its
  // base instead, so it does not inherit that property.
  lua::Class<Asset>(vm, "Engine.Asset", "Asset").Base<Object>().Property("bytes", &Asset::bytes);
  lua::Class<TextAsset>(vm, "Engine.TextAsset", "TextAsset").Base<Asset>().Property("text", &TextAsset::text);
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
  lua::Class<Texture2D>(vm, "Engine.Texture2D", "Texture2D")
      .Base<Asset>()
      .Property("width", &Texture2D::width)
      .Property("height", &Texture2D::height);
  lua::Class<Sprite>(vm, "Engine.Sprite", "Sprite")
      .Base<Object>()
      .Property("texture", &Sprite::texture)
      .Property("pivotX", &Sprite::pivotX)
      .Property("pivotY", &Sprite::pivotY);
  lua::Class<SpawnPool>(vm, "Engine.SpawnPool", "SpawnPool")
      .Base<Component>()
      .Property("poolName", &SpawnPool::poolName);
  lua::Class<AssetBundleManifest>(vm, "Engine.AssetBundleManifest", "AssetBundleManifest")
      .Base<Asset>()
      .Method("GetAllAssetBundles", &AssetBundleManifest::GetAllAssetBundles)
      .Method("GetDirectDependencies", &AssetBundleManifest::GetDirectDependencies);
  // Dates for Util.Time2Stamp; a field out of its range raises.
  lua::Class<DateTime>(vm, "Engine.DateTime", "DateTime")
      .StaticMethod("New",
                    [](int year, int month, int day, std::optional<int> hour, std::optional<int> minute,
                       std::optional<int> second) {
                      // Hour, minute and second may be left out and then count as 0: New(y, m, d)
                      // is midnight, and New(y, m, d, 8) is 08:00:00 on that day.
                      return DateTime(year, month, day, hour.value_or(0), minute.value_or(0), second.value_or(0));
                    })
      .StaticMethod("Now", &DateTime::Now)
      .StaticMethod("UtcNow", &DateTime::UtcNow)
      .Property("Ticks", &DateTime::Ticks)
      .Property("Year", &DateTime::Year)
      .Property("Month", &DateTime::Month)
      .Property("Day", &DateTime::Day)
      .Property("Hour", &DateTime::Hour)
      .Property("Minute", &DateTime::Minute)
      .Property("Second", &DateTime::Second);
}

// Registers the UI controls, which build on Component from BindSceneTypes. Scripts read and change
// a control's state through these classes; no event listeners are registered here, so a script
// cannot subscribe to a click or a change through them.
void BindUiTypes(lua::Vm& vm) {
  using namespace engine;
  // Carries plain x and y without operators, unlike Vector3 in BindValues, so a script adds two of
  // these field by field. EventSystem's Drag below takes its two points in this type.
  lua::Class<Vector2>(vm, "Engine.Vector2", "Vector2")
      .Constructor<>()
      .Constructor<float, float>()
      .Field("x", &Vector2::x)
      .Field("y", &Vector2::y);
  lua::Class<PointerEventData>(vm, "Engine.UI.PointerEventData", "PointerEventData")
      .Field("pointerId", &PointerEventData::pointerId)
      .Field("position", &PointerEventData::position)
      .Field("delta", &PointerEventData::delta)
      .Field("pressPosition", &PointerEventData::pressPosition)
      .Field("clickCount", &PointerEventData::clickCount);
  // Adds no members of its own: a script gets what Component and Object provide, such as enabled
  // and sceneObject.
  lua::Class<Button>(vm, "Engine.UI.Button", "Button").Base<Component>();
  lua::Class<Toggle>(vm, "Engine.UI.Toggle", "Toggle")
      .Base<Component>()
      .Property("isOn", &Toggle::isOn, [](Toggle& t, bool on) { t.SetIsOn(on); });
  // The three values go through the slider's own setters rather than straight into fields, so
  // whatever rules those setters apply hold for scripts too.
  lua::Class<Slider>(vm, "Engine.UI.Slider", "Slider")
      .Base<Component>()
      .Property("value", &Slider::value, &Slider::SetValue)
      .Property("minValue", &Slider::minValue, &Slider::SetMinValue)
      .Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue);
  lua::Class<InputField>(vm, "Engine.UI.InputField", "InputField")
      .Base<Component>()
      .Property(
          "text", [](InputField& f) { return f.text(); }, [](InputField& f, const string& t) { f.SetText(t); });
  lua::Class<ScrollRect>(vm, "Engine.UI.ScrollRect", "ScrollRect")
      .Base<Component>()
      .Property("normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::SetNormalizedPosition);
  // Driving the pointer from scripts: what a person's click or drag would do.
  lua::Class<EventSystem>(vm, "Engine.UI.EventSystem", "EventSystem")
      .Base<Component>()
      .StaticProperty("current", [] { return EventSystem::Current(); })
      .Method("Click", &EventSystem::Click)
      .Method("Drag", [](EventSystem& e, const Vector2& from, const Vector2& to) { e.Drag(from, to); });
}

}  // namespace

// Scene types go first, because the UI and render classes name Component as their base, and some
// render classes name Asset. BindEngineRenderClasses then opens SceneObject a second time to add
// the transform's properties. A new group that builds on Component belongs after BindSceneTypes.
void BindEngineClasses(lua::Vm& vm) {
  BindSceneTypes(vm);
  BindUiTypes(vm);
  BindEngineRenderClasses(vm);
  BindEngineTextureClasses(vm);
}

}  // namespace ZvFramework
