// The engine's vectors, colours, renderers, materials, particle systems, animators and tweens
// as the scripts see them.

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sorting_layer.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_path.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/video/video_player.h"
#include "lua/class_builder.h"
#include "lua/function.h"
#include "luahost/luahost_bindings.h"

namespace ZvFramework {

using std::string;

namespace {

using engine::Color;
using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;
namespace tw = engine::tween;

// What `ps.main` gives the scripts: writes go to the particle system itself.
struct ParticleMainModule {
  // A script may keep the value of ps.main for longer than the particle system is there, so the
  // module holds an engine reference and get() tests it at the time of use.
  engine::Ref<engine::ParticleSystem> system;
  engine::ParticleSystem::MainModule* get() const { return system ? &system->main() : nullptr; }
};

// Builds the getter and setter for one member of MainModule, so the properties registered in
// BindRenderers share one rule for a missing system: a read gives T{} (false for a bool, 0 for a
// number) and a write does nothing. The member pointer is captured by value, because the lambdas
// live on in the script class after this call has returned.
template <class T>
auto MainField(T engine::ParticleSystem::MainModule::*member) {
  // Getter first, setter second: the structured bindings in BindRenderers unpack the pair in that
  // order. The getter returns a copy, so changing a value that was read, such as one channel of
  // startColor, reaches the system only when the whole value is assigned back.
  return std::make_pair(
      [member](const ParticleMainModule& m) -> T { return m.get() != nullptr ? m.get()->*member : T{}; },
      [member](ParticleMainModule& m, const T& v) {
        // The wrapper a script writes to may be a temporary made by the main property, so the
        // value has to go through to the system; kept in m, it would be lost.
        if (auto* main = m.get()) main->*member = v;
      });
}

// Adapts a script function to the argumentless callback the tweens take. Callbacks that carry a
// value, such as the setter of Tweens.Float, capture the function themselves instead.
std::function<void()> Wrap(const lua::Function& f) {
  // An empty script function becomes an empty std::function, which tests as false. A lambda around
  // it would test as true, and code that checks for a callback would go on to call a function that
  // is not there.
  if (!f) return nullptr;
  // The lambda holds its own copy of the function, since the reference f is gone by the time the
  // tween fires. Whatever the script function returns is dropped.
  return [f] { f.Call(); };
}

// Registers the small value types, then adds the transform's properties to SceneObject, whose
// accessors exchange Vector3 and Quaternion. BindSceneTypes registers the same class under the
// same name with its hierarchy methods, so a new member should not repeat a name used there.
void BindValues(lua::Vm& vm) {
  // New(x, y) fills in z = 0, so Vector3.New(3, 4) has magnitude 5. The lambdas return the
  // constants by value: a script that writes to a field of Vector3.zero does not change the shared
  // constant. Lua hands operands over in the order written, so scaling needs the vector first: v *
  // 2 fits __mul here, while 2 * v passes a number where a vector is expected.
  lua::Class<Vector3>(vm, "Engine.Vector3", "Vector3")
      .Constructor<>()
      .Constructor<float, float, float>()
      .StaticMethod("New", [](float x, float y) { return Vector3(x, y, 0.0f); })
      .Field("x", &Vector3::x)
      .Field("y", &Vector3::y)
      .Field("z", &Vector3::z)
      .Property("magnitude", &Vector3::magnitude)
      .Property("sqrMagnitude", &Vector3::sqrMagnitude)
      .Property("normalized", &Vector3::normalized)
      .StaticProperty("zero", [] { return Vector3::zero; })
      .StaticProperty("one", [] { return Vector3::one; })
      .StaticProperty("up", [] { return Vector3::up; })
      .StaticProperty("down", [] { return Vector3::down; })
      .StaticProperty("left", [] { return Vector3::left; })
      .StaticProperty("right", [] { return Vector3::right; })
      .StaticProperty("forward", [] { return Vector3::forward; })
      .StaticProperty("back", [] { return Vector3::back; })
      .StaticMethod("Distance", &Vector3::Distance)
      .StaticMethod("Angle", &Vector3::Angle)
      .StaticMethod("Dot", &Vector3::Dot)
      .StaticMethod("Cross", &Vector3::Cross)
      .StaticMethod("Lerp", &Vector3::Lerp)
      .Metamethod("__add", [](const Vector3& a, const Vector3& b) { return a + b; })
      .Metamethod("__sub", [](const Vector3& a, const Vector3& b) { return a - b; })
      .Metamethod("__mul", [](const Vector3& a, float s) { return a * s; })
      .Metamethod("__div", [](const Vector3& a, float s) { return a / s; })
      .Metamethod("__unm", [](const Vector3& a) { return -a; })
      .Metamethod("__eq", [](const Vector3& a, const Vector3& b) { return a == b; });
  // Euler takes three angles or one Vector3 holding them. Multiplication is registered for two
  // quaternions and combines the rotations; operand order matters, as quaternion products do not
  // commute. No form multiplies a quaternion by a vector.
  lua::Class<Quaternion>(vm, "Engine.Quaternion", "Quaternion")
      .Constructor<>()
      .Constructor<float, float, float, float>()
      .Field("x", &Quaternion::x)
      .Field("y", &Quaternion::y)
      .Field("z", &Quaternion::z)
      .Field("w", &Quaternion::w)
      .Property("eulerAngles", &Quaternion::eulerAngles)
      .StaticProperty("identity", [] { return Quaternion::identity; })
      .StaticMethod("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); })
      .StaticMethod("Euler", [](const Vector3& e) { return Quaternion::Euler(e); })
      .StaticMethod("AngleAxis", &Quaternion::AngleAxis)
      .Metamethod("__mul", [](const Quaternion& a, const Quaternion& b) { return a * b; });
  // The three-number constructor leaves alpha to Color's own default. Lua consults __eq only for
  // two operands of the same basic type, so comparing a colour with nil is false without a call to
  // this function.
  lua::Class<Color>(vm, "Engine.Color", "Color")
      .Constructor<>()
      .Constructor<float, float, float>()
      .Constructor<float, float, float, float>()
      .Field("r", &Color::r)
      .Field("g", &Color::g)
      .Field("b", &Color::b)
      .Field("a", &Color::a)
      .StaticProperty("white", [] { return Color::white; })
      .StaticProperty("black", [] { return Color::black; })
      .StaticProperty("red", [] { return Color::red; })
      .StaticProperty("clear", [] { return Color::clear; })
      .Metamethod("__eq", [](const Color& a, const Color& b) { return a == b; });

  // A scene object stands for its transform in the scripts (obj.transform is the object itself):
  // where it is, how it is turned and scaled, in its parent's space and in the world.
  lua::Class<SceneObject>(vm, "Engine.SceneObject", "SceneObject")
      .Property(
          "position", [](SceneObject& o) { return o.transform().GetPosition(); },
          [](SceneObject& o, const Vector3& v) { o.transform().SetPosition(v); })
      .Property(
          "localPosition", [](SceneObject& o) { return o.transform().GetLocalPosition(); },
          [](SceneObject& o, const Vector3& v) { o.transform().SetLocalPosition(v); })
      .Property(
          "localScale", [](SceneObject& o) { return o.transform().GetLocalScale(); },
          [](SceneObject& o, const Vector3& v) { o.transform().SetLocalScale(v); })
      .Property("lossyScale", [](SceneObject& o) { return o.transform().GetLossyScale(); })
      .Property(
          "rotation", [](SceneObject& o) { return o.transform().GetRotation(); },
          [](SceneObject& o, const Quaternion& q) { o.transform().SetRotation(q); })
      .Property(
          "localRotation", [](SceneObject& o) { return o.transform().GetLocalRotation(); },
          [](SceneObject& o, const Quaternion& q) { o.transform().SetLocalRotation(q); })
      .Property(
          "eulerAngles", [](SceneObject& o) { return o.transform().GetEulerAngles(); },
          [](SceneObject& o, const Vector3& v) { o.transform().SetEulerAngles(v); })
      .Property(
          "localEulerAngles", [](SceneObject& o) { return o.transform().GetLocalEulerAngles(); },
          [](SceneObject& o, const Vector3& v) { o.transform().SetLocalEulerAngles(v); })
      .Property("forward", [](SceneObject& o) { return o.transform().forward(); })
      .Property("right", [](SceneObject& o) { return o.transform().right(); })
      .Property("up", [](SceneObject& o) { return o.transform().up(); })
      .Method("TransformPoint", [](SceneObject& o, const Vector3& p) { return o.transform().TransformPoint(p); })
      .Method("InverseTransformPoint",
              [](SceneObject& o, const Vector3& p) { return o.transform().InverseTransformPoint(p); });
}

// Registers materials, the renderer family, UI graphics and particle systems. Renderer comes ahead
// of the classes that name it as their base, and Graphic ahead of RawImage; a new subclass should
// keep to that order.
void BindRenderers(lua::Vm& vm) {
  using namespace engine;
  lua::Class<SortingLayer>(vm, "Engine.SortingLayer", "SortingLayer")
      .StaticMethod("NameToID", &SortingLayer::NameToID)
      .StaticMethod("IDToName", &SortingLayer::IDToName)
      .StaticMethod("GetLayerValueFromID", &SortingLayer::GetLayerValueFromID)
      .StaticMethod("GetLayerValueFromName", &SortingLayer::GetLayerValueFromName);
  // New makes a material from a shader name, and the result is called "Material" whatever the
  // shader, or copies an existing one through Instantiate; a null source gives null back instead
  // of being dereferenced. SetColor is wrapped because it has a second form without a property
  // name, which the color property uses.
  lua::Class<Material>(vm, "Engine.Material", "Material")
      .Base<Asset>()
      .StaticMethod("New", [](const string& shader) { return Material::Create("Material", shader); })
      .StaticMethod("New",
                    [](Material* source) { return source != nullptr ? Material::Instantiate(*source) : nullptr; })
      .Property("shader", &Material::shader, [](Material& m, const string& s) { m.SetShader(s); })
      .Property("color", &Material::color, [](Material& m, const Color& c) { m.SetColor(c); })
      .Method("HasProperty", &Material::HasProperty)
      .Method("GetFloat", &Material::GetFloat)
      .Method("SetFloat", &Material::SetFloat)
      .Method("GetColor", [](Material& m, const string& n) { return m.GetColor(n); })
      .Method("SetColor", [](Material& m, const string& n, const Color& c) { m.SetColor(n, c); })
      .Method("EnableKeyword", &Material::EnableKeyword)
      .Method("DisableKeyword", &Material::DisableKeyword)
      .Method("IsKeywordEnabled", &Material::IsKeywordEnabled);
  // Base of the sprite, mesh, skinned mesh, particle and mask renderers below, which get sorting,
  // colour and material through it. sharedMaterial and material have their own getters and
  // setters; do not treat them as two names for one call.
  lua::Class<Renderer>(vm, "Engine.Renderer", "Renderer")
      .Base<Component>()
      .Property("sortingOrder", &Renderer::sortingOrder, &Renderer::SetSortingOrder)
      .Property("sortingLayerID", &Renderer::sortingLayerID, &Renderer::SetSortingLayerID)
      .Property("sortingLayerName", &Renderer::sortingLayerName, &Renderer::SetSortingLayerName)
      .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::SetSharedMaterial)
      .Property(
          "material", [](Renderer& r) { return r.material(); }, &Renderer::SetMaterial)
      .Property("color", &Renderer::color, &Renderer::SetColor);
  lua::Class<SpriteRenderer>(vm, "Engine.SpriteRenderer", "SpriteRenderer")
      .Base<Renderer>()
      .Property("sprite", &SpriteRenderer::sprite, &SpriteRenderer::SetSprite)
      .Property("flipX", &SpriteRenderer::flipX, &SpriteRenderer::SetFlipX)
      .Property("flipY", &SpriteRenderer::flipY, &SpriteRenderer::SetFlipY);
  lua::Class<SkinnedMeshRenderer>(vm, "Engine.SkinnedMeshRenderer", "SkinnedMeshRenderer").Base<Renderer>();
  lua::Class<MeshRenderer>(vm, "Engine.MeshRenderer", "MeshRenderer").Base<Renderer>();
  lua::Class<ParticleSystemRenderer>(vm, "Engine.ParticleSystemRenderer", "ParticleSystemRenderer").Base<Renderer>();
  lua::Class<SpriteMask>(vm, "Engine.SpriteMask", "SpriteMask")
      .Base<Renderer>()
      .Property("isCustomRangeActive", &SpriteMask::isCustomRangeActive, &SpriteMask::SetIsCustomRangeActive)
      .Property("frontSortingLayerID", &SpriteMask::frontSortingLayerID, &SpriteMask::SetFrontSortingLayerID)
      .Property("frontSortingOrder", &SpriteMask::frontSortingOrder, &SpriteMask::SetFrontSortingOrder)
      .Property("backSortingLayerID", &SpriteMask::backSortingLayerID, &SpriteMask::SetBackSortingLayerID)
      .Property("backSortingOrder", &SpriteMask::backSortingOrder, &SpriteMask::SetBackSortingOrder);
  // Renderer has properties of the same names but is not related to Graphic, so a function taking
  // one does not accept the other. Tweens.Color and Tweens.Fade have an overload for each for that
  // reason.
  lua::Class<Graphic>(vm, "Engine.UI.Graphic", "Graphic")
      .Base<Component>()
      .Property("color", &Graphic::color, &Graphic::SetColor)
      .Property("material", &Graphic::material, &Graphic::SetMaterial);
  lua::Class<RawImage>(vm, "Engine.UI.RawImage", "RawImage").Base<Graphic>();

  // Each pair is unpacked getter first, as MainField builds it. T is deduced from the member
  // pointer, so a property's type follows the C++ field. A further main-module property needs one
  // line here and one Property call below.
  auto [durationGet, durationSet] = MainField(&ParticleSystem::MainModule::duration);
  auto [loopGet, loopSet] = MainField(&ParticleSystem::MainModule::loop);
  auto [speedGet, speedSet] = MainField(&ParticleSystem::MainModule::simulationSpeed);
  auto [sizeGet, sizeSet] = MainField(&ParticleSystem::MainModule::startSize);
  auto [colorGet, colorSet] = MainField(&ParticleSystem::MainModule::startColor);
  auto [delayGet, delaySet] = MainField(&ParticleSystem::MainModule::startDelay);
  auto [awakeGet, awakeSet] = MainField(&ParticleSystem::MainModule::playOnAwake);
  lua::Class<ParticleMainModule>(vm, "Engine.ParticleMainModule", "")
      .Property("duration", durationGet, durationSet)
      .Property("loop", loopGet, loopSet)
      .Property("simulationSpeed", speedGet, speedSet)
      .Property("startSize", sizeGet, sizeSet)
      .Property("startColor", colorGet, colorSet)
      .Property("startDelay", delayGet, delaySet)
      .Property("playOnAwake", awakeGet, awakeSet);
  // Reading main makes a new ParticleMainModule around a reference to this system. For
  // ps.main.loop = true the setter calls get(), reaches the system's own module and writes there,
  // so it does not matter that the wrapper is then dropped. Stop's third argument is a number
  // turned into a bool: Stop(true, 0) calls Stop(true, true) in C++, and Stop(true, 1) calls
  // Stop(true, false).
  lua::Class<ParticleSystem>(vm, "Engine.ParticleSystem", "ParticleSystem")
      .Base<Component>()
      .Property("main", [](ParticleSystem& p) { return ParticleMainModule{Ref<ParticleSystem>(&p)}; })
      .Property("isPlaying", &ParticleSystem::isPlaying)
      .Property("isPaused", &ParticleSystem::isPaused)
      .Property("isStopped", &ParticleSystem::isStopped)
      .Property("isEmitting", &ParticleSystem::isEmitting)
      .Property("particleCount", &ParticleSystem::particleCount)
      .Property("time", &ParticleSystem::time, &ParticleSystem::SetTime)
      .Property("renderer", &ParticleSystem::renderer)
      .Method("Play", [](ParticleSystem& p) { p.Play(); })
      .Method("Play", [](ParticleSystem& p, bool children) { p.Play(children); })
      .Method("Stop", [](ParticleSystem& p) { p.Stop(); })
      .Method("Stop", [](ParticleSystem& p, bool children) { p.Stop(children); })
      .Method("Stop", [](ParticleSystem& p, bool children, int behaviour) { p.Stop(children, behaviour == 0); })
      .Method("Pause", [](ParticleSystem& p) { p.Pause(); })
      .Method("Pause", [](ParticleSystem& p, bool children) { p.Pause(children); })
      .Method("Clear", [](ParticleSystem& p) { p.Clear(); })
      .Method("Clear", [](ParticleSystem& p, bool children) { p.Clear(children); })
      .Method("IsAlive", [](ParticleSystem& p) { return p.IsAlive(); })
      .Method("Simulate", [](ParticleSystem& p, float t) { p.Simulate(t); });
}

void BindAnimator(lua::Vm& vm) {
  using namespace engine;
  // Getters without setters: a script reads the state here and changes playback through Animator.
  lua::Class<AnimatorStateInfo>(vm, "Engine.AnimatorStateInfo", "AnimatorStateInfo")
      .Property("fullPathHash", [](const AnimatorStateInfo& i) { return i.fullPathHash; })
      .Property("shortNameHash", [](const AnimatorStateInfo& i) { return i.shortNameHash; })
      .Property("normalizedTime", [](const AnimatorStateInfo& i) { return i.normalizedTime; })
      .Property("length", [](const AnimatorStateInfo& i) { return i.length; })
      .Property("speed", [](const AnimatorStateInfo& i) { return i.speed; })
      .Property("loop", [](const AnimatorStateInfo& i) { return i.loop; })
      .Method("IsName", &AnimatorStateInfo::IsName);
  // Play comes in six forms: by state name or by integer hash, with one, two or three arguments.
  // The first argument's type picks the form, so Play("Idle") and
  // Play(Animator.StringToHash("Idle")) take different overloads, and an omitted layer or time
  // falls back to the C++ default. CrossFade is registered for names alone.
  lua::Class<Animator>(vm, "Engine.Animator", "Animator")
      .Base<Component>()
      .StaticMethod("StringToHash", &Animator::StringToHash)
      .Property("speed", &Animator::speed, &Animator::SetSpeed)
      .Property("layerCount", &Animator::layerCount)
      .Method("Play", [](Animator& a, const string& s) { a.Play(s); })
      .Method("Play", [](Animator& a, const string& s, int layer) { a.Play(s, layer); })
      .Method("Play", [](Animator& a, const string& s, int layer, float t) { a.Play(s, layer, t); })
      .Method("Play", [](Animator& a, int hash) { a.Play(hash); })
      .Method("Play", [](Animator& a, int hash, int layer) { a.Play(hash, layer); })
      .Method("Play", [](Animator& a, int hash, int layer, float t) { a.Play(hash, layer, t); })
      .Method("CrossFade", [](Animator& a, const string& s, float d) { a.CrossFade(s, d); })
      .Method("CrossFade", [](Animator& a, const string& s, float d, int layer) { a.CrossFade(s, d, layer); })
      .Method("GetCurrentAnimatorStateInfo", &Animator::GetCurrentAnimatorStateInfo)
      .Method("GetLayerName", &Animator::GetLayerName)
      .Method("GetLayerIndex", &Animator::GetLayerIndex)
      .Method("HasState", &Animator::HasState);
}

// Registers Tween, the two classes built on it, the TweenPath component and last the static Tweens
// class. A script gets a tween from a maker there, sets it up through chained calls and may then
// control it with methods such as Pause or Kill.
void BindTweens(lua::Vm& vm) {
  using tw::Tween;
  // The Ease and LoopType numbers have to equal the values of the C++ enums, because SetEase and
  // SetLoops cast the integer across unchanged: Ease.OutQuad passes 6. The setters return a
  // reference in C++, and shared_from_this turns it into a shared pointer, so
  // tween:SetEase(e):SetDelay(0.5) chains and the script shares ownership. That needs a tween
  // already owned by a shared_ptr; shared_from_this throws otherwise.
  lua::Class<Tween>(vm, "Engine.Tween", "Tween")
      .Enum("Ease",
            {{"Unset", 0},         {"Linear", 1},      {"InSine", 2},     {"OutSine", 3},     {"InOutSine", 4},
             {"InQuad", 5},        {"OutQuad", 6},     {"InOutQuad", 7},  {"InCubic", 8},     {"OutCubic", 9},
             {"InOutCubic", 10},   {"InQuart", 11},    {"OutQuart", 12},  {"InOutQuart", 13}, {"InQuint", 14},
             {"OutQuint", 15},     {"InOutQuint", 16}, {"InExpo", 17},    {"OutExpo", 18},    {"InOutExpo", 19},
             {"InCirc", 20},       {"OutCirc", 21},    {"InOutCirc", 22}, {"InElastic", 23},  {"OutElastic", 24},
             {"InOutElastic", 25}, {"InBack", 26},     {"OutBack", 27},   {"InOutBack", 28},  {"InBounce", 29},
             {"OutBounce", 30},    {"InOutBounce", 31}})
      .Enum("LoopType", {{"Restart", 0}, {"Yoyo", 1}, {"Incremental", 2}})
      .Method("SetEase", [](Tween& t, int e) { return t.SetEase(static_cast<tw::Ease>(e)).shared_from_this(); })
      .Method("SetDelay", [](Tween& t, float s) { return t.SetDelay(s).shared_from_this(); })
      .Method("SetLoops", [](Tween& t, int n) { return t.SetLoops(n).shared_from_this(); })
      .Method("SetLoops", [](Tween& t, int n,
                             int type) { return t.SetLoops(n, static_cast<tw::LoopType>(type)).shared_from_this(); })
      .Method("SetId", [](Tween& t, const string& id) { return t.SetId(id).shared_from_this(); })
      .Method("SetAutoKill", [](Tween& t, bool on) { return t.SetAutoKill(on).shared_from_this(); })
      .Method("SetUpdate",
              [](Tween& t, bool ignoreTimeScale) { return t.SetUpdate(ignoreTimeScale).shared_from_this(); })
      .Method("SetRelative", [](Tween& t) { return t.SetRelative(true).shared_from_this(); })
      .Method("SetRelative", [](Tween& t, bool on) { return t.SetRelative(on).shared_from_this(); })
      .Method("SetTarget", [](Tween& t, engine::Object* o) { return t.SetTarget(o).shared_from_this(); })
      .Method("OnStart", [](Tween& t, const lua::Function& f) { return t.OnStart(Wrap(f)).shared_from_this(); })
      .Method("OnUpdate", [](Tween& t, const lua::Function& f) { return t.OnUpdate(Wrap(f)).shared_from_this(); })
      .Method("OnStepComplete",
              [](Tween& t, const lua::Function& f) { return t.OnStepComplete(Wrap(f)).shared_from_this(); })
      .Method("OnComplete", [](Tween& t, const lua::Function& f) { return t.OnComplete(Wrap(f)).shared_from_this(); })
      .Method("OnKill", [](Tween& t, const lua::Function& f) { return t.OnKill(Wrap(f)).shared_from_this(); })
      .Method("Play", &Tween::Play)
      .Method("Pause", &Tween::Pause)
      .Method("TogglePause", &Tween::TogglePause)
      .Method("Restart", [](Tween& t) { t.Restart(); })
      .Method("Complete", &Tween::Complete)
      .Method("Kill", [](Tween& t) { t.Kill(); })
      .Method("Kill", [](Tween& t, bool complete) { t.Kill(complete); })
      .Method("Goto", [](Tween& t, float s) { t.Goto(s); })
      .Method("Goto", [](Tween& t, float s, bool play) { t.Goto(s, play); })
      .Method("IsActive", &Tween::IsActive)
      .Method("IsPlaying", &Tween::IsPlaying)
      .Method("IsComplete", &Tween::IsComplete)
      .Method("Duration", [](Tween& t) { return t.Duration(); })
      .Method("Elapsed", &Tween::Elapsed)
      .Method("ElapsedPercentage", &Tween::ElapsedPercentage)
      .Method("CompletedLoops", &Tween::CompletedLoops)
      .Property("id", [](Tween& t) { return t.id(); })
      .Property(
          "timeScale", [](Tween& t) { return t.timeScale; }, [](Tween& t, float s) { t.timeScale = s; });
  // Tweens go in as shared pointers, so one made by Tweens.Move can be handed straight to Append.
  // The building methods return the sequence for chaining, and through the base class it also
  // takes Tween's setters, such as SetLoops and OnComplete.
  lua::Class<tw::Sequence>(vm, "Engine.Sequence", "Sequence")
      .Base<Tween>()
      .Method("Append", [](tw::Sequence& s, const tw::TweenPtr& t) { return s.Append(t).shared_from_this(); })
      .Method("Join", [](tw::Sequence& s, const tw::TweenPtr& t) { return s.Join(t).shared_from_this(); })
      .Method("Insert",
              [](tw::Sequence& s, float at, const tw::TweenPtr& t) { return s.Insert(at, t).shared_from_this(); })
      .Method("Prepend", [](tw::Sequence& s, const tw::TweenPtr& t) { return s.Prepend(t).shared_from_this(); })
      .Method("AppendInterval", [](tw::Sequence& s, float d) { return s.AppendInterval(d).shared_from_this(); })
      .Method("PrependInterval", [](tw::Sequence& s, float d) { return s.PrependInterval(d).shared_from_this(); })
      .Method("AppendCallback",
              [](tw::Sequence& s, const lua::Function& f) { return s.AppendCallback(Wrap(f)).shared_from_this(); })
      .Method("InsertCallback", [](tw::Sequence& s, float at, const lua::Function& f) {
        return s.InsertCallback(at, Wrap(f)).shared_from_this();
      });
  lua::Class<tw::PathTween>(vm, "Engine.PathTween", "PathTween")
      .Base<Tween>()
      .Property("waypoints", [](tw::PathTween& p) { return p.waypoints(); })
      .Method("OnWaypointChange", [](tw::PathTween& p, const lua::Function& f) {
        // Wrap makes callbacks without arguments, so this lambda captures f itself to pass the
        // waypoint index on. The copy keeps the script function referenced for as long as the
        // tween keeps the listener.
        p.OnWaypointChange([f](int i) { f.Call(i); });
        return p.shared_from_this();
      });
  // A component, not a Tween: the tween itself is reached through the read-only tween property.
  // loopType, ease and pathType are enums in C++ and cross as integers with a cast each way, so a
  // script that assigns Tween.Ease.Linear reads 1 back.
  lua::Class<tw::TweenPath>(vm, "Engine.TweenPath", "TweenPath")
      .Base<engine::Component>()
      .Field("waypoints", &tw::TweenPath::waypoints)
      .Field("duration", &tw::TweenPath::duration)
      .Field("delay", &tw::TweenPath::delay)
      .Field("loops", &tw::TweenPath::loops)
      .Property(
          "loopType", [](tw::TweenPath& p) { return static_cast<int>(p.loopType); },
          [](tw::TweenPath& p, int type) { p.loopType = static_cast<tw::LoopType>(type); })
      .Property(
          "ease", [](tw::TweenPath& p) { return static_cast<int>(p.ease); },
          [](tw::TweenPath& p, int ease) { p.ease = static_cast<tw::Ease>(ease); })
      .Property(
          "pathType", [](tw::TweenPath& p) { return static_cast<int>(p.pathType); },
          [](tw::TweenPath& p, int type) { p.pathType = static_cast<tw::PathType>(type); })
      .Field("isLocal", &tw::TweenPath::isLocal)
      .Field("autoPlay", &tw::TweenPath::autoPlay)
      .Field("autoKill", &tw::TweenPath::autoKill)
      .Property("tween", &tw::TweenPath::tween)
      .Method("CreateTween", &tw::TweenPath::CreateTween)
      .Method("Play", &tw::TweenPath::Play)
      .Method("Pause", &tw::TweenPath::Pause)
      .Method("Restart", &tw::TweenPath::Restart)
      .Method("Complete", &tw::TweenPath::Complete)
      .Method("Kill", [](tw::TweenPath& p) { p.Kill(); })
      .Method("Kill", [](tw::TweenPath& p, bool complete) { p.Kill(complete); });
  // Makers and the manager, under one static class.
  using engine::SceneObject;
  // TweenManager appears to scripts as Tweens, with static members alone. Overloads are told apart
  // by the target: Color and Fade accept a Graphic, a Renderer or a Material, and Fade a
  // CanvasGroup as well. Path takes an optional path type, cast from an integer, while LocalPath
  // has the three-argument form alone. Kill, Complete and IsTweening go to the single manager
  // instance and select by target object; KillById uses an id instead.
  lua::Class<tw::TweenManager>(vm, "Engine.Tweens", "Tweens")
      .StaticMethod("Float",
                    [](float from, float to, float duration, const lua::Function& setter) {
                      // The tween's setter owns a copy of the script function and passes it the
                      // current value, so Float(0, 10, 2, f) calls f with numbers between the two
                      // ends. What f captures stays alive until the tween lets the setter go.
                      return tw::Float(from, to, duration, [setter](float v) { setter.Call(v); });
                    })
      .StaticMethod("Sequence", [] { return tw::NewSequence(); })
      .StaticMethod("NewSequence", [] { return tw::NewSequence(); })
      .StaticMethod("Move", [](SceneObject* o, const Vector3& v, float d) { return tw::Move(o, v, d); })
      .StaticMethod("LocalMove", [](SceneObject* o, const Vector3& v, float d) { return tw::LocalMove(o, v, d); })
      .StaticMethod("Scale", [](SceneObject* o, const Vector3& v, float d) { return tw::Scale(o, v, d); })
      .StaticMethod("Scale", [](SceneObject* o, float v, float d) { return tw::Scale(o, v, d); })
      .StaticMethod("Rotate", [](SceneObject* o, const Vector3& v, float d) { return tw::Rotate(o, v, d); })
      .StaticMethod("LocalRotate", [](SceneObject* o, const Vector3& v, float d) { return tw::LocalRotate(o, v, d); })
      .StaticMethod("Color", [](engine::Graphic* g, const Color& c, float d) { return tw::ColorTo(g, c, d); })
      .StaticMethod("Color", [](engine::Renderer* r, const Color& c, float d) { return tw::ColorTo(r, c, d); })
      .StaticMethod("Color", [](engine::Material* m, const Color& c, float d) { return tw::ColorTo(m, c, d); })
      .StaticMethod("Fade", [](engine::Graphic* g, float a, float d) { return tw::Fade(g, a, d); })
      .StaticMethod("Fade", [](engine::Renderer* r, float a, float d) { return tw::Fade(r, a, d); })
      .StaticMethod("Fade", [](engine::CanvasGroup* g, float a, float d) { return tw::Fade(g, a, d); })
      .StaticMethod("Fade", [](engine::Material* m, float a, float d) { return tw::Fade(m, a, d); })
      .StaticMethod("FillAmount", [](engine::Image* i, float v, float d) { return tw::FillAmount(i, v, d); })
      .StaticMethod("Path",
                    [](SceneObject* o, const std::vector<Vector3>& wps, float d) { return tw::Path(o, wps, d); })
      .StaticMethod("Path", [](SceneObject* o, const std::vector<Vector3>& wps, float d,
                               int type) { return tw::Path(o, wps, d, static_cast<tw::PathType>(type)); })
      .StaticMethod("LocalPath",
                    [](SceneObject* o, const std::vector<Vector3>& wps, float d) { return tw::LocalPath(o, wps, d); })
      .StaticMethod("Kill", [](engine::Object* target) { return tw::TweenManager::Instance().Kill(target); })
      .StaticMethod("Kill", [](engine::Object* target,
                               bool complete) { return tw::TweenManager::Instance().Kill(target, complete); })
      .StaticMethod("KillById", [](const string& id) { return tw::TweenManager::Instance().KillById(id); })
      .StaticMethod("Complete", [](engine::Object* target) { return tw::TweenManager::Instance().Complete(target); })
      .StaticMethod("KillAll", [] { tw::TweenManager::Instance().KillAll(); })
      .StaticMethod("IsTweening",
                    [](engine::Object* target) { return tw::TweenManager::Instance().IsTweening(target); })
      .StaticMethod("TotalPlayingTweens", [] { return tw::TweenManager::Instance().TotalPlayingTweens(); });
}

// Registers layers, colliders, ray queries, cameras and video. Query overloads with fewer
// arguments leave the rest, such as distance or mask, to the C++ defaults.
void BindPhysicsAndCameras(lua::Vm& vm) {
  using namespace engine;
  // GetMask takes a braced list of names in C++, which a script cannot write, so one, two and
  // three names are registered as separate forms. For more layers a script has to combine masks
  // itself, or a further overload has to be added.
  lua::Class<LayerMask>(vm, "Engine.LayerMask", "LayerMask")
      .StaticMethod("NameToLayer", &LayerMask::NameToLayer)
      .StaticMethod("LayerToName", &LayerMask::LayerToName)
      .StaticMethod("GetMask", [](const string& a) { return LayerMask::GetMask({a}); })
      .StaticMethod("GetMask",
                    [](const string& a, const string& b) {
                      return LayerMask::GetMask({a, b});
                    })
      .StaticMethod("GetMask", [](const string& a, const string& b, const string& c) {
        return LayerMask::GetMask({a, b, c});
      });
  // Base of BoxCollider2D. BoxCollider further down names Component as its base instead, so it
  // registers isTrigger again and has neither offset nor OverlapPoint.
  lua::Class<Collider2D>(vm, "Engine.Collider2D", "Collider2D")
      .Base<Component>()
      .Property("isTrigger", &Collider2D::isTrigger, &Collider2D::SetIsTrigger)
      .Property("offset", &Collider2D::offset, &Collider2D::SetOffset)
      .Method("OverlapPoint", &Collider2D::OverlapPoint);
  lua::Class<BoxCollider2D>(vm, "Engine.BoxCollider2D", "BoxCollider2D")
      .Base<Collider2D>()
      .Property("size", &BoxCollider2D::size, &BoxCollider2D::SetSize);
  lua::Class<BoxCollider>(vm, "Engine.BoxCollider", "BoxCollider")
      .Base<Component>()
      .Property("center", &BoxCollider::center, &BoxCollider::SetCenter)
      .Property("size", &BoxCollider::size, &BoxCollider::SetSize)
      .Property("isTrigger", &BoxCollider::isTrigger, &BoxCollider::SetIsTrigger);
  lua::Class<RaycastHit2D>(vm, "Engine.RaycastHit2D", "RaycastHit2D")
      .Property("collider", [](const RaycastHit2D& h) { return h.collider; })
      .Property("point", [](const RaycastHit2D& h) { return h.point; })
      .Property("normal", [](const RaycastHit2D& h) { return h.normal; })
      .Property("distance", [](const RaycastHit2D& h) { return h.distance; });
  lua::Class<RaycastHit>(vm, "Engine.RaycastHit", "RaycastHit")
      .Property("collider", [](const RaycastHit& h) { return h.collider; })
      .Property("point", [](const RaycastHit& h) { return h.point; })
      .Property("distance", [](const RaycastHit& h) { return h.distance; });
  // There is no default constructor: a script gives origin and direction, or takes a ray from
  // Camera's ScreenPointToRay. Physics.Raycast takes a Ray, whereas Physics2D.Raycast takes the
  // two parts separately.
  lua::Class<Ray>(vm, "Engine.Ray", "Ray")
      .Constructor<Vector3, Vector3>()
      .Field("origin", &Ray::origin)
      .Field("direction", &Ray::direction)
      .Method("GetPoint", &Ray::GetPoint);
  // Drops z so that 2D ray queries accept a scene object's position as it is: (3, 4, -10) becomes
  // (3, 4). The lambdas below capture it by value, because they run after this function has
  // returned and its locals are gone.
  auto v2 = [](const Vector3& v) { return Vector2(v.x, v.y); };
  // The Vector3 forms cover origin and direction with an optional distance. A mask is taken by the
  // four-argument Vector2 form alone, and OverlapPoint also wants a Vector2, so a script holding
  // Vector3 values has to convert them for those.
  lua::Class<Physics2D>(vm, "Engine.Physics2D", "Physics2D")
      .StaticMethod("Raycast", [](const Vector2& o, const Vector2& d) { return Physics2D::Raycast(o, d); })
      .StaticMethod("Raycast",
                    [](const Vector2& o, const Vector2& d, float dist) { return Physics2D::Raycast(o, d, dist); })
      .StaticMethod("Raycast", [](const Vector2& o, const Vector2& d, float dist,
                                  int mask) { return Physics2D::Raycast(o, d, dist, mask); })
      .StaticMethod("Raycast", [v2](const Vector3& o, const Vector3& d) { return Physics2D::Raycast(v2(o), v2(d)); })
      .StaticMethod("Raycast", [v2](const Vector3& o, const Vector3& d,
                                    float dist) { return Physics2D::Raycast(v2(o), v2(d), dist); })
      .StaticMethod("OverlapPoint", [](const Vector2& p) { return Physics2D::OverlapPoint(p); });
  // Distance comes before the mask, so a script that filters by layer must give a distance too.
  lua::Class<Physics>(vm, "Engine.Physics", "Physics")
      .StaticMethod("Raycast", [](const Ray& r) { return Physics::Raycast(r); })
      .StaticMethod("Raycast", [](const Ray& r, float dist) { return Physics::Raycast(r, dist); })
      .StaticMethod("Raycast", [](const Ray& r, float dist, int mask) { return Physics::Raycast(r, dist, mask); });
  lua::Class<Rect>(vm, "Engine.Rect", "Rect")
      .Constructor<>()
      .Constructor<float, float, float, float>()
      .Field("x", &Rect::x)
      .Field("y", &Rect::y)
      .Field("width", &Rect::width)
      .Field("height", &Rect::height);
  // main is asked for again at each read, so a script that stores it keeps the camera of that
  // moment. rect can be set, while pixelRect and aspect are read-only here.
  lua::Class<Camera>(vm, "Engine.Camera", "Camera")
      .Base<Component>()
      .StaticProperty("main", [] { return Camera::main(); })
      .Property("orthographic", &Camera::orthographic, &Camera::SetOrthographic)
      .Property("orthographicSize", &Camera::orthographicSize, &Camera::SetOrthographicSize)
      .Property("fieldOfView", &Camera::fieldOfView, &Camera::SetFieldOfView)
      .Property("depth", &Camera::depth, &Camera::SetDepth)
      .Property("cullingMask", &Camera::cullingMask, &Camera::SetCullingMask)
      .Property("rect", &Camera::rect, &Camera::SetRect)
      .Property("pixelRect", &Camera::pixelRect)
      .Property("aspect", &Camera::aspect)
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
      .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
      .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
      .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
      .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
      .Method("ScreenPointToRay", &Camera::ScreenPointToRay);
  // The frame count is converted to double, which holds whole numbers exactly up to 2^53.
  // VideoPlayer below does the same for frame and frameCount.
  lua::Class<VideoClip>(vm, "Engine.VideoClip", "VideoClip")
      .Base<Asset>()
      .Property("frameCount", [](VideoClip& c) { return static_cast<double>(c.frameCount()); })
      .Property("frameRate", &VideoClip::frameRate)
      .Property("length", &VideoClip::length);
  // frame goes out as a double and comes back through a cast to a 64-bit integer, which cuts the
  // fraction off towards zero: setting 12.9 asks for frame 12. source crosses as an integer, so
  // the numbers in the VideoSource table have to match engine::VideoSource.
  lua::Class<VideoPlayer>(vm, "Engine.VideoPlayer", "VideoPlayer")
      .Base<Component>()
      .Enum("VideoSource", {{"VideoClip", 0}, {"Url", 1}})
      .Property("clip", &VideoPlayer::clip, &VideoPlayer::SetClip)
      .Property(
          "source", [](VideoPlayer& p) { return static_cast<int>(p.source()); },
          [](VideoPlayer& p, int source) { p.SetSource(static_cast<engine::VideoSource>(source)); })
      .Property(
          "url", [](VideoPlayer& p) { return p.url(); }, [](VideoPlayer& p, const string& url) { p.SetUrl(url); })
      .Property("isLooping", &VideoPlayer::isLooping, &VideoPlayer::SetIsLooping)
      .Property("playbackSpeed", &VideoPlayer::playbackSpeed, &VideoPlayer::SetPlaybackSpeed)
      .Property("isPlaying", &VideoPlayer::isPlaying)
      .Property("isPrepared", &VideoPlayer::isPrepared)
      .Property(
          "frame", [](VideoPlayer& p) { return static_cast<double>(p.frame()); },
          [](VideoPlayer& p, double f) { p.SetFrame(static_cast<std::int64_t>(f)); })
      .Property("frameCount", [](VideoPlayer& p) { return static_cast<double>(p.frameCount()); })
      .Property("time", &VideoPlayer::time, &VideoPlayer::SetTime)
      .Property("length", &VideoPlayer::length)
      .Method("Prepare", &VideoPlayer::Prepare)
      .Method("Play", &VideoPlayer::Play)
      .Method("Pause", &VideoPlayer::Pause)
      .Method("Stop", &VideoPlayer::Stop)
      // Listeners from scripts; each returns an id for its Remove method.
      .Method("AddLoopPointReached",
              [](VideoPlayer& p, const lua::Function& f) {
                // The listener owns a copy of f and keeps the script function referenced until it
                // is removed by the returned id or the event itself goes away. The player is
                // passed by address, so no copy of it is made for the call.
                return p.loopPointReached.Add([f](VideoPlayer& v) { f.Call(&v); });
              })
      .Method("AddPrepareCompleted",
              [](VideoPlayer& p, const lua::Function& f) {
                // A separate event from loopPointReached: an id from here belongs to
                // RemovePrepareCompleted and must not be given to RemoveLoopPointReached.
                return p.prepareCompleted.Add([f](VideoPlayer& v) { f.Call(&v); });
              })
      .Method("RemoveLoopPointReached", [](VideoPlayer& p, int id) { return p.loopPointReached.Remove(id); })
      .Method("RemovePrepareCompleted", [](VideoPlayer& p, int id) { return p.prepareCompleted.Remove(id); });
}

}  // namespace

// BindEngineClasses calls this after the scene and UI types, and the classes here count on that,
// as they name Component and Asset as bases. The value types come first because the later groups
// exchange Vector3 and Color with the scripts.
void BindEngineRenderClasses(lua::Vm& vm) {
  BindValues(vm);
  BindRenderers(vm);
  BindAnimator(vm);
  BindTweens(vm);
  BindPhysicsAndCameras(vm);
}

}  // namespace ZvFramework
