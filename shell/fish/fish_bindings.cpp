// The fish game's classes as the scripts see them: global names, as the fish scripts use them.

#include "fish/fish_bindings.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/scene/component_registry.h"
#include "engine/scene/math.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/vector2.h"
#include "fish/bullet_collider.h"
#include "fish/cam_shake.h"
#include "fish/catmull_rom_curve.h"
#include "fish/curve.h"
#include "fish/fish_animator.h"
#include "fish/fish_attack_collider.h"
#include "fish/fish_behaviour.h"
#include "fish/fish_controller.h"
#include "fish/fish_movies.h"
#include "fish/fish_property_data.h"
#include "fish/fish_raycast.h"
#include "fish/fish_shade.h"
#include "fish/path_comp.h"
#include "fish/path_curve.h"
#include "fish/path_data.h"
#include "fish/path_mgr.h"
#include "fish/turret_effect.h"
#include "lua/class_builder.h"

namespace ZvFramework {

namespace {

using engine::Quaternion;
using std::optional;
using std::string;
using std::vector;

// Moves a script's point list into a new shared array, the form in which curves and paths hold
// their points. The parameter is taken by value, so a caller that moves its vector in copies no
// elements.
SharedPoints Share(vector<Vector3> points) { return std::make_shared<PointArray>(std::move(points)); }

// A script gives events as strings, "" (or nil in place of the whole list) for none.
vector<optional<string>> EventsOf(const optional<vector<string>>& events) {
  vector<optional<string>> result;
  if (!events) return result;
  // An empty string keeps its place as an empty entry, so positions still match the script's list:
  // "", "turn" becomes nullopt, "turn".
  for (const string& e : *events) result.push_back(e.empty() ? std::nullopt : optional<string>(e));
  return result;
}

void BindCurves(lua::Vm& vm) {
  // CurveLength gets no New here; a script reaches one through a Curve's curveLength, which
  // returns the shared pointer, so it is the curve's own table and not a copy.
  lua::Class<CurveLength>(vm, "CurveLength")
      .Field("subSegLength", &CurveLength::subSegLength)
      .Field("subSegPos", &CurveLength::subSegPos)
      .Field("nodePosInCurve", &CurveLength::nodePosInCurve)
      .Field("lengthOfCurve", &CurveLength::lengthOfCurve);
  // New and SetPoints are each bound twice, with different argument counts. New with the accuracy
  // alone gives a curve without nodes, whose positions are the zero vector until SetPoints. Share
  // already builds a fresh array, so the copy flag of SetPoints only adds a second copy. After
  // writing autoClose or interpolateAccracy, call SetPoints again: the setters do not rebuild the
  // length table.
  lua::Class<Curve>(vm, "Curve")
      .StaticMethod("New", [](int accuracy) { return std::make_shared<Curve>(accuracy); })
      .StaticMethod("New",
                    [](bool autoClose, int mode, vector<Vector3> nodes, int accuracy) {
                      // The mode arrives as a number. One without a formula, such as 1 (Bezier),
                      // is accepted and makes getPositionIn return the zero vector.
                      return std::make_shared<Curve>(autoClose, static_cast<InterpolationMode>(mode),
                                                     Share(std::move(nodes)), accuracy);
                    })
      .Enum("InterpolationMode", {{"Hermite", 0}, {"Bezier", 1}, {"BSpline", 2}, {"Linear", 3}, {"CustomMatrix", 4}})
      .Method("SetPoints", [](Curve& c, vector<Vector3> nodes) { c.SetPoints(Share(std::move(nodes))); })
      .Method("SetPoints",
              [](Curve& c, vector<Vector3> nodes, bool copy) { c.SetPoints(Share(std::move(nodes)), copy); })
      .Property(
          "interpolationMode", [](Curve& c) { return static_cast<int>(c.interpolationMode()); },
          [](Curve& c, int mode) { c.SetInterpolationMode(static_cast<InterpolationMode>(mode)); })
      .Property("autoClose", &Curve::autoClose, &Curve::SetAutoClose)
      .Property("controlNodeCount", &Curve::controlNodeCount)
      .Property("segmentCount", &Curve::segmentCount)
      .Field("interpolateAccracy", &Curve::interpolateAccracy)
      .Property("curveLength", [](Curve& c) { return c.curveLength; })
      .Method("GetPositionOnCurve", &Curve::GetPositionOnCurve)
      .Method("RecalculateParam",
              [](Curve& c, float p) {
                // SegmentParam is not bound as a class here, so its parts go back as a tuple: the
                // segment, counted from 0, then the local t.
                const Curve::SegmentParam at = c.RecalculateParam(p);
                return std::make_tuple(at.segment, at.t);
              })
      .StaticMethod("GetNodeIndex", &Curve::GetNodeIndex);
  // A script calls FinalizePath after New and before any lookup, because the phantoms and the
  // tables come from it. The length and the tables have getters only, and these return copies, so
  // editing a table in a script does not alter the curve.
  lua::Class<CatmullRomCurve>(vm, "CatmullRomCurve")
      .StaticMethod("New",
                    [](vector<Vector3> waypoints, int subdivisions) {
                      return std::make_shared<CatmullRomCurve>(Share(std::move(waypoints)), subdivisions);
                    })
      .Method("FinalizePath", &CatmullRomCurve::FinalizePath)
      .Method("GetPoint", &CatmullRomCurve::GetPoint)
      .Method("ConvertToConstantPathPerc", &CatmullRomCurve::ConvertToConstantPathPerc)
      .Field("subdivisionsXSegment", &CatmullRomCurve::subdivisionsXSegment)
      .Property("length", [](CatmullRomCurve& c) { return c.length; })
      .Property("wpLengths", [](CatmullRomCurve& c) { return c.wpLengths; })
      .Property("timesTable", [](CatmullRomCurve& c) { return c.timesTable; })
      .Property("lengthsTable", [](CatmullRomCurve& c) { return c.lengthsTable; });
}

// Point lists cross by value in both directions: the getters dereference the shared array and
// return a copy, and AddPath builds a new array. Editing a list a script was given therefore
// leaves the path as it was.
void BindPaths(lua::Vm& vm) {
  // The waypoint getters dereference their pointer without a check, so the path must hold its
  // arrays when they are read. wayPoints, pathEvents and animSpeeds have no setter, unlike the
  // plain fields.
  lua::Class<PathData>(vm, "PathData")
      .Field("id", &PathData::id)
      .Field("pathTime", &PathData::pathTime)
      .Property("wayPoints", [](PathData& d) { return *d.wayPoints; })
      .Property("pathEvents", [](PathData& d) { return d.pathEvents; })
      .Property("animSpeeds", [](PathData& d) { return d.animSpeeds; })
      .Field("is3D", &PathData::is3D)
      .Method("GetCurWayPoints", [](PathData& d) { return *d.GetCurWayPoints(); })
      .Method("GetFlipWayPoints", [](PathData& d) { return *d.GetFlipWayPoints(); })
      .Method("GetCurve", &PathData::GetCurve)
      .Method("GetCatmullRomCurve", &PathData::GetCatmullRomCurve);
  lua::Class<PathNodeParam>(vm, "PathNodeParam")
      .Constructor<>()
      .Field("timeScale", &PathNodeParam::timeScale)
      .Field("eventTrigger", &PathNodeParam::eventTrigger);
  lua::Class<PathTag>(vm, "PathTag")
      .Base<engine::Component>()
      .Field("nodeParam", &PathTag::nodeParam)
      .Field("is3D", &PathTag::is3D)
      .Field("remarks", &PathTag::remarks)
      .Field("pathName", &PathTag::pathName)
      .Field("selectFish", &PathTag::selectFish);
  lua::Class<PathConvert>(vm, "PathConvert").Base<engine::Component>().Method("Convert", &PathConvert::Convert);
  // Scripts get the manager from Instance; no constructor is bound here. The static properties are
  // settings of the class, so a write applies to the manager as a whole and not to one path.
  // faceCamera goes through lambdas because it is held as a reference object, while the script
  // side exchanges a plain camera pointer.
  lua::Class<PathMgr>(vm, "PathMgr")
      .StaticProperty("Instance", [] { return PathMgr::SharedInstance(); })
      .Property("IsInit", &PathMgr::IsInit)
      .Method("InitData", &PathMgr::InitData)
      .Method("InitByBytes", &PathMgr::InitByBytes)
      .Method("GetPathData", &PathMgr::GetPathData)
      .Method("AddPath",
              [](PathMgr& m, int32_t id, float pathTime, vector<Vector3> wayPoints, optional<vector<string>> events,
                 vector<float> speeds, bool is3D) {
                // The lists are converted on the way in: points into a shared array of their own,
                // events into optionals. nil for the events gives an empty list, not a list of
                // empty entries.
                return m.AddPath(id, pathTime, Share(std::move(wayPoints)), EventsOf(events), std::move(speeds), is3D);
              })
      .Method("Clear", &PathMgr::Clear)
      .Property("Count", &PathMgr::Count)
      .StaticMethod("StretchPath",
                    [](const std::shared_ptr<PathData>& d) {
                      // StretchPath works on the object itself, so a null path has to be stopped
                      // before the dereference.
                      if (d) PathMgr::StretchPath(*d);
                    })
      .StaticProperty("s_upSideDown", &PathMgr::s_upSideDown)
      .StaticProperty("curveInterpolationMode", &PathMgr::curveInterpolationMode)
      .StaticProperty("subdivisionsXSegment", &PathMgr::subdivisionsXSegment)
      .StaticProperty("screenRatio", &PathMgr::screenRatio)
      .StaticProperty("isStretchPath", &PathMgr::isStretchPath)
      .StaticProperty(
          "faceCamera", [] { return PathMgr::faceCamera.Get(); },
          [](engine::Camera* camera) { PathMgr::faceCamera = camera; });
}

void BindFollower(lua::Vm& vm) {
  // Builds the setter for one callback member. The outer call fixes which member, the returned
  // lambda does the assignment: callback(&PathComp::onFinished) gives a setter that writes
  // c.onFinished. The member pointer is captured by value, so the setter stays valid after this
  // function returns.
  auto callback = [](lua::Function PathComp::*slot) {
    // nil arrives as an empty optional and stores an empty Function, which is how a script
    // detaches its listener.
    return [slot](PathComp& c, optional<lua::Function> f) { c.*slot = f ? std::move(*f) : lua::Function(); };
  };
  // Kill is bound twice, without and with the complete flag, so a script may leave the flag out.
  // The static properties at the end belong to the class: a script sets them for the followers
  // together, not for one fish.
  lua::Class<PathComp>(vm, "PathComp")
      .Base<engine::Component>()
      .Enum("CurveType", {{"BSpine", 0}, {"CatmullRom", 1}})
      .Method("InitPathData", &PathComp::InitPathData)
      .Method("UpdateRunTime", &PathComp::UpdateRunTime)
      .Method("Pause", &PathComp::Pause)
      .Method("Play", &PathComp::Play)
      .Method("Kill", [](PathComp& c) { c.Kill(); })
      .Method("Kill", [](PathComp& c, bool complete) { c.Kill(complete); })
      .Method("SetTimeScale", &PathComp::SetTimeScale)
      .Method("GetTimeScale", &PathComp::GetTimeScale)
      .Method("SetDelay", &PathComp::SetDelay)
      .Method("SetPathMode", &PathComp::SetPathMode)
      .Method("SetLockRotationAxis", &PathComp::SetLockRotationAxis)
      .Method("StartMoveOut", &PathComp::StartMoveOut)
      .Field("is2DPath", &PathComp::is2DPath)
      .Property("onWaypointChange", &PathComp::onWaypointChange, callback(&PathComp::onWaypointChange))
      .Property("onFinished", &PathComp::onFinished, callback(&PathComp::onFinished))
      .Property("onInitDirection", &PathComp::onInitDirection, callback(&PathComp::onInitDirection))
      .StaticProperty("s_RotSpeed", &PathComp::s_RotSpeed)
      .StaticProperty("extraRot", &PathComp::extraRot)
      .StaticProperty("curveType", &PathComp::curveType)
      .StaticProperty("s_DirUpZ", &PathComp::s_DirUpZ)
      .StaticProperty("s_DirUpZOf2D", &PathComp::s_DirUpZOf2D);
}

// Members held as engine::Ref are bound through lambdas that hand out the pointer from Get(),
// which can be null. Those a script may replace, such as mat or controller, also get a setter; the
// others, such as animator or player, can only be read.
void BindActors(lua::Vm& vm) {
  // BuildClips copies each entry it keeps into the presenter's own map. Changing the speed, length
  // or material of an entry after Init therefore does not affect Play until the table is built
  // again.
  lua::Class<PropertyData>(vm, "PropertyData")
      .Constructor<>()
      .Field("name", &PropertyData::name)
      .Field("collision", &PropertyData::collision)
      .Field("loop", &PropertyData::loop)
      .Field("speed", &PropertyData::speed)
      .Field("length", &PropertyData::length)
      .Property(
          "mat", [](PropertyData& d) { return d.mat.Get(); }, [](PropertyData& d, engine::Material* m) { d.mat = m; });
  lua::Class<FishPropertyData>(vm, "FishPropertyData")
      .Base<engine::Component>()
      .Field("properties", &FishPropertyData::properties);
  // Bound ahead of FishAnimator and FishMovies, which name it as their base. Play returns the
  // animation's length in seconds, or -1 for a name the fish does not have, so a script should
  // test for -1 before using it as a wait. Init is not exposed.
  lua::Class<FishBehaviour>(vm, "FishBehaviour")
      .Base<engine::Component>()
      .Method("Play", &FishBehaviour::Play)
      .Method("IsPlaying", &FishBehaviour::IsPlaying)
      .Method("Speed", &FishBehaviour::Speed);
  // Play writes curPlayName, but IsPlaying asks the animator itself, so setting the field from a
  // script starts nothing and does not change that answer.
  lua::Class<FishAnimator>(vm, "FishAnimator")
      .Base<FishBehaviour>()
      .Method("Current", &FishAnimator::Current)
      .Method("OnAnimationEnd", &FishAnimator::OnAnimationEnd)
      .Field("curPlayName", &FishAnimator::curPlayName)
      .Property("animator", [](FishAnimator& f) { return f.animator.Get(); })
      .Property("img", [](FishAnimator& f) { return f.img.Get(); });
  // The controller setter takes the base type, so either kind of presenter fits: frame animation
  // or video clips.
  lua::Class<FishController>(vm, "FishController")
      .Base<engine::Component>()
      .Method("Play", &FishController::Play)
      .Method("Speed", &FishController::Speed)
      .Method("IsPlaying", &FishController::IsPlaying)
      .Method("EnableCollider", &FishController::EnableCollider)
      .Field("enableCollider", &FishController::enableCollider)
      .Property(
          "controller", [](FishController& c) { return c.controller.Get(); },
          [](FishController& c, FishBehaviour* b) { c.controller = b; })
      .Property("property", [](FishController& c) { return c.property.Get(); });
  lua::Class<MovieClip>(vm, "MovieClip")
      .Constructor<>()
      .Field("name", &MovieClip::name)
      .Property(
          "clip", [](MovieClip& m) { return m.clip.Get(); }, [](MovieClip& m, engine::VideoClip* c) { m.clip = c; });
  lua::Class<FishMovies>(vm, "FishMovies")
      .Base<FishBehaviour>()
      .Field("movies", &FishMovies::movies)
      .Field("current", &FishMovies::current)
      .Field("prepareCompleted", &FishMovies::prepareCompleted)
      .Property("player", [](FishMovies& f) { return f.player.Get(); })
      .Property("rawImage", [](FishMovies& f) { return f.rawImage.Get(); });
  lua::Class<BulletCollider>(vm, "BulletCollider")
      .Base<engine::Component>()
      .Method("AttachColliderListener", &BulletCollider::AttachColliderListener)
      .Field("stayCollider", &BulletCollider::stayCollider);
  // AddAttackListener replaces the listener set before, since there is one luaFunc and no list.
  // EnableAttack switches only the collider and leaves the listener in place.
  lua::Class<FishAttackCollider>(vm, "FishAttackCollider")
      .Base<engine::Component>()
      .Method("AddAttackListener", &FishAttackCollider::AddAttackListener)
      .Method("EnableAttack", &FishAttackCollider::EnableAttack)
      .Property("attacCollider", [](FishAttackCollider& f) { return f.attacCollider.Get(); });
  lua::Class<FishRaycast>(vm, "FishRaycast").Base<engine::Component>().Field("distance", &FishRaycast::distance);
  lua::Class<CamShake>(vm, "CamShake")
      .Base<engine::Component>()
      .Method("shake", &CamShake::shake)
      .Field("isshakeCamera", &CamShake::isshakeCamera)
      .Field("shakeLevel", &CamShake::shakeLevel)
      .Field("setShakeTime", &CamShake::setShakeTime)
      .Field("shakeFps", &CamShake::shakeFps)
      .Field("fps", &CamShake::fps)
      .Field("shakeTime", &CamShake::shakeTime)
      .Field("frameTime", &CamShake::frameTime)
      .Field("shakeDelta", &CamShake::shakeDelta)
      .Field("changeRect", &CamShake::changeRect)
      .Property("selfCamera", [](CamShake& c) { return c.selfCamera.Get(); });
  lua::Class<FishShade>(vm, "FishShade")
      .Base<engine::Component>()
      .Property(
          "m_Image", [](FishShade& s) { return s.m_Image.Get(); },
          [](FishShade& s, engine::Image* i) { s.m_Image = i; })
      .Property(
          "targetImage", [](FishShade& s) { return s.targetImage.Get(); },
          [](FishShade& s, engine::Image* i) { s.targetImage = i; });
  lua::Class<TurretEffect>(vm, "TurretEffect")
      .Base<engine::Component>()
      .Method("UpdateEffect", &TurretEffect::UpdateEffect)
      .Method("HideAllEffect", &TurretEffect::HideAllEffect);
}

}  // namespace

// Gives one script VM the fish classes, so it has to run for each VM before that VM's fish scripts
// use the names. It does not enter the components in the engine's registry; RegisterFishComponents
// does that, and a new component that needs both must be added in both places.
void BindFishClasses(lua::Vm& vm) {
  BindCurves(vm);
  BindPaths(vm);
  BindFollower(vm);
  BindActors(vm);
}

// Each name is entered only when the registry does not have it yet, so calling this again changes
// nothing and an earlier registration under the same name stays in force. The curve classes are
// left out because they are not components.
void RegisterFishComponents() {
  auto& registry = engine::ComponentRegistry::Instance();
  if (!registry.Has("PathComp")) registry.Register<PathComp>("PathComp");
  if (!registry.Has("PathTag")) registry.Register<PathTag>("PathTag");
  if (!registry.Has("PathConvert")) registry.Register<PathConvert>("PathConvert");
  if (!registry.Has("FishPropertyData")) registry.Register<FishPropertyData>("FishPropertyData");
  if (!registry.Has("TurretEffect")) registry.Register<TurretEffect>("TurretEffect");
  if (!registry.Has("FishShade")) registry.Register<FishShade>("FishShade");
  // The two concrete presenters are registered under their own names. FishBehaviour has no entry:
  // its pure virtual methods make it abstract, so no object of that type can be created.
  if (!registry.Has("FishAnimator")) registry.Register<FishAnimator>("FishAnimator");
  if (!registry.Has("FishController")) registry.Register<FishController>("FishController");
  if (!registry.Has("FishMovies")) registry.Register<FishMovies>("FishMovies");
  if (!registry.Has("BulletCollider")) registry.Register<BulletCollider>("BulletCollider");
  if (!registry.Has("FishAttackCollider")) registry.Register<FishAttackCollider>("FishAttackCollider");
  if (!registry.Has("FishRaycast")) registry.Register<FishRaycast>("FishRaycast");
  if (!registry.Has("CamShake")) registry.Register<CamShake>("CamShake");
}

}  // namespace ZvFramework
