#pragma once
// Timing strategies of the path follower: where a fish is at a given run time, and whether it
// has passed its next waypoint. PathCatmullRomCurve moves at constant speed along the path;
// PathSplineCurve gives every waypoint-to-waypoint stretch the same time.

#include <memory>
#include <vector>

#include "fish/catmull_rom_curve.h"
#include "fish/curve.h"
#include "fish/path_data.h"

namespace ZvFramework {

enum class CurveType : int32_t { BSpine = 0, CatmullRom = 1 };

class PathCurve {
 public:
  virtual ~PathCurve() = default;
  virtual void Init(std::shared_ptr<PathData> data) {}
  virtual float CalcPathPercent(float runTime) { return 0.0f; }
  virtual Vector3 GetPoint(float percent) { return Vector3::zero; }
  virtual bool CheckIfReachNextKeyPoint(int pointID, float percent, float runTime) { return false; }
  virtual Vector3 UpateRunTime(float runTime, int pointID) { return Vector3::zero; }

  bool isPointChange = false;
};

class PathCatmullRomCurve : public PathCurve {
 public:
  void Init(std::shared_ptr<PathData> data) override;
  float CalcPathPercent(float runTime) override;
  Vector3 GetPoint(float percent) override;
  bool CheckIfReachNextKeyPoint(int pointID, float percent, float runTime) override;
  Vector3 UpateRunTime(float runTime, int pointID) override;
  // The waypoint a traveller at time fraction `perc` has last passed.
  int GetWaypointIndexFromPerc(float perc, bool isMovingForward) const;

  std::shared_ptr<PathData> m_pathData;
  std::shared_ptr<CatmullRomCurve> m_curve;
  float m_allRunTime = 0.0f;
  std::vector<float> m_wpLengths;

 private:
  // GetWaypointIndexFromPerc with the search starting at the entry found last time.
  int WaypointIndexNear(float perc, bool isMovingForward);
  // m_curve->GetPoint(perc), with the cubic of the section reached last kept for the next call.
  Vector3 PointAt(float perc);

  // Running sums of m_wpLengths, added up in the order the walk adds them.
  std::vector<float> m_wpSums;
  // Where this traveller's last searches ended, in the curve's length table and in m_wpSums.
  std::size_t m_tableHint = 0;
  std::size_t m_sumHint = 0;
  // The section of the curve reached last: its cubic, its first `scaled` value (its index) and
  // the bounds of the `scaled` values that fall in it; `scaled` is the path fraction times the
  // number of sections (m_sections).
  CatmullRomCurve::Section m_cubic;
  float m_sections = 0.0f;
  float m_sectionStart = 0.0f;
  float m_sectionLow = 0.0f;
  float m_sectionHigh = 0.0f;
};

class PathSplineCurve : public PathCurve {
 public:
  void Init(std::shared_ptr<PathData> data) override;
  float CalcPathPercent(float runTime) override;
  Vector3 GetPoint(float percent) override;
  bool CheckIfReachNextKeyPoint(int pointID, float percent, float runTime) override;
  Vector3 UpateRunTime(float runTime, int pointID) override;

  std::shared_ptr<PathData> m_pathData;
  std::shared_ptr<Curve> m_curve;
  std::vector<float> m_pointInCurve;
  float m_allRunTime = 0.0f;
  float m_perSegTime = 0.0f;
};

}  // namespace ZvFramework
