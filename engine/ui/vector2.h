/*
 * Small value type with the arithmetic that layout and pointer code needs. The compound operators
 * change a vector in place, and the free operators build on them by working on a copy of their
 * operand.
 */
#pragma once
// 2-float vectors for UI layout and pointer positions (screen pixels or canvas units). Equality
// is approximate (within 1e-5), like Vector3's.

#include <cmath>

#include "engine/scene/math.h"

namespace engine {

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  // Drops z.
  constexpr explicit Vector2(const Vector3& v) : x(v.x), y(v.y) {}

  // Declared here and defined below the struct, because Vector2 is still incomplete inside its own
  // body.
  static const Vector2 zero;
  static const Vector2 one;
  static const Vector2 up;
  static const Vector2 down;
  static const Vector2 left;
  static const Vector2 right;

  float magnitude() const { return std::sqrt(x * x + y * y); }
  float sqrMagnitude() const { return x * x + y * y; }
  Vector2 normalized() const {
    const float m = magnitude();
    // A vector of length 1e-5 or less gives zero, which avoids dividing by a vanishing length;
    // callers must expect a result that is not of unit length.
    return m > 1e-5f ? Vector2(x / m, y / m) : Vector2();
  }
  Vector3 ToVector3(float z = 0.0f) const { return {x, y, z}; }

  static float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
  static float Distance(const Vector2& a, const Vector2& b) { return Vector2(a.x - b.x, a.y - b.y).magnitude(); }
  static Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
  static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
    // Keeps the result on the segment: t = 1.5 gives b, t = -1 gives a.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  static Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  // Unsigned angle between the two directions in degrees (0 when either is zero).
  static float Angle(const Vector2& from, const Vector2& to) {
    // One square root gives the product of both lengths. For (1,0) and (0,2) d is 2, the dot
    // product 0, and the angle 90.
    const float d = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (d < 1e-15f) return 0.0f;
    float c = Dot(from, to) / d;
    // Rounding can push the cosine of parallel vectors just past 1, where acos returns NaN.
    c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
    return std::acos(c) * 57.29578f;
  }

  Vector2& operator+=(const Vector2& o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vector2& operator-=(const Vector2& o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  Vector2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  Vector2& operator/=(float s) {
    x /= s;
    y /= s;
    return *this;
  }
  // Any index other than 0 reads y; there is no range check.
  float& operator[](int i) { return i == 0 ? x : y; }
  float operator[](int i) const { return i == 0 ? x : y; }
};

inline constexpr Vector2 Vector2::zero{0.0f, 0.0f};
inline constexpr Vector2 Vector2::one{1.0f, 1.0f};
inline constexpr Vector2 Vector2::up{0.0f, 1.0f};
inline constexpr Vector2 Vector2::down{0.0f, -1.0f};
inline constexpr Vector2 Vector2::left{-1.0f, 0.0f};
inline constexpr Vector2 Vector2::right{1.0f, 0.0f};

inline Vector2 operator+(Vector2 a, const Vector2& b) { return a += b; }
inline Vector2 operator-(Vector2 a, const Vector2& b) { return a -= b; }
inline Vector2 operator-(const Vector2& a) { return {-a.x, -a.y}; }
inline Vector2 operator*(Vector2 a, float s) { return a *= s; }
inline Vector2 operator*(float s, Vector2 a) { return a *= s; }
inline Vector2 operator/(Vector2 a, float s) { return a /= s; }
// Not transitive: 0 equals 0.000008 and that equals 0.000016, yet 0 and 0.000016 differ. Do not
// use it for hashing or as a key.
inline bool operator==(const Vector2& a, const Vector2& b) {
  return std::fabs(a.x - b.x) <= 1e-5f && std::fabs(a.y - b.y) <= 1e-5f;
}

}  // namespace engine
