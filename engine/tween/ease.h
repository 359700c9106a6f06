#pragma once
// Easing curves of the tweens: each maps the elapsed fraction t in [0, 1] to the eased
// fraction (0 at 0, 1 at 1; the back and elastic families overshoot in between). Unset reads
// as the manager's default ease (OutQuad unless changed).

namespace engine::tween {

enum class Ease {
  Unset = 0,
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
};

// `t` is clamped to [0, 1].
float Evaluate(Ease ease, float t);

}  // namespace engine::tween
