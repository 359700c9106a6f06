// Curve values of the spline and the Catmull-Rom curve: the documented examples, an independent
// evaluation of the Catmull-Rom formula in Hermite form, and the constant-speed conversion
// measured against the curve's own arc length.

#include <cmath>

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "fish/catmull_rom_curve.h"
#include "fish/curve.h"
#include "fish/path_curve.h"
#include "fish/path_data.h"
#include "shell/shell_fixture.h"

using namespace ZvFramework;

namespace {

SharedPoints Points(std::initializer_list<Vector3> points) { return std::make_shared<PointArray>(points); }

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Catmull-Rom between b and c as a cubic Hermite segment with tangents (c - a) / 2 and (d - b) / 2.
Vector3 HermiteCatmullRom(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, float u) {
  const float h00 = 2 * u * u * u - 3 * u * u + 1, h10 = u * u * u - 2 * u * u + u;
  const float h01 = -2 * u * u * u + 3 * u * u, h11 = u * u * u - u * u;
  return h00 * b + h10 * (0.5f * (c - a)) + h01 * c + h11 * (0.5f * (d - b));
}

// Errors are logged outside the production environment only.
class CurveTest : public zvtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    AppConst::Environment = "DEV";
  }
};

TEST_F(CurveTest, HermiteCurveOverThreeNodesPassesThroughThemAtTheirLengthPositions) {
  Curve curve(false, InterpolationMode::Hermite, Points({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}), 5);
  ExpectNear(curve.GetPositionOnCurve(0), {0, 0, 0});
  ExpectNear(curve.GetPositionOnCurve(1), {20, 0, 0});
  const auto& nodes = curve.curveLength->nodePosInCurve;
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0], 0.0f);
  EXPECT_NEAR(nodes[1], 0.5f, 1e-5f);
  EXPECT_EQ(nodes[2], 1.0f);
  ExpectNear(curve.GetPositionOnCurve(nodes[1]), {10, 0, 0}, 1e-3f);
  // Lengths come from the B-spline speed, -5t^2 + 10t + 5 per segment here, which Simpson's rule
  // integrates exactly: 25/3 per segment.
  EXPECT_NEAR(curve.curveLength->lengthOfCurve, 50.0f / 3, 1e-3f);
  EXPECT_EQ(curve.curveLength->subSegPos.size(), 11u);
  EXPECT_NEAR(curve.curveLength->subSegPos.back(), 1.0f, 1e-5f);
}

TEST_F(CurveTest, BSplineUsesTheRoundedWeightsAndMissesItsNodes) {
  Curve curve(false, InterpolationMode::BSpline, Points({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}), 5);
  ExpectNear(curve.GetPositionOnCurve(0), {10 * 0.16667f, 0, 0});
  ExpectNear(curve.GetPositionOnCurve(1), {20 - 10 * 0.16667f, 0, 0}, 1e-3f);
  // Between the nodes the B-spline weights apply: segment 0 at t = 0.5 over 0, 0, 10, 20.
  const float t = 0.5f, h = 0.5f * t;
  const float x = (h + 0.5f * t * t - 0.5f * t * t * t + 0.16667f) * 10 + (0.33333f * 0.5f * t * t * t) * 20;
  ExpectNear(curve.getPositionIn(0, 0.5f), {x, 0, 0});
}

TEST_F(CurveTest, ModesWithoutAFormulaGiveZero) {
  for (InterpolationMode mode :
       {InterpolationMode::Bezier, InterpolationMode::Linear, InterpolationMode::CustomMatrix}) {
    Curve curve(false, mode, Points({{1, 1, 1}, {5, 5, 5}}), 5);
    ExpectNear(curve.GetPositionOnCurve(0.3f), {0, 0, 0});
  }
}

