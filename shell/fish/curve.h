#pragma once
// A spline over control nodes, sampled by a normalised length parameter. Positions use the
// interpolation mode (Hermite form of Catmull-Rom, or a uniform cubic B-spline); lengths always
// use the B-spline speed, integrated per sub-segment with Simpson's rule, so the parameter maps to
// arc length through CurveLength's tables.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/scene/math.h"

namespace ZvFramework {

using engine::Vector3;
// Waypoint and node arrays are shared, not copied, between a path and the curves built on it.
using PointArray = std::vector<Vector3>;
using SharedPoints = std::shared_ptr<PointArray>;

enum class InterpolationMode : int32_t { Hermite = 0, Bezier = 1, BSpline = 2, Linear = 3, CustomMatrix = 4 };

class Curve;

// Arc-length tables of a Curve: segments x accuracy sub-segments.
class CurveLength {
 public:
  std::vector<float> subSegLength;    // sub-segment length / total length (sums to 1)
  std::vector<float> subSegPos;       // running sums, one more entry than subSegLength
  std::vector<float> nodePosInCurve;  // normalised length position of each control node
  float lengthOfCurve = 0.0f;         // estimated total length in world units

  void CalculateLength(Curve& curve);
  void buildNodePosInCurve(Curve& curve);
};

class Curve {
 public:
  explicit Curve(int accuracy);
  // Calls SetPoints(nodes, false).
  Curve(bool autoClose, InterpolationMode mode, SharedPoints nodes, int accuracy);

  // Fewer than 2 nodes: an error, and the curve keeps what it had. Otherwise the nodes are kept
  // (a copy with `copy`), and `prepared` is adopted as the length table when given, else the
  // table is computed.
  void SetPoints(SharedPoints nodes, bool copy = false, std::shared_ptr<CurveLength> prepared = nullptr);

  InterpolationMode interpolationMode() const { return m_interpolationMode; }
  void SetInterpolationMode(InterpolationMode mode) { m_interpolationMode = mode; }
  bool autoClose() const { return m_autoClose; }
  void SetAutoClose(bool close) { m_autoClose = close; }
  int controlNodeCount() const;
  int segmentCount() const;
  int nodeCount() const { return m_controlNodesPosition ? static_cast<int>(m_controlNodesPosition->size()) : 0; }
  const SharedPoints& controlNodes() const { return m_controlNodesPosition; }

  // Position at a normalised length position p in [0, 1]; the zero vector without nodes.
  Vector3 GetPositionOnCurve(float p);
  struct SegmentParam {
    int segment = 0;
    float t = 0.0f;
  };
  SegmentParam RecalculateParam(float p);
  static int GetNodeIndex(int index, int nodeCount, bool autoClose, int offset);

  // Position in segment i at local t by the current mode (zero for the modes without a formula).
  Vector3 getPositionIn(int segment, float t);
  // Magnitude of the B-spline derivative in segment i at local t.
  float GetSplineSpeed(int segment, float t);
  // Simpson's rule over the spline speed of segment i from b to e.
  float getSegmentLengthIn(int segment, float b, float e);

  int interpolateAccracy;
  std::shared_ptr<CurveLength> curveLength;

 private:
  // Which four vectors p0..p3 hold: they are reused while the segment and the formula stay.
  enum class Cached { Hermite, BSpline };
  void LoadSegment(int segment, Cached formula);
  Vector3 Node(int segment, int offset) const;

  SharedPoints m_controlNodesPosition;
  bool m_autoClose = false;
  InterpolationMode m_interpolationMode = InterpolationMode::BSpline;
  int m_last_index = std::numeric_limits<int32_t>::min();
  Cached m_lastFormula = Cached::BSpline;
  Vector3 p0, p1, p2, p3;
};

}  // namespace ZvFramework
