#pragma once
// One swim path, shared by every fish that follows it, and the authoring records that travel
// with the path editor's scene objects.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "fish/catmull_rom_curve.h"
#include "fish/curve.h"

namespace ZvFramework {

class PathData {
 public:
  int32_t id = 0;
  float pathTime = 0.0f;
  SharedPoints wayPoints = std::make_shared<PointArray>();
  std::vector<std::optional<std::string>> pathEvents;  // empty, or one per waypoint (null: no event)
  std::vector<float> animSpeeds;                       // one per waypoint
  bool is3D = false;

  // Built on first request and kept: later changes of PathMgr's switches leave them alone.
  SharedPoints flipWayPoints;
  std::shared_ptr<Curve> curve;
  std::shared_ptr<Curve> flipCurve;
  std::shared_ptr<CatmullRomCurve> catmullCurve;
  std::shared_ptr<CatmullRomCurve> flipCatMullCurve;

  // The mirrored waypoints while PathMgr::s_upSideDown is set, else the stored ones.
  SharedPoints GetCurWayPoints();
  // (x, y, z) -> (-x, -y, z): a half-turn about z, of the waypoints as they are now.
  SharedPoints GetFlipWayPoints();
  std::shared_ptr<Curve> GetCurve();
  std::shared_ptr<CatmullRomCurve> GetCatmullRomCurve();

  // Why the path cannot be followed ("" when it can): fewer than 2 waypoints, or event and speed
  // arrays whose lengths do not fit the waypoints.
  std::string Problem() const;
};

class PathNodeParam {
 public:
  float timeScale = 1.0f;
  std::string eventTrigger;
};

// Authoring data on a path editor's scene object; the runtime never reads it.
class PathTag : public engine::Component {
 public:
  std::vector<PathNodeParam> nodeParam;
  bool is3D = false;
  std::string remarks;
  std::string pathName;
  std::string selectFish;
};

// Authoring helper: Convert makes every tween path on this object and below it (inactive ones
// too) play its path once.
class PathConvert : public engine::Component {
 public:
  void Convert();
};

}  // namespace ZvFramework
