#pragma once
// The path follower on a fish's scene object. Each frame it advances the run time by the real
// elapsed time times its own time scale (the engine's time scale has no effect), asks its timing
// strategy where the fish is, moves and turns it there, and reports waypoints and the end of the
// path to Lua. It also runs the off-screen move of a fish that leaves early.

#include <cstdint>
#include <memory>

#include "engine/scene/component.h"
#include "engine/scene/math.h"
#include "fish/path_curve.h"
#include "fish/path_data.h"
#include "lua/function.h"

namespace engine {
class Transform;
}

namespace ZvFramework {

using engine::Quaternion;

class PathComp : public engine::Component {
 public:
  // Path modes of the tween library: only the side-scroller mode changes behaviour here.
  static constexpr int32_t PATH_MODE_IGNORE = 0;
  static constexpr int32_t PATH_MODE_FULL_3D = 1;
  static constexpr int32_t PATH_MODE_TOP_DOWN_2D = 2;
  static constexpr int32_t PATH_MODE_SIDESCROLLER_2D = 3;
  // Axis-lock bits of the tween library.
  static constexpr int32_t LOCK_X = 2;
  static constexpr int32_t LOCK_Y = 4;
  static constexpr int32_t LOCK_Z = 8;

  engine::FrameHooks hooks() const override { return engine::FrameHooks::Frame; }
  engine::FramePreparer framePreparer() const override { return &PathComp::PrepareFrames; }
  void OnCreate() override;
  void OnFrame() override { Step(); }

  // Starts the fish on path `id` at its first waypoint. False (logged) for an unknown path, an
  // unusable one, or an unsupported curveType; the follower then stays as it was.
  bool InitPathData(int32_t id, int32_t pathMode);
  // Sets the run time; a positive one is applied at once.
  void UpdateRunTime(float t);
  void Pause() { m_isPause = true; }
  void Play() { m_isPause = false; }
  void Kill(bool complete = false) { m_isPause = true; }
  void SetTimeScale(float scale) { m_timeScale = scale; }
  float GetTimeScale() const { return m_timeScale; }
  void SetDelay(float seconds) { m_Delay = seconds; }
  void SetPathMode(int32_t mode) { m_pathMode = mode; }
  void SetLockRotationAxis(int32_t bits) { m_lockRotationAxis = bits; }
  // Leaves the path: moves toward `point` at `speed` world units per second, then finishes.
  void StartMoveOut(const Vector3& point, float speed);

  bool isPause() const { return m_isPause; }
  bool isMoveOut() const { return m_isMoveOut; }
  int32_t pointID() const { return m_pointID; }
  float runTime() const { return m_runTime; }
  float delay() const { return m_Delay; }
  const std::shared_ptr<PathData>& pathData() const { return m_pathData; }
  Vector3 lastPosOnCurve() const { return m_lastPosOnCurve; }

  bool is2DPath = true;
  lua::Function onWaypointChange;
  lua::Function onFinished;
  lua::Function onInitDirection;

  static float s_RotSpeed;
  static Quaternion extraRot;
  static int32_t curveType;
  static Vector3 s_DirUpZ;
  static Vector3 s_DirUpZOf2D;
  static void ResetStaticsForTests();

 private:
  // The usual fish's step, worked out for a group of followers at once: their curve points and
  // headings are independent chains of arithmetic that overlap when done side by side.
  static void PrepareFrames(engine::Component* const* group, int count);
  void Step();
  float FrameDelta(double now) const { return static_cast<float>(now - m_unscaledDeltaTime) * m_timeScale; }
  // The turn rate's share of the way to the heading in a frame of `dt` (dt carries the time
  // scale already; the turn rate takes it once more).
  float TurnFactor(float dt) const { return s_RotSpeed * dt * m_timeScale; }
  // The usual fish: a flat path without axis locks, outside the side-scroller mode, turned onto
  // its heading in one frame.
  bool TurnsInOneFrame(float k) const {
    return is2DPath && m_lockRotationAxis == 0 && m_pathMode != PATH_MODE_SIDESCROLLER_2D && k >= 1.0f;
  }
  void PlaceOnCurve(const Vector3& target, const Quaternion& heading);
  void MoveTrans(Vector3 target, float dt);
  void MoveOutStep(float dt);
  // The rotation that heads the fish from m_lastPosOnCurve toward `target` in the screen plane.
  Quaternion Rotation2D(const Vector3& target) const;
  Quaternion LookRotation3D(const Vector3& target, const Vector3& up) const;

  engine::Transform* m_trans = nullptr;
  Vector3 m_lastPosOnCurve;
  float m_runTime = 0.0f;
  float m_allRunTime = 0.0f;
  int32_t m_pointID = 0;
  std::shared_ptr<PathData> m_pathData;
  bool m_isPause = false;
  float m_timeScale = 1.0f;
  float m_Delay = 0.0f;
  int32_t m_pathMode = PATH_MODE_TOP_DOWN_2D;
  int32_t m_lockRotationAxis = 0;
  Quaternion m_preLocRot;
  std::unique_ptr<PathCurve> m_pathCurve;
  double m_unscaledDeltaTime = 0.0;
  bool m_isReachFirstPoint = false;
  int32_t m_pathLen = 0;
  bool m_isMoveOut = false;
  Vector3 m_moveOutStartPos;
  Vector3 m_moveOutPoint;
  float m_moveOutSpeed = 0.0f;
  // What PrepareFrames worked out for the next step: the curve point, waypoint change and
  // heading at `runTime` for the waypoint `pointID`, heading from `from`. The next Step takes
  // them when it reaches the same run time from the same waypoint and point (they depend on
  // nothing else but the path, and InitPathData drops them); any Step drops them.
  struct Prepared {
    bool valid = false;
    bool pointChange = false;
    int32_t pointID = 0;
    float runTime = 0.0f;
    Vector3 from;
    Vector3 position;
    Quaternion heading;
  };
  Prepared m_prepared;
};

}  // namespace ZvFramework
