/*
 * Provides an RGBA value with a few named constants, channel-wise arithmetic that may leave the
 * [0, 1] range, and an equality that tolerates rounding.
 */
#pragma once
// RGBA colour with float channels in [0, 1].

#include <cmath>

namespace engine {

struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  static const Color white;
  static const Color black;
  static const Color red;
  static const Color clear;
};

// Defined outside the struct because a constexpr object needs its type to be complete.
inline constexpr Color Color::white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::clear{0.0f, 0.0f, 0.0f, 0.0f};

// Channel-wise arithmetic, for blends and tweens (no clamping).
inline constexpr Color operator+(const Color& x, const Color& y) {
  return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
inline constexpr Color operator-(const Color& x, const Color& y) {
  return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
inline constexpr Color operator*(const Color& x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }

// Channels may differ by up to 1e-5. Such equality does not chain: 0 equals 0.000008, which equals
// 0.000016, yet the first and last differ.
inline bool operator==(const Color& x, const Color& y) {
  return std::fabs(x.r - y.r) <= 1e-5f && std::fabs(x.g - y.g) <= 1e-5f && std::fabs(x.b - y.b) <= 1e-5f &&
         std::fabs(x.a - y.a) <= 1e-5f;
}

}  // namespace engine