TEST_F(CurveTest, ClosedCurveWrapsItsNodesAndReturnsToTheStart) {
  Curve curve(true, InterpolationMode::Hermite, Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}), 5);
  EXPECT_EQ(curve.segmentCount(), 4);
  EXPECT_EQ(curve.controlNodeCount(), 5);
  ExpectNear(curve.GetPositionOnCurve(1), {0, 0, 0});
  const auto last = curve.RecalculateParam(1);
  EXPECT_EQ(last.segment, 3);
  EXPECT_EQ(last.t, 1.0f);
  // By symmetry the square's second node sits a quarter along.
  EXPECT_NEAR(curve.curveLength->nodePosInCurve[1], 0.25f, 1e-4f);
}

TEST_F(CurveTest, NodeIndexClampsOpenCurvesAndWrapsClosedOnes) {
  struct Case {
    int index, nodes;
    bool closed;
    int offset, expected;
  };
  for (const Case& c : {Case{-1, 4, true, 0, 3}, Case{5, 4, false, 0, 3}, Case{-1, 4, false, 0, 0},
                        Case{5, 4, true, 0, 1}, Case{2, 4, false, 2, 3}, Case{-3, 4, true, -2, 3}}) {
    EXPECT_EQ(Curve::GetNodeIndex(c.index, c.nodes, c.closed, c.offset), c.expected)
        << c.index << " of " << c.nodes << (c.closed ? " closed" : " open") << " offset " << c.offset;
  }
}

TEST_F(CurveTest, RecalculateParamFindsSegmentAndLocalParameter) {
  Curve curve(false, InterpolationMode::Hermite, Points({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}), 5);
  const auto start = curve.RecalculateParam(-0.5f);
  EXPECT_EQ(start.segment, 0);
  EXPECT_EQ(start.t, 0.0f);
  const auto end = curve.RecalculateParam(2);
  EXPECT_EQ(end.segment, 1);
  EXPECT_EQ(end.t, 1.0f);
  const auto& pos = curve.curveLength->subSegPos;
  // Half-way through sub-segment 7 (the third of segment 1).
  const auto mid = curve.RecalculateParam((pos[7] + pos[8]) / 2);
  EXPECT_EQ(mid.segment, 1);
  EXPECT_NEAR(mid.t, (2 + 0.5f) / 5, 1e-4f);
}

TEST_F(CurveTest, SetPointsRefusesASingleNodeAndKeepsThePreviousOnes) {
  zvtest::LogCapture log;
  Curve curve(false, InterpolationMode::Hermite, Points({{0, 0, 0}, {10, 0, 0}}), 5);
  curve.SetPoints(Points({{99, 99, 99}}));
  EXPECT_TRUE(log.Contains("Curves:SetPoints: points.Length < 2"));
  EXPECT_EQ(curve.nodeCount(), 2);
  ExpectNear(curve.GetPositionOnCurve(1), {10, 0, 0});
}

TEST_F(CurveTest, SetPointsSharesOrCopiesAndAdoptsAPreparedTable) {
  auto nodes = Points({{0, 0, 0}, {10, 0, 0}});
  Curve shared(5), copied(5);
  shared.SetInterpolationMode(InterpolationMode::Hermite);
  copied.SetInterpolationMode(InterpolationMode::Hermite);
  shared.SetPoints(nodes, false);
  copied.SetPoints(nodes, true);
  (*nodes)[1] = {20, 0, 0};
  ExpectNear(shared.getPositionIn(0, 1), {20, 0, 0});
  ExpectNear(copied.getPositionIn(0, 1), {10, 0, 0});

  auto prepared = std::make_shared<CurveLength>();
  prepared->lengthOfCurve = 123;
  Curve adopting(5);
  adopting.SetPoints(nodes, false, prepared);
  EXPECT_EQ(adopting.curveLength, prepared);
  EXPECT_EQ(adopting.curveLength->lengthOfCurve, 123);
}

TEST_F(CurveTest, CoincidentNodesStillGiveAFinitePosition) {
  Curve curve(false, InterpolationMode::Hermite, Points({{3, 3, 0}, {3, 3, 0}, {3, 3, 0}}), 5);
  const Vector3 p = curve.GetPositionOnCurve(0.4f);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  ExpectNear(p, {3, 3, 0});
}

