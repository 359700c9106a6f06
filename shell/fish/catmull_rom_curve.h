#pragma once
// A uniform Catmull-Rom spline through every waypoint, with a phantom point before the first and
// after the last, and a time-to-length table that turns a time fraction into the path fraction
// a constant-speed traveller has reached.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "fish/curve.h"

namespace ZvFramework {

class CatmullRomCurve {
 public:
  // One section's cubic in powers of its local u, evaluated as 0.5 (c3 u^3 + c2 u^2 + c1 u + c0).
  struct Section {
    Vector3 c3, c2, c1, c0;
    Vector3 At(float u) const {
      const float u2 = u * u;
      const float u3 = u2 * u;
      return 0.5f * (c3 * u3 + c2 * u2 + c1 * u + c0);
    }
  };

  CatmullRomCurve(SharedPoints waypoints, int subdivisions);

  // Sets the phantoms and fills the tables. The fish paths are always finalised open.
  void FinalizePath(bool isClosedPath);
  Vector3 GetPoint(float perc) const;
  // What GetPoint evaluates: the section `perc` falls in, with the local u there, and the
  // section's cubic. A traveller that stays in one section may keep the cubic; the waypoints do
  // not change once the path is finalised. Call these on a finalised path only.
  int SectionAt(float perc, float& u) const;
  Section SectionCubic(int section) const;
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
  static Section Cubic(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    return {-1 * a + 3 * b - 3 * c + d, 2 * a - 5 * b + 4 * c - d, c - a, 2 * b};
  }
  // The path fraction at `target` length, `k` being the first table entry above it.
  float FractionAt(float target, std::size_t k) const;
};

inline int CatmullRomCurve::SectionAt(float perc, float& u) const {
  const int count = static_cast<int>(wps->size());
  const float scaled = perc * (count - 1);
  // Before the start (or not a number) the first section extrapolates; an index below 0 would
  // read outside the waypoints.
  const int i = scaled >= 0.0f ? static_cast<int>(std::min(std::floor(scaled), static_cast<float>(count - 2))) : 0;
  u = scaled - i;
  return i;
}

inline CatmullRomCurve::Section CatmullRomCurve::SectionCubic(int i) const {
  const PointArray& w = *wps;
  const int count = static_cast<int>(w.size());
  const Vector3& a = i == 0 ? controlPoints[0] : w[i - 1];
  const Vector3& d = i + 2 > count - 1 ? controlPoints[1] : w[i + 2];
  return Cubic(a, w[i], w[i + 1], d);
}

}  // namespace ZvFramework
