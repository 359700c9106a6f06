/*
 * Turns waypoints into a curve that can be travelled at constant speed. FinalizePath must run
 * first: it sets the two end control points and tabulates the distance covered at evenly spaced
 * fractions. The two conversions look up a share of the length in that table, and FractionAt
 * interpolates the fraction to pass to GetPoint.
 */
#include "fish/catmull_rom_curve.h"

#include <algorithm>
#include <cmath>

#include "diag/log.h"

namespace ZvFramework {

CatmullRomCurve::CatmullRomCurve(SharedPoints waypoints, int subdivisions)
    : wps(waypoints ? std::move(waypoints) : std::make_shared<PointArray>()), subdivisionsXSegment(subdivisions) {}

void CatmullRomCurve::FinalizePath(bool isClosedPath) {
  const PointArray& w = *wps;
  const int count = static_cast<int>(w.size());
  if (count < 2) {
    LOG::Error("CatmullRomCurve.FinalizePath: a path needs at least 2 waypoints, it has " + std::to_string(count));
    return;
  }
  if (isClosedPath) {
    // These are the neighbours of the two ends on a loop whose last waypoint repeats the first.
    controlPoints = {w[count - 2], w[1]};
  } else {
    // The end control point continues the last step: waypoints ending in 4 and 6 give 8.
    controlPoints = {w[1], w[count - 1] + (w[count - 1] - w[count - 2])};
  }

  // 3 waypoints with 10 subdivisions give 30 entries. Entry k - 1 holds fraction k / 30; the
  // start, fraction 0, has no entry.
  const int samples = count * subdivisionsXSegment;
  timesTable.assign(std::max(samples, 0), 0.0f);
  lengthsTable.assign(std::max(samples, 0), 0.0f);
  // GetPoint needs controlPoints, so sampling cannot start before they are set.
  Vector3 previous = GetPoint(0);
  float running = 0.0f;
  for (int k = 1; k <= samples; ++k) {
    const float f = static_cast<float>(k) / samples;
    const Vector3 current = GetPoint(f);
    running += Vector3::Distance(current, previous);
    previous = current;
    timesTable[k - 1] = f;
    lengthsTable[k - 1] = running;
  }
  length = running;

  // wpLengths[i] is the length of the section from waypoint i - 1 to i; index 0 has no section and
  // stays 0.
  wpLengths.assign(count, 0.0f);
  for (int i = 1; i < count; ++i) {
    const Vector3& a = i == 1 ? controlPoints[0] : w[i - 2];
    const Vector3& d = i == count - 1 ? controlPoints[1] : w[i + 1];
    Vector3 last = w[i - 1];
    float sum = 0.0f;
    for (int k = 1; k <= subdivisionsXSegment; ++k) {
      const Vector3 sample = Cubic(a, w[i - 1], w[i], d).At(static_cast<float>(k) / subdivisionsXSegment);
      sum += Vector3::Distance(sample, last);
      last = sample;
    }
    wpLengths[i] = sum;
  }
}

Vector3 CatmullRomCurve::GetPoint(float perc) const {
  if (controlPoints.empty()) {
    LOG::Error("controlPoints LEN <= 0");
    return Vector3::zero;
  }
  float u;
  const int i = SectionAt(perc, u);
  return SectionCubic(i).At(u);
}

float CatmullRomCurve::ConvertToConstantPathPerc(float perc) const {
  // Written as a negation so that NaN also gives 0.
  if (!(perc > 0.0f)) return 0.0f;
  if (perc >= 1.0f) return 1.0f;
  const float target = length * perc;
  // The lengths grow with the entries, so the first entry above the target is a binary search;
  // the entry before it (or the start) is the last one not above it.
  const auto above = std::upper_bound(lengthsTable.begin(), lengthsTable.end(), target);
  return FractionAt(target, static_cast<std::size_t>(above - lengthsTable.begin()));
}

float CatmullRomCurve::ConvertToConstantPathPercFrom(float perc, std::size_t& hint) const {
  if (!(perc > 0.0f)) return 0.0f;
  if (perc >= 1.0f) return 1.0f;
  const float target = length * perc;
  // The entry upper_bound finds, looked for from the hint: back by a search when the target lies
  // before it, forward a few steps, then by a search over the rest.
  const auto begin = lengthsTable.begin();
  const std::size_t n = lengthsTable.size();
  // A hint left from a longer table is cut to this one's size.
  std::size_t k = std::min(hint, n);
  if (k > 0 && target < lengthsTable[k - 1]) {
    k = static_cast<std::size_t>(std::upper_bound(begin, begin + static_cast<std::ptrdiff_t>(k), target) - begin);
  } else {
    // Steps over at most four entries, which suits a target that advances a little per call; a
    // larger jump goes to the binary search.
    for (int steps = 0; k < n && !(target < lengthsTable[k]); ++k) {
      if (++steps > 4) {
        k = static_cast<std::size_t>(
            std::upper_bound(begin + static_cast<std::ptrdiff_t>(k), lengthsTable.end(), target) - begin);
        break;
      }
    }
  }
  hint = k;
  return FractionAt(target, k);
}

float CatmullRomCurve::FractionAt(float target, std::size_t k) const {
  if (k >= lengthsTable.size()) return 1.0f;
  const float t0 = k == 0 ? 0.0f : timesTable[k - 1];
  const float l0 = k == 0 ? 0.0f : lengthsTable[k - 1];
  // Entry k is above the target and the one before is not, so the divisor is positive even where
  // lengths repeat. Lengths 4 and 6 at fractions 0.2 and 0.3 give 0.25 for target 5.
  const float result = t0 + (target - l0) / (lengthsTable[k] - l0) * (timesTable[k] - t0);
  return std::clamp(result, 0.0f, 1.0f);
}

}  // namespace ZvFramework