TEST_F(CurveTest, CatmullRomMatchesTheHermiteFormOfTheSpline) {
  const auto w = Points({{0, 0, 0}, {4, 3, 0}, {8, -1, 2}, {12, 0, 0}});
  CatmullRomCurve curve(w, 10);
  curve.FinalizePath(false);
  const Vector3 c0 = (*w)[1];
  const Vector3 c1 = (*w)[3] + ((*w)[3] - (*w)[2]);
  ASSERT_EQ(curve.controlPoints.size(), 2u);
  ExpectNear(curve.controlPoints[0], c0);
  ExpectNear(curve.controlPoints[1], c1);
  const PointArray& p = *w;
  const PointArray extended{c0, p[0], p[1], p[2], p[3], c1};  // phantoms around the waypoints
  for (float f : {0.0f, 0.1f, 0.3333f, 0.5f, 0.77f, 0.95f, 1.0f}) {
    const float scaled = f * 3;
    const int i = std::min(static_cast<int>(std::floor(scaled)), 2);
    const Vector3 expected =
        HermiteCatmullRom(extended[i], extended[i + 1], extended[i + 2], extended[i + 3], scaled - i);
    ExpectNear(curve.GetPoint(f), expected);
  }
  ExpectNear(curve.GetPoint(0), p[0]);
  ExpectNear(curve.GetPoint(1.0f / 3), p[1]);
  ExpectNear(curve.GetPoint(1), p[3]);
}

TEST_F(CurveTest, CatmullRomTablesOfTwoWaypoints) {
  CatmullRomCurve curve(Points({{1, 2, 0}, {5, 5, 0}}), 10);
  curve.FinalizePath(false);
  ExpectNear(curve.GetPoint(0), {1, 2, 0});
  ExpectNear(curve.GetPoint(1), {5, 5, 0});
  ASSERT_EQ(curve.wpLengths.size(), 2u);
  EXPECT_EQ(curve.wpLengths[0], 0.0f);
  EXPECT_GT(curve.wpLengths[1], 5.0f - 1e-3f);  // at least the straight distance
  ASSERT_EQ(curve.timesTable.size(), 20u);
  EXPECT_EQ(curve.timesTable.back(), 1.0f);
  EXPECT_FLOAT_EQ(curve.lengthsTable.back(), curve.length);
}

TEST_F(CurveTest, ConstantPathPercentLandsAtThatFractionOfTheLength) {
  // Waypoints far from evenly spaced: the time fraction and the path fraction differ a lot.
  CatmullRomCurve curve(Points({{0, 0, 0}, {1, 0, 0}, {10, 0, 0}, {11, 4, 0}}), 10);
  curve.FinalizePath(false);
  // Arc length from the start to path fraction p, measured far finer than the curve's table.
  auto arcTo = [&](float p) {
    float sum = 0;
    Vector3 last = curve.GetPoint(0);
    for (int k = 1; k <= 4000; ++k) {
      const Vector3 next = curve.GetPoint(p * k / 4000);
      sum += Vector3::Distance(last, next);
      last = next;
    }
    return sum;
  };
  const float total = arcTo(1);
  for (float f : {0.1f, 0.25f, 0.5f, 0.8f, 0.97f}) {
    const float p = curve.ConvertToConstantPathPerc(f);
    EXPECT_NEAR(arcTo(p) / total, f, 0.01f) << "time fraction " << f;
  }
  EXPECT_GT(curve.ConvertToConstantPathPerc(0.5f), 0.45f);  // past waypoint 1 at 1/3, well past
  EXPECT_EQ(curve.ConvertToConstantPathPerc(1.5f), 1.0f);
}

