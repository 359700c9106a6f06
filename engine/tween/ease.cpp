/*
 * Computes eased fractions from a small set of "in" curves. Evaluate clamps t and picks a curve;
 * Out and InOut build the other two variants of a family by mirroring its "in" curve. Bounce works
 * the other way round: its "out" form is the base and the "in" form is mirrored from it.
 */
#include "engine/tween/ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::tween {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;

// Four parabolas that meet at height 1. Because n equals d * d, the first reaches 1 at t = 1/d;
// the second bottoms out at 0.75 and is back at 0.25 + 0.75 = 1 at t = 2/d.
float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// The first half is the curve at double speed and half height, the second its point reflection.
// With InPow2, 0.25 gives 0.125 and 0.75 gives 0.875.
float InOut(float t, float (*in)(float)) { return t < 0.5f ? in(2.0f * t) * 0.5f : 1.0f - in(2.0f - 2.0f * t) * 0.5f; }
float InPow2(float t) { return t * t; }
float InPow3(float t) { return t * t * t; }
float InPow4(float t) { return t * t * t * t; }
float InPow5(float t) { return t * t * t * t * t; }
float InSineF(float t) { return 1.0f - std::cos(t * kPi / 2.0f); }
// The power alone would give 2^-10, about 0.001, at t = 0, so the start is returned exactly.
float InExpoF(float t) { return t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)); }
float InCircF(float t) { return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t)); }
// Negative until t reaches kBack / (kBack + 1), about 0.63, then climbs to exactly (kBack + 1) -
// kBack = 1.
float InBackF(float t) { return t * t * ((kBack + 1.0f) * t - kBack); }
float InElasticF(float t) {
  // The formula misses 0 slightly at the start, so both ends are returned as they are.
  if (t == 0.0f || t == 1.0f) return t;
  return -std::pow(2.0f, 10.0f * (t - 1.0f)) * std::sin((t - 1.075f) * (2.0f * kPi) / 0.3f);
}
float InBounceF(float t) { return 1.0f - OutBounce(1.0f - t); }
float Out(float t, float (*in)(float)) { return 1.0f - in(1.0f - t); }

}  // namespace

float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Unset:
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return InSineF(t);
    case Ease::OutSine:
      return Out(t, InSineF);
    case Ease::InOutSine:
      return InOut(t, InSineF);
    case Ease::InQuad:
      return InPow2(t);
    case Ease::OutQuad:
      return Out(t, InPow2);
    case Ease::InOutQuad:
      return InOut(t, InPow2);
    case Ease::InCubic:
      return InPow3(t);
    case Ease::OutCubic:
      return Out(t, InPow3);
    case Ease::InOutCubic:
      return InOut(t, InPow3);
    case Ease::InQuart:
      return InPow4(t);
    case Ease::OutQuart:
      return Out(t, InPow4);
    case Ease::InOutQuart:
      return InOut(t, InPow4);
    case Ease::InQuint:
      return InPow5(t);
    case Ease::OutQuint:
      return Out(t, InPow5);
    case Ease::InOutQuint:
      return InOut(t, InPow5);
    case Ease::InExpo:
      return InExpoF(t);
    case Ease::OutExpo:
      return Out(t, InExpoF);
    case Ease::InOutExpo:
      return InOut(t, InExpoF);
    case Ease::InCirc:
      return InCircF(t);
    case Ease::OutCirc:
      return Out(t, InCircF);
    case Ease::InOutCirc:
      return InOut(t, InCircF);
    case Ease::InElastic:
      return InElasticF(t);
    case Ease::OutElastic:
      return Out(t, InElasticF);
    case Ease::InOutElastic:
      return InOut(t, InElasticF);
    case Ease::InBack:
      return InBackF(t);
    case Ease::OutBack:
      return Out(t, InBackF);
    case Ease::InOutBack:
      return InOut(t, InBackF);
    case Ease::InBounce:
      return InBounceF(t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return InOut(t, InBounceF);
  }
  // Reached only for a value that is none of the enumerators; it then eases linearly.
  return t;
}

}  // namespace engine::tween
