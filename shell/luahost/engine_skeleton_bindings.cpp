// Skeletal animation as the scripts see it.

#include "luahost/engine_skeleton_bindings.h"

#include "engine/anim/skeleton_animation.h"
#include "lua/class_builder.h"

namespace ZvFramework {

using engine::AnimationState;
using engine::SkeletonGraphic;
using engine::TrackEntry;

void BindEngineSkeletonClasses(lua::Vm& vm) {
  lua::Class<TrackEntry>(vm, "Engine.TrackEntry", "TrackEntry")
      .Field("TrackIndex", &TrackEntry::trackIndex)
      .Field("AnimationName", &TrackEntry::animationName)
      .Field("Duration", &TrackEntry::duration)
      .Field("Loop", &TrackEntry::loop)
      .Field("Delay", &TrackEntry::delay)
      .Field("TrackTime", &TrackEntry::trackTime);
  lua::Class<AnimationState>(vm, "Engine.AnimationState", "AnimationState")
      .Field("TimeScale", &AnimationState::TimeScale)
      .Method("SetAnimation", &AnimationState::SetAnimation)
      .Method("AddAnimation", &AnimationState::AddAnimation)
      .Method("ClearTracks", &AnimationState::ClearTracks)
      .Method("ClearTrack", &AnimationState::ClearTrack)
      .Method("GetCurrent", &AnimationState::GetCurrent)
      .Method("Update", &AnimationState::Update);
  lua::Class<SkeletonGraphic>(vm, "Engine.SkeletonGraphic", "SkeletonGraphic")
      .Base<engine::Component>()
      .Property("AnimationState", [](SkeletonGraphic& g) { return g.sharedAnimationState(); })
      .Property("pose", [](SkeletonGraphic& g) { return g.skeleton().pose(); })
      .Field("timeScale", &SkeletonGraphic::timeScale)
      .Field("freeze", &SkeletonGraphic::freeze)
      .Method("Initialize", &SkeletonGraphic::Initialize)
      .Method("SetToSetupPose", [](SkeletonGraphic& g) { g.skeleton().SetToSetupPose(); });
}

}  // namespace ZvFramework
