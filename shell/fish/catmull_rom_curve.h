#pragma once
// A uniform Catmull-Rom spline through every waypoint, with a phantom point before the first and
// after the last, and a time-to-length table that turns a time fraction into the path fraction
// a constant-speed traveller has reached.

#include <cstddef>
#include <vector>

#include "fish/curve.h"

namespace ZvFramework {

class CatmullRomCurve {
 public:
  CatmullRomCurve(SharedPoints waypoints, int subdivisions);

  // Sets the phantoms and fills the tables. The fish paths are always finalised open.
  void FinalizePath(bool isClosedPath);
  Vector3 GetPoint(float perc) const;
  float ConvertToConstantPathPerc(float perc) const;
  // The same, with the table search starting at `hint` (the entry this caller found last time,
  // updated to the one found now): a traveller that moves on finds its entry at or just after
  // the last one without a full search.
  float ConvertToConstantPathPercFrom(float perc, std::size_t& hint) const;

  SharedPoints wps;
  std::vector<Vector3> controlPoints;  // the two phantoms once finalised
  int subdivisionsXSegment;
  std::vector<float> timesTable;
  std::vector<float> lengthsTable;
  float length = 0.0f;
  std::vector<float> wpLengths;  // [0] = 0, [i] = length from waypoint i-1 to waypoint i

 private:
  static Vector3 Point(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, float u);
  // The path fraction at `target` length, `k` being the first table entry above it.
  float FractionAt(float target, std::size_t k) const;
};

}  // namespace ZvFramework
