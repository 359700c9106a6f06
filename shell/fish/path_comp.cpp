#include "fish/path_comp.h"

#include <algorithm>
#include <cmath>

#include "diag/log.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "fish/path_mgr.h"

namespace ZvFramework {

float PathComp::s_RotSpeed = 250.0f;
Quaternion PathComp::extraRot = Quaternion::Euler(0.0f, -90.0f, 0.0f);
int32_t PathComp::curveType = static_cast<int32_t>(CurveType::CatmullRom);
Vector3 PathComp::s_DirUpZ{0.0f, 1.0f, -10.0f};
Vector3 PathComp::s_DirUpZOf2D{1.0f, 1.0f, 0.0f};

namespace {

constexpr float kDegrees = 57.29577951308232f;

// Spherical interpolation clamps its factor: from 1 on it is the target itself.
Quaternion Turn(const Quaternion& from, const Quaternion& to, float k) {
  return k >= 1.0f ? to : Quaternion::Slerp(from, to, k);
}

// Euler (0, 0, heading) for the step from `from` to `to` in the screen plane, the heading being
// the counter-clockwise turn about z from +x onto the step's direction (dx, dy): the half-angle
// quaternion (0, 0, dy, length + dx) normalised, with no angle computed on the way. No step keeps
// the identity, a step straight back is half a turn. Chosen without branches: whether a fish
// moved at all in a frame is no pattern a branch predictor can learn.
inline Quaternion Heading2D(const Vector3& from, const Vector3& to) {
  const float dx = to.x - from.x;
  const float dy = to.y - from.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  const float h = length + dx;
  const float norm = std::sqrt(dy * dy + h * h);
  const bool still = length == 0.0f;
  const bool back = dx < -0.999999f * length;
  const float z = dy / norm;
  const float w = h / norm;
  return {0.0f, 0.0f, still ? 0.0f : back ? 1.0f : z, still ? 1.0f : back ? 0.0f : w};
}

// The follower's clock: real seconds of the frames played, untouched by the engine's time scale.
double RealClock() { return engine::Time::unscaledTime(); }

// Directions along the great arc from a to b, lengths linearly.
Vector3 SlerpPositions(const Vector3& a, const Vector3& b, float t) {
  const float la = a.magnitude();
  const float lb = b.magnitude();
  if (la < 1e-6f || lb < 1e-6f) return Vector3::LerpUnclamped(a, b, t);
  const Vector3 da = a / la;
  const Vector3 db = b / lb;
  const float dot = std::clamp(Vector3::Dot(da, db), -1.0f, 1.0f);
  const float angle = std::acos(dot);
  Vector3 direction;
  if (angle < 1e-5f) {
    direction = Vector3::LerpUnclamped(da, db, t).normalized();
  } else {
    Vector3 axis = Vector3::Cross(da, db);
    if (axis.sqrMagnitude() < 1e-12f) {
      // Opposite directions: any axis across them makes a great arc.
      axis = Vector3::Cross(da, std::fabs(da.x) < 0.9f ? Vector3::right : Vector3::up);
    }
    direction = Quaternion::AngleAxis(angle * t * kDegrees, axis.normalized()) * da;
  }
  return direction * (la + (lb - la) * t);
}

}  // namespace

void PathComp::ResetStaticsForTests() {
  s_RotSpeed = 250.0f;
  extraRot = Quaternion::Euler(0.0f, -90.0f, 0.0f);
  curveType = static_cast<int32_t>(CurveType::CatmullRom);
  s_DirUpZ = {0.0f, 1.0f, -10.0f};
  s_DirUpZOf2D = {1.0f, 1.0f, 0.0f};
}

void PathComp::OnCreate() {
  m_trans = &transform();
  m_unscaledDeltaTime = RealClock();
}

bool PathComp::InitPathData(int32_t id, int32_t pathMode) {
  if (m_trans == nullptr && sceneObject() != nullptr) m_trans = &transform();
  m_pathMode = pathMode;
  std::shared_ptr<PathData> data = PathMgr::Instance().GetPathData(id);
  if (!data) {
    LOG::Error("InitPathData data is null id = " + std::to_string(id));
    return false;
  }
  if (const std::string problem = data->Problem(); !problem.empty()) {
    LOG::Error("InitPathData path id = " + std::to_string(id) + " cannot be followed: it " + problem);
    return false;
  }
  m_allRunTime = data->pathTime;
  if (!m_pathCurve) {
    if (curveType == static_cast<int32_t>(CurveType::CatmullRom)) {
      m_pathCurve = std::make_unique<PathCatmullRomCurve>();
    } else if (curveType == static_cast<int32_t>(CurveType::BSpine)) {
      m_pathCurve = std::make_unique<PathSplineCurve>();
    } else {
      LOG::Error("NOT SUPPORT CURVETYPE " + std::to_string(curveType));
      return false;
    }
  }
  m_pathData = data;
  m_pathCurve->Init(data);
  m_prepared.valid = false;

  m_runTime = 0.0f;
  m_pointID = 0;
  m_isPause = false;
  m_timeScale = 1.0f;
  m_Delay = 0.0f;

  const SharedPoints w = data->GetCurWayPoints();
  float angle = Vector3::Angle((*w)[1] - (*w)[0], Vector3::right);
  if (m_pathMode == PATH_MODE_SIDESCROLLER_2D && angle > 90.0f && angle < 270.0f) angle = 180.0f - angle;

  if (m_trans != nullptr) {
    m_trans->SetLocalEulerAngles({0.0f, 0.0f, angle});
    m_trans->SetPosition((*w)[0]);
    m_lastPosOnCurve = m_trans->GetPosition();
    m_preLocRot = m_trans->GetLocalRotation();
  } else {
    m_lastPosOnCurve = (*w)[0];
  }

  m_unscaledDeltaTime = RealClock();
  m_isReachFirstPoint = false;
  is2DPath = !data->is3D;
  m_isMoveOut = false;
  m_pathLen = static_cast<int32_t>(w->size());
  if (onInitDirection) onInitDirection.Call(angle);
  return true;
}

void PathComp::UpdateRunTime(float t) {
  m_runTime = t;
  if (t > 0) Step();
}

void PathComp::PrepareFrames(engine::Component* const* group, int count) {
  // Stage by stage over the group: what each follower's step will be, then the curve points,
  // then the headings.
  PathComp* followers[engine::kFramePrepareGroup];
  float runTimes[engine::kFramePrepareGroup];
  int n = 0;
  const double now = RealClock();
  for (int j = 0; j < count && n < engine::kFramePrepareGroup; ++j) {
    auto* c = static_cast<PathComp*>(group[j]);
    c->m_prepared.valid = false;
    if (!c->m_pathData || c->m_isPause || c->m_Delay > 0 || c->m_isMoveOut || c->m_trans == nullptr) continue;
    const float dt = c->FrameDelta(now);
    if (!c->TurnsInOneFrame(c->TurnFactor(dt))) continue;
    followers[n] = c;
    runTimes[n++] = c->m_runTime + dt;
  }
  for (int j = 0; j < n; ++j) {
    PathComp& c = *followers[j];
    c.m_prepared.position = c.m_pathCurve->UpateRunTime(runTimes[j], c.m_pointID);
    c.m_prepared.pointChange = c.m_pathCurve->isPointChange;
  }
  for (int j = 0; j < n; ++j) {
    PathComp& c = *followers[j];
    Prepared& p = c.m_prepared;
    p.heading = Heading2D(c.m_lastPosOnCurve, p.position);
    p.runTime = runTimes[j];
    p.pointID = c.m_pointID;
    p.from = c.m_lastPosOnCurve;
    p.valid = true;
  }
}

void PathComp::Step() {
  const double now = RealClock();
  const float dt = FrameDelta(now);
  m_unscaledDeltaTime = now;
  const bool prepared = m_prepared.valid;
  m_prepared.valid = false;
  if (!m_pathData || m_isPause) return;

  if (m_Delay > 0) {
    m_Delay -= dt;
    if (m_Delay < 0) {
      m_runTime += -m_Delay;
      m_Delay = 0;
    }
    return;
  }
  if (m_isMoveOut) {
    MoveOutStep(dt);
    return;
  }

  m_runTime += dt;
  const Prepared& p = m_prepared;
  bool changed;
  if (prepared && p.runTime == m_runTime && p.pointID == m_pointID && p.from.x == m_lastPosOnCurve.x &&
      p.from.y == m_lastPosOnCurve.y && p.from.z == m_lastPosOnCurve.z && TurnsInOneFrame(TurnFactor(dt))) {
    PlaceOnCurve(p.position, p.heading);
    changed = p.pointChange;
  } else {
    MoveTrans(m_pathCurve->UpateRunTime(m_runTime, m_pointID), dt);
    changed = m_pathCurve->isPointChange;
  }
  if (changed) m_pointID += 1;

  // Callbacks may restart or pause this follower; what they leave is what the end test sees.
  if (changed || !m_isReachFirstPoint) {
    m_isReachFirstPoint = true;
    if (onWaypointChange) {
      const std::shared_ptr<PathData> data = m_pathData;  // held while the callback runs
      const int32_t id = std::clamp(m_pointID, 0, static_cast<int32_t>(data->animSpeeds.size()) - 1);
      const std::optional<std::string> event = data->pathEvents.empty() ? std::nullopt : data->pathEvents[id];
      onWaypointChange.Call(m_pointID, data->animSpeeds[id], event, *data->GetCurWayPoints());
    }
  }
  if (m_pointID >= m_pathLen - 1) {
    m_isPause = true;
    if (onFinished) onFinished.Call();
  }
}

Quaternion PathComp::Rotation2D(const Vector3& target) const {
  if (m_pathMode == PATH_MODE_SIDESCROLLER_2D) {
    // The counter-clockwise heading in [0, 360) of the step in the screen plane; 0 for no step.
    const float dx = target.x - m_lastPosOnCurve.x;
    const float dy = target.y - m_lastPosOnCurve.y;
    float a = std::atan2(dy, dx) * kDegrees;
    if (a < 0) a += 360.0f;
    const float y = target.x < m_lastPosOnCurve.x ? 180.0f : 0.0f;
    const float z = a > 90.0f && a < 270.0f ? 180.0f - a : a;
    return Quaternion::Euler(0.0f, y, z);
  }
  return Heading2D(m_lastPosOnCurve, target);
}

Quaternion PathComp::LookRotation3D(const Vector3& target, const Vector3& up) const {
  Vector3 direction = target - m_lastPosOnCurve;
  if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) direction = m_trans->forward();
  return Quaternion::LookRotation(direction, up);
}

