/*
 * Turns a component's settings into a running path tween and keeps a handle on it. The playback
 * calls reach the tween through tween(), which hides one that has died, so they do nothing instead
 * of driving a finished tween. CreateTween is where the settings are copied into a tween. The
 * disable and enable hooks share a flag, so that enabling undoes only a pause that disabling made.
 */
#include "engine/tween/tween_path.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/scene/scene_object.h"
#include "engine/ui/field_reader.h"

namespace engine::tween {

namespace {

// Builds a separate list and throws at the first bad point, so the caller's assignment never
// happens and the old waypoints stay. [1, 2] becomes (1, 2, 0); an empty array gives an empty
// list.
std::vector<Vector3> ReadWaypoints(const nlohmann::json& value) {
  auto wrong = [] {
    return std::invalid_argument("field \"waypoints\" must be an array of [x, y, z] points (z may be left out)");
  };
  if (!value.is_array()) throw wrong();
  std::vector<Vector3> points;
  for (const nlohmann::json& p : value) {
    if (!p.is_array() || p.size() < 2 || p.size() > 3) throw wrong();
    for (const nlohmann::json& c : p)
      if (!c.is_number()) throw wrong();
    points.emplace_back(p[0].get<float>(), p[1].get<float>(), p.size() == 3 ? p[2].get<float>() : 0.0f);
  }
  return points;
}

}  // namespace

std::shared_ptr<PathTween> TweenPath::tween() const { return m_tween && m_tween->IsActive() ? m_tween : nullptr; }

std::shared_ptr<PathTween> TweenPath::CreateTween() {
  if (auto live = tween()) return live;
  m_tween = isLocal ? LocalPath(sceneObject(), waypoints, duration, pathType)
                    : Path(sceneObject(), waypoints, duration, pathType);
  m_tween->SetDelay(delay).SetLoops(loops, loopType).SetEase(ease).SetAutoKill(autoKill);
  // A new tween owes nothing to an earlier disable, so OnEnable must not resume it on that
  // account.
  m_pausedByDisable = false;
  return m_tween;
}

void TweenPath::Play() {
  if (auto live = tween()) {
    live->Play();
  } else {
    CreateTween();
  }
}

void TweenPath::Pause() {
  if (auto live = tween()) live->Pause();
}

void TweenPath::Restart() {
  if (auto live = tween()) live->Restart();
}

void TweenPath::Complete() {
  if (auto live = tween()) live->Complete();
}

void TweenPath::Kill(bool complete) {
  if (auto live = tween()) live->Kill(complete);
  // Dropping the handle lets the next CreateTween build from the current settings.
  m_tween.reset();
}

void TweenPath::OnFirstActive() {
  if (autoPlay) CreateTween();
}

void TweenPath::OnEnable() {
  if (!m_pausedByDisable) return;
  m_pausedByDisable = false;
  if (auto live = tween()) live->Play();
}

void TweenPath::OnDisable() {
  auto live = tween();
  // A tween that was already paused is not marked, so enabling the component again leaves it
  // paused.
  if (live == nullptr || !live->IsPlaying()) return;
  live->Pause();
  m_pausedByDisable = true;
}

void TweenPath::OnDestroy() { Kill(); }

void TweenPath::ApplyFields(const nlohmann::json& fields) {
  FieldReader f(fields);
  if (fields.is_object() && fields.contains("waypoints")) waypoints = ReadWaypoints(fields["waypoints"]);
  // The waypoints bypass the FieldReader, so their key is noted by hand, whether or not it was
  // present.
  FieldKeyRecorder::Note("waypoints");
  f.Read("duration", duration);
  f.Read("delay", delay);
  f.Read("loops", loops);
  int choice = static_cast<int>(loopType);
  if (f.ReadChoice("loopType", {"Restart", "Yoyo", "Incremental"}, choice)) loopType = static_cast<LoopType>(choice);
  choice = static_cast<int>(ease);
  if (f.ReadChoice("ease",
                   {"Unset",     "Linear",    "InSine",     "OutSine",    "InOutSine",    "InQuad",    "OutQuad",
                    "InOutQuad", "InCubic",   "OutCubic",   "InOutCubic", "InQuart",      "OutQuart",  "InOutQuart",
                    "InQuint",   "OutQuint",  "InOutQuint", "InExpo",     "OutExpo",      "InOutExpo", "InCirc",
                    "OutCirc",   "InOutCirc", "InElastic",  "OutElastic", "InOutElastic", "InBack",    "OutBack",
                    "InOutBack", "InBounce",  "OutBounce",  "InOutBounce"},
                   choice))
    ease = static_cast<Ease>(choice);
  choice = static_cast<int>(pathType);
  if (f.ReadChoice("pathType", {"Linear", "CatmullRom"}, choice)) pathType = static_cast<PathType>(choice);
  f.Read("isLocal", isLocal);
  f.Read("autoPlay", autoPlay);
  f.Read("autoKill", autoKill);
}

}  // namespace engine::tween
