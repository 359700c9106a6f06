/*
 * Evaluates a spline through or near its nodes and finds the point at a given share of its length.
 * SetPoints stores the nodes and, unless it is handed a prepared table, has CurveLength integrate
 * the B-spline speed into one; GetPositionOnCurve searches that table for a segment and local t,
 * then evaluates the position there. Speed and position share the cached vectors p0..p3. A table
 * fits only the nodes, closing flag and interpolateAccracy it was built with.
 */
#include "fish/curve.h"

#include <algorithm>

#include "diag/log.h"

namespace ZvFramework {

void CurveLength::CalculateLength(Curve& curve) {
  const int accuracy = curve.interpolateAccracy;
  const int n = curve.segmentCount() * accuracy;
  subSegLength.assign(n, 0.0f);
  subSegPos.assign(n + 1, 0.0f);
  float total = 0.0f;
  for (int s = 0; s < curve.segmentCount(); ++s) {
    for (int k = 0; k < accuracy; ++k) {
      const float b = static_cast<float>(k) / accuracy;
      const float e = static_cast<float>(k + 1) / accuracy;
      const float length = curve.getSegmentLengthIn(s, b, e);
      subSegLength[s * accuracy + k] = length;
      total += length;
    }
  }
  // Turns lengths into shares and running sums: lengths 1 and 3 give shares 0.25 and 0.75 and
  // positions 0, 0.25 and 1.
  for (int k = 0; k < n; ++k) {
    // Nodes that all coincide have no length to share out; equal shares keep the parameter
    // usable instead of dividing by zero.
    subSegLength[k] = total > 0.0f ? subSegLength[k] / total : 1.0f / n;
    subSegPos[k + 1] = subSegPos[k] + subSegLength[k];
  }
  lengthOfCurve = total;
  buildNodePosInCurve(curve);
}

void CurveLength::buildNodePosInCurve(Curve& curve) {
  const int nodes = curve.nodeCount();
  const int accuracy = curve.interpolateAccracy;
  nodePosInCurve.assign(std::max(nodes, 0), 0.0f);
  if (nodes == 0) return;
  for (int s = 0; s <= nodes - 2 && s < curve.segmentCount(); ++s) {
    float sum = 0.0f;
    for (int k = 0; k < accuracy; ++k) sum += subSegLength[s * accuracy + k];
    nodePosInCurve[s + 1] = nodePosInCurve[s] + sum;
  }
  // An open curve ends at its last node, so exactly 1 replaces the rounded sum. On a closed curve
  // 1 is back at the first node, and the last node keeps its smaller sum.
  if (!curve.autoClose()) nodePosInCurve[nodes - 1] = 1.0f;
}

Curve::Curve(int accuracy) : interpolateAccracy(accuracy), curveLength(std::make_shared<CurveLength>()) {}

Curve::Curve(bool autoClose, InterpolationMode mode, SharedPoints nodes, int accuracy) : Curve(accuracy) {
  // Closing must be set before SetPoints, because it decides how many segments the length table
  // covers.
  m_autoClose = autoClose;
  m_interpolationMode = mode;
  SetPoints(std::move(nodes), false);
}

void Curve::SetPoints(SharedPoints nodes, bool copy, std::shared_ptr<CurveLength> prepared) {
  if (!nodes || nodes->size() < 2) {
    LOG::Error("Curves:SetPoints: points.Length < 2");
    return;
  }
  m_controlNodesPosition = copy ? std::make_shared<PointArray>(*nodes) : std::move(nodes);
  // p0..p3 may still belong to the old nodes; an impossible segment number forces the next
  // LoadSegment to reload them.
  m_last_index = std::numeric_limits<int32_t>::min();
  if (prepared) {
    curveLength = std::move(prepared);
  } else {
    curveLength->CalculateLength(*this);
  }
}

int Curve::controlNodeCount() const { return nodeCount() + (m_autoClose ? 1 : 0); }

int Curve::segmentCount() const { return std::max(nodeCount() + (m_autoClose ? 1 : 0) - 1, 0); }

int Curve::GetNodeIndex(int index, int nodeCount, bool autoClose, int offset) {
  const int j = index + offset;
  // The remainder of a negative number is negative in C++, hence the second addition: index -1 of
  // 5 nodes gives 4.
  if (autoClose) return ((j % nodeCount) + nodeCount) % nodeCount;
  return std::clamp(j, 0, nodeCount - 1);
}

Vector3 Curve::Node(int segment, int offset) const {
  return (*m_controlNodesPosition)[GetNodeIndex(segment, nodeCount(), m_autoClose, offset)];
}

void Curve::LoadSegment(int segment, Cached formula) {
  // The formula is part of the key because the same segment stores different vectors for each: end
  // points and tangents for Hermite, four neighbouring nodes for the B-spline.
  if (segment == m_last_index && formula == m_lastFormula) return;
  m_last_index = segment;
  m_lastFormula = formula;
  if (formula == Cached::Hermite) {
    p0 = Node(segment, 0);
    p1 = Node(segment, 1);
    p2 = 0.5f * (Node(segment, 1) - Node(segment, -1));
    p3 = 0.5f * (Node(segment, 2) - Node(segment, 0));
  } else {
    p0 = Node(segment, -1);
    p1 = Node(segment, 0);
    p2 = Node(segment, 1);
    p3 = Node(segment, 2);
  }
}

Vector3 Curve::getPositionIn(int segment, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  switch (m_interpolationMode) {
    case InterpolationMode::Hermite:
      LoadSegment(segment, Cached::Hermite);
      return (2 * t3 - 3 * t2 + 1) * p0 + (3 * t2 - 2 * t3) * p1 + (t3 - 2 * t2 + t) * p2 + (t3 - t2) * p3;
    case InterpolationMode::BSpline: {
      LoadSegment(segment, Cached::BSpline);
      // The authored paths were tuned with these rounded weights, not exact sixths.
      const float h = 0.5f * t;
      return (0.5f * t2 - 0.33333f * 0.5f * t3 - h + 0.16667f) * p0 + (0.5f * t3 - t2 + 0.66667f) * p1 +
             (h + 0.5f * t2 - 0.5f * t3 + 0.16667f) * p2 + (0.33333f * 0.5f * t3) * p3;
    }
    default:
      return Vector3::zero;
  }
}

float Curve::GetSplineSpeed(int segment, float t) {
  LoadSegment(segment, Cached::BSpline);
  const float t2 = t * t;
  const Vector3 d =
      (-0.5f + t - 0.5f * t2) * p0 + (1.5f * t2 - 2 * t) * p1 + (-1.5f * t2 + t + 0.5f) * p2 + 0.5f * t2 * p3;
  return d.magnitude();
}

float Curve::getSegmentLengthIn(int segment, float b, float e) {
  // Speed is per unit of local t, so a constant speed of 6 from 0.2 to 0.7 gives 0.5 / 6 * 36 = 3
  // world units.
  return (e - b) / 6.0f *
         (GetSplineSpeed(segment, b) + 4 * GetSplineSpeed(segment, (b + e) / 2) + GetSplineSpeed(segment, e));
}

Curve::SegmentParam Curve::RecalculateParam(float p) {
  const SegmentParam last{nodeCount() + (m_autoClose ? 1 : 0) - 2, 1.0f};
  if (p <= 0) return {0, 0.0f};
  if (p >= 1) return last;
  if (curveLength->subSegPos.empty()) {
    LOG::Error("Curve.RecalculateParam  Should not call curveLength.CalculateLength(this)!");
    curveLength->CalculateLength(*this);
  }
  const auto& pos = curveLength->subSegPos;
  const int accuracy = interpolateAccracy;
  int lo = 0;
  int hi = static_cast<int>(curveLength->subSegLength.size()) - 1;
  while (hi >= lo) {
    const int mid = lo + (hi - lo) / 2;
    if (p >= pos[mid + 1]) {
      lo = mid + 1;
    } else if (p < pos[mid]) {
      hi = mid - 1;
    } else {
      // Sub-segments are half-open, so one of zero length never gets here and the divisor below is
      // positive.
      const int segment = mid / accuracy;
      if (segment >= segmentCount()) return last;
      // With accuracy 10, halfway through sub-segment 23 is segment 2 at t = (0.5 + 3) / 10 =
      // 0.35.
      return {segment, ((p - pos[mid]) / curveLength->subSegLength[mid] + mid % accuracy) / accuracy};
    }
  }
  // Rounding can leave the last sum just under 1; a p above it runs off the search and gets the
  // end.
  return last;
}

Vector3 Curve::GetPositionOnCurve(float p) {
  if (nodeCount() == 0) return Vector3::zero;
  const SegmentParam at = RecalculateParam(p);
  return getPositionIn(at.segment, at.t);
}

}  // namespace ZvFramework
