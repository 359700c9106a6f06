#pragma once
// TweenPath: a path tween authored on a scene object. When the component first runs with
// autoPlay on, it starts a PathTween of its object through `waypoints` (from where the object
// is) over `duration` seconds, with its delay, loops, loop type, ease and path type; the tween
// pauses while the component is disabled and goes on when it is enabled again, and dies with
// the object. Changing the settings affects the next tween made (CreateTween after Kill).
//
// Fields: "waypoints" ([[x, y, z], ...]), "duration", "delay", "loops" (-1: forever),
// "loopType" ("Restart", "Yoyo", "Incremental"), "ease" (an Ease name), "pathType" ("Linear",
// "CatmullRom"), "isLocal" (the waypoints are local positions), "autoPlay", "autoKill". Without
// an "ease" the manager's default ease applies.

#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/component.h"
#include "engine/scene/math.h"
#include "engine/tween/tween.h"

namespace engine::tween {

class TweenPath : public Component {
 public:
  std::vector<Vector3> waypoints;
  float duration = 1.0f;
  float delay = 0.0f;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::Unset;  // the manager's default
  PathType pathType = PathType::Linear;
  bool isLocal = false;
  bool autoPlay = true;
  bool autoKill = true;

  // The tween playing now (null before it is made and after it died).
  std::shared_ptr<PathTween> tween() const;
  // Makes and starts the tween from the settings, or returns the live one.
  std::shared_ptr<PathTween> CreateTween();
  // Plays the live tween, making one when there is none.
  void Play();
  void Pause();
  void Restart();
  void Complete();
  void Kill(bool complete = false);

  void OnFirstActive() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void ApplyFields(const nlohmann::json& fields) override;

 private:
  std::shared_ptr<PathTween> m_tween;
  bool m_pausedByDisable = false;
};

}  // namespace engine::tween