void PathComp::MoveTrans(Vector3 target, float dt) {
  if (m_trans == nullptr) {
    LOG::Error("PathComp MoveTrans m_trans is null");
    return;
  }
  const float k = TurnFactor(dt);
  if (TurnsInOneFrame(k)) {
    PlaceOnCurve(target, Heading2D(m_lastPosOnCurve, target));
    return;
  }
  // The up direction matters only to the 3D turn and the axis locks; the 2D turn goes without.
  const bool needsUp = !is2DPath || (m_lockRotationAxis & (LOCK_X | LOCK_Z)) != 0;
  Vector3 up = needsUp ? m_trans->up() : Vector3::up;
  if (m_lockRotationAxis & LOCK_X) {
    Vector3 local = m_trans->InverseTransformPoint(target);
    local.y = 0;
    target = m_trans->TransformPoint(local);
    up = Vector3::up;
  }
  if (m_lockRotationAxis & LOCK_Y) {
    Vector3 local = m_trans->InverseTransformPoint(target);
    local.x = 0;
    local.z = std::fabs(local.z);
    target = m_trans->TransformPoint(local);
  }
  if (m_lockRotationAxis & LOCK_Z) {
    up = m_trans->TransformDirection(Vector3::up);
    up.z = 0;
  }
  if (is2DPath) {
    const Quaternion turned = Rotation2D(target);
    // A full turn lands on the heading, which Rotation2D has normalised already (outside mode 3).
    if (k >= 1.0f && m_pathMode != PATH_MODE_SIDESCROLLER_2D) {
      m_trans->SetLocalRotationNormalized(turned);
    } else {
      m_trans->SetLocalRotation(Turn(m_trans->GetLocalRotation(), turned, k));
    }
  } else {
    m_preLocRot = Turn(m_preLocRot, LookRotation3D(target, up), k);
    m_trans->SetLocalRotation(m_preLocRot * extraRot);
  }
  m_lastPosOnCurve = target;
  m_trans->SetPosition(target);
}

