/*
 * Turns a fish's run time into a point on its path and a flag telling whether its waypoint has
 * changed. Init must run first: it takes the curve from the PathData and stores the timing that
 * the later calls divide by. UpateRunTime is the combined per-frame call; it returns the position
 * and leaves the waypoint answer in isPointChange, so read the flag before the next call
 * overwrites it. Curves come from the PathData and may be shared, while search hints and the kept
 * cubic belong to one strategy object.
 */
#include "fish/path_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ZvFramework {

namespace {
constexpr float kInfinity = std::numeric_limits<float>::infinity();
}  // namespace

void PathCatmullRomCurve::Init(std::shared_ptr<PathData> data) {
  m_pathData = std::move(data);
  m_curve = m_pathData->GetCatmullRomCurve();
  m_allRunTime = m_pathData->pathTime;
  m_wpLengths = m_curve->wpLengths;
  m_tableHint = 0;
  m_sumHint = 0;
  m_sections = static_cast<float>(static_cast<int>(m_curve->wps->size()) - 1);
  // With the low bound above the high one no value fits, so the first PointAt after Init has to
  // fetch a section. Without this, a second Init could go on using the previous path's cubic.
  m_sectionLow = kInfinity;  // no section kept yet
  m_sectionHigh = -kInfinity;
  m_wpSums.resize(m_wpLengths.size());
  float sum = 0.0f;
  // Lengths 0, 3, 4 become sums 0, 3, 7, so each entry is the distance travelled on reaching that
  // waypoint.
  for (std::size_t i = 0; i < m_wpLengths.size(); ++i) m_wpSums[i] = sum += m_wpLengths[i];
}

float PathCatmullRomCurve::CalcPathPercent(float runTime) {
  return m_curve->ConvertToConstantPathPerc(runTime / m_allRunTime);
}

Vector3 PathCatmullRomCurve::GetPoint(float percent) { return m_curve->GetPoint(percent); }

bool PathCatmullRomCurve::CheckIfReachNextKeyPoint(int pointID, float percent, float runTime) {
  // Any difference counts, so a jump over several waypoints or back to an earlier one also reports
  // a change.
  return pointID != GetWaypointIndexFromPerc(runTime / m_allRunTime, true);
}

Vector3 PathCatmullRomCurve::UpateRunTime(float runTime, int pointID) {
  const float f = runTime / m_allRunTime;
  // The position needs the time fraction converted to a curve parameter, but the waypoint test
  // below takes f itself: at constant speed the time fraction is also the fraction of the length
  // covered.
  const Vector3 position = PointAt(m_curve->ConvertToConstantPathPercFrom(f, m_tableHint));
  isPointChange = pointID != WaypointIndexNear(f, true);
  return position;
}

Vector3 PathCatmullRomCurve::PointAt(float perc) {
  if (m_curve->controlPoints.empty()) return m_curve->GetPoint(perc);  // logs the unfinished path
  const float scaled = perc * m_sections;
  // Within the kept section's bounds the section, and so its local u, is the one GetPoint finds
  // through the whole part of `scaled`; not a number is never within them.
  if (!(scaled >= m_sectionLow && scaled < m_sectionHigh)) {
    // With 5 points there are 4 sections, so perc 0.3 gives scaled 1.2: section 1, kept for scaled
    // values from 1 up to 2, at local position 0.2.
    float u;
    const int section = m_curve->SectionAt(perc, u);
    const int last = static_cast<int>(m_sections) - 1;
    m_cubic = m_curve->SectionCubic(section);
    m_sectionStart = static_cast<float>(section);
    // The end sections are open outward, so perc 1 (scaled 4 of 4 sections) stays in section 3 at
    // local position 1 instead of asking for a section 4.
    m_sectionLow = section == 0 ? -kInfinity : m_sectionStart;
    m_sectionHigh = section == last ? kInfinity : m_sectionStart + 1.0f;
  }
  return m_cubic.At(scaled - m_sectionStart);
}