// A traveller's searches start where its last one ended; wherever it goes next (on, back, far
// ahead, past either end), it gets exactly what a search from the start gives.
TEST_F(CurveTest, SearchesFromTheLastEntryMatchFullSearches) {
  auto data = std::make_shared<PathData>();
  data->pathTime = 8.0f;
  data->wayPoints = Points({{0, 0, 0}, {1, 0, 0}, {10, 0, 0}, {11, 4, 0}, {11, 4, 0}, {3, 9, 1}});
  data->animSpeeds.assign(data->wayPoints->size(), 1.0f);
  PathCatmullRomCurve strategy;
  strategy.Init(data);
  const CatmullRomCurve& curve = *strategy.m_curve;
  std::size_t hint = 0;
  const float fractions[] = {0.0f,  0.01f, 0.02f, 0.02f,  0.3f,   0.31f, 0.9f, 0.2f,  0.5f, 0.50001f, 0.75f,
                             0.76f, 0.99f, 1.0f,  0.999f, -0.25f, 0.05f, 1.5f, 0.61f, 0.6f, 0.4f,     0.41f};
  for (float f : fractions) {
    SCOPED_TRACE(f);
    EXPECT_EQ(curve.ConvertToConstantPathPercFrom(f, hint), curve.ConvertToConstantPathPerc(f));
    EXPECT_LE(hint, curve.lengthsTable.size());
    const float runTime = f * data->pathTime;
    const float fraction = runTime / data->pathTime;
    const Vector3 expected = curve.GetPoint(curve.ConvertToConstantPathPerc(fraction));
    for (int id = 0; id < 6; ++id) {
      const Vector3 at = strategy.UpateRunTime(runTime, id);
      EXPECT_EQ(at.x, expected.x);
      EXPECT_EQ(at.y, expected.y);
      EXPECT_EQ(at.z, expected.z);
      EXPECT_EQ(strategy.isPointChange, id != strategy.GetWaypointIndexFromPerc(fraction, true)) << "id " << id;
    }
  }
  // Started again on another path, it forgets what it kept of the first one.
  auto other = std::make_shared<PathData>();
  other->pathTime = data->pathTime;
  other->animSpeeds = data->animSpeeds;
  other->wayPoints = std::make_shared<PointArray>(*data->wayPoints);
  for (Vector3& p : *other->wayPoints) p.x = -p.x;  // the same lengths: the same sections are reached
  strategy.Init(other);
  ASSERT_NE(strategy.m_curve.get(), &curve);
  for (float f : {0.4f, 0.41f}) {
    const Vector3 expected = strategy.m_curve->GetPoint(strategy.m_curve->ConvertToConstantPathPerc(f));
    const Vector3 at = strategy.UpateRunTime(f * other->pathTime, 0);
    EXPECT_EQ(at.x, expected.x);
    EXPECT_EQ(at.y, expected.y);
    EXPECT_EQ(at.z, expected.z);
  }
}

TEST_F(CurveTest, ConstantPathPercentEndsNeedNoTables) {
  CatmullRomCurve unfinished(Points({{0, 0, 0}, {1, 0, 0}}), 10);  // never finalised: no tables
  EXPECT_EQ(unfinished.ConvertToConstantPathPerc(0), 0.0f);
  EXPECT_EQ(unfinished.ConvertToConstantPathPerc(1), 1.0f);
  EXPECT_EQ(unfinished.ConvertToConstantPathPerc(-0.3f), 0.0f);
}

TEST_F(CurveTest, CatmullRomWithoutPhantomsLogsAndGivesZero) {
  zvtest::LogCapture log;
  CatmullRomCurve curve(Points({{1, 1, 0}, {2, 2, 0}}), 10);
  ExpectNear(curve.GetPoint(0.5f), {0, 0, 0});
  EXPECT_TRUE(log.Contains("controlPoints LEN <= 0"));
  CatmullRomCurve single(Points({{1, 1, 0}}), 10);
  single.FinalizePath(false);  // refused, logged, no read past the one waypoint
  EXPECT_TRUE(single.controlPoints.empty());
}

TEST_F(CurveTest, CatmullRomBeforeTheStartStaysInTheFirstSection) {
  CatmullRomCurve curve(Points({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}), 10);
  curve.FinalizePath(false);
  const Vector3 p = curve.GetPoint(-0.1f);
  EXPECT_TRUE(std::isfinite(p.x));
  EXPECT_LT(p.x, 1.0f);  // near the first waypoint, not read from outside the array
}

}  // namespace