void PathComp::PlaceOnCurve(const Vector3& target, const Quaternion& heading) {
  m_trans->SetLocalRotationNormalized(heading);
  m_lastPosOnCurve = target;
  m_trans->SetPosition(target);
}

void PathComp::StartMoveOut(const Vector3& point, float speed) {
  m_isMoveOut = true;
  m_Delay = 0;
  m_isPause = false;
  m_moveOutStartPos = m_trans != nullptr ? m_trans->GetPosition() : m_lastPosOnCurve;
  m_moveOutPoint = point;
  m_moveOutSpeed = speed;
  m_runTime = 0;
  m_allRunTime = Vector3::Distance(m_moveOutStartPos, m_moveOutPoint);
}

void PathComp::MoveOutStep(float dt) {
  m_runTime += m_moveOutSpeed * dt;
  // A move to where the fish already is has no distance to cover: it is done at once.
  const float f = m_allRunTime > 0 ? m_runTime / m_allRunTime : 1.0f;
  const Vector3 target = SlerpPositions(m_moveOutStartPos, m_moveOutPoint, std::clamp(f, 0.0f, 1.0f));
  if (m_trans != nullptr) {
    const float k = s_RotSpeed * dt;
    if (is2DPath) {
      m_trans->SetLocalRotation(Turn(m_trans->GetLocalRotation(), Rotation2D(target), k));
    } else {
      m_preLocRot = Turn(m_preLocRot, LookRotation3D(target, m_trans->up()), k);
      m_trans->SetLocalRotation(m_preLocRot * extraRot);
    }
    m_trans->SetPosition(target);
  } else {
    LOG::Error("PathComp MoveTrans m_trans is null");
  }
  m_lastPosOnCurve = target;
  if (f >= 1) {
    m_isPause = true;
    if (onFinished) onFinished.Call();
  }
}

}  // namespace ZvFramework