int PathCatmullRomCurve::GetWaypointIndexFromPerc(float perc, bool isMovingForward) const {
  if (perc >= 1.0f) return static_cast<int>(m_wpLengths.size()) - 1;
  if (perc <= 0.0f) return 0;
  const float target = m_curve->length * perc;
  // The first running sum that reaches the target (the sums never fall: lengths are not negative).
  const auto reached = std::lower_bound(m_wpSums.begin(), m_wpSums.end(), target);
  if (reached == m_wpSums.end()) return 0;
  const int i = static_cast<int>(reached - m_wpSums.begin());
  // With sums 0, 3, 7 and a target of 3.5, the search stops at index 2. Moving forward the fish
  // has last passed waypoint 1; moving backward it is 2. A target equal to a sum gives that
  // waypoint itself.
  return isMovingForward && *reached > target ? i - 1 : i;
}

// Must give the same answer as GetWaypointIndexFromPerc for the same input; the hint only shortens
// the search, so change both together.
int PathCatmullRomCurve::WaypointIndexNear(float perc, bool isMovingForward) {
  if (perc >= 1.0f) return static_cast<int>(m_wpLengths.size()) - 1;
  if (perc <= 0.0f) return 0;
  const float target = m_curve->length * perc;
  // The entry lower_bound finds: back by a search when the target lies at or before the one
  // ahead of the hint, else forward step by step (a path has few waypoints).
  std::size_t k = std::min(m_sumHint, m_wpSums.size());
  if (k > 0 && !(m_wpSums[k - 1] < target)) {
    k = static_cast<std::size_t>(
        std::lower_bound(m_wpSums.begin(), m_wpSums.begin() + static_cast<std::ptrdiff_t>(k), target) -
        m_wpSums.begin());
  } else {
    while (k < m_wpSums.size() && m_wpSums[k] < target) ++k;
  }
  m_sumHint = k;
  if (k == m_wpSums.size()) return 0;
  const int i = static_cast<int>(k);
  return isMovingForward && m_wpSums[k] > target ? i - 1 : i;
}

void PathSplineCurve::Init(std::shared_ptr<PathData> data) {
  m_pathData = std::move(data);
  m_curve = m_pathData->GetCurve();
  m_pointInCurve = m_curve->curveLength->nodePosInCurve;
  m_allRunTime = m_pathData->pathTime;
  // Every stretch gets an equal share: 5 nodes and a path time of 8 give 2 per stretch, however
  // long each one is.
  m_perSegTime = m_allRunTime / static_cast<float>(m_curve->nodeCount() - 1);
}

float PathSplineCurve::CalcPathPercent(float runTime) {
  const float segments = static_cast<float>(m_curve->nodeCount() - 1);
  const float whole = std::trunc(runTime / m_perSegTime);
  // The negated test also catches not-a-number, as from 0 / 0 when the path time is zero. Past
  // this line k + 1 is at most the last node's index.
  if (!(whole >= 0.0f) || whole >= segments) return 1.0f;
  const int k = static_cast<int>(whole);
  // With 2 per stretch, run time 5 gives k = 2 and a remainder of 1, so the result lies halfway
  // between nodes 2 and 3: positions 0.4 and 0.7 give 0.55.
  return m_pointInCurve[k] +
         (m_pointInCurve[k + 1] - m_pointInCurve[k]) * std::fmod(runTime, m_perSegTime) / m_perSegTime;
}

Vector3 PathSplineCurve::GetPoint(float percent) { return m_curve->GetPositionOnCurve(percent); }

bool PathSplineCurve::CheckIfReachNextKeyPoint(int pointID, float percent, float runTime) {
  // Only the next node is tested, so this strategy reports one waypoint at a time, and none once
  // pointID is the last node.
  return pointID < m_curve->nodeCount() - 1 && percent >= m_pointInCurve[pointID + 1];
}

Vector3 PathSplineCurve::UpateRunTime(float runTime, int pointID) {
  const float p = CalcPathPercent(runTime);
  const Vector3 position = m_curve->GetPositionOnCurve(p);
  isPointChange = CheckIfReachNextKeyPoint(pointID, p, runTime);
  return position;
}

}  // namespace ZvFramework
