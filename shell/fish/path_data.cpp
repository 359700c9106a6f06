/*
 * Supplies a path's waypoints and curves in the orientation chosen by PathMgr::s_upSideDown, and
 * checks that its arrays fit together. Each orientation has its own cache slot, filled on first
 * request, so followers of one path share the same curve objects. Points must therefore be final,
 * stretching included, before the first request.
 */
#include "fish/path_data.h"

#include "engine/scene/scene_object.h"
#include "engine/tween/tween_path.h"
#include "fish/path_mgr.h"

namespace ZvFramework {

SharedPoints PathData::GetCurWayPoints() { return PathMgr::s_upSideDown ? GetFlipWayPoints() : wayPoints; }

SharedPoints PathData::GetFlipWayPoints() {
  // The mirrored copy is made once; moving a stored waypoint afterwards does not move its mirror.
  if (!flipWayPoints) {
    flipWayPoints = std::make_shared<PointArray>();
    flipWayPoints->reserve(wayPoints->size());
    for (const Vector3& p : *wayPoints) flipWayPoints->push_back({-p.x, -p.y, p.z});
  }
  return flipWayPoints;
}

std::shared_ptr<Curve> PathData::GetCurve() {
  const bool flipped = PathMgr::s_upSideDown;
  // A reference to the member, so the assignment below fills the cache itself.
  std::shared_ptr<Curve>& slot = flipped ? flipCurve : curve;
  if (!slot) {
    slot = std::make_shared<Curve>(false, static_cast<InterpolationMode>(PathMgr::curveInterpolationMode),
                                   flipped ? GetFlipWayPoints() : wayPoints, 5);
  }
  return slot;
}

std::shared_ptr<CatmullRomCurve> PathData::GetCatmullRomCurve() {
  const bool flipped = PathMgr::s_upSideDown;
  std::shared_ptr<CatmullRomCurve>& slot = flipped ? flipCatMullCurve : catmullCurve;
  if (!slot) {
    slot = std::make_shared<CatmullRomCurve>(flipped ? GetFlipWayPoints() : wayPoints, PathMgr::subdivisionsXSegment);
    // Runs once per curve, before any caller receives it.
    slot->FinalizePath(false);
  }
  return slot;
}

std::string PathData::Problem() const {
  // A null array counts as 0 waypoints. The first mismatch found is the one reported: 4 waypoints
  // with 3 events stop at the event check, whatever the speeds.
  const std::size_t n = wayPoints ? wayPoints->size() : 0;
  if (n < 2) return "has " + std::to_string(n) + " waypoints, a path needs at least 2";
  if (!pathEvents.empty() && pathEvents.size() != n) {
    return "has " + std::to_string(pathEvents.size()) + " events for " + std::to_string(n) +
           " waypoints (none or one per waypoint)";
  }
  if (animSpeeds.size() != n) {
    return "has " + std::to_string(animSpeeds.size()) + " animation speeds for " + std::to_string(n) +
           " waypoints (one per waypoint)";
  }
  return "";
}

void PathConvert::Convert() {
  if (sceneObject() == nullptr) return;
  for (auto* path : sceneObject()->GetComponentsInChildren<engine::tween::TweenPath>(true)) path->loops = 1;
}

}  // namespace ZvFramework
