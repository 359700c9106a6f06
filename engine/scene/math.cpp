/*
 * Computes the vector, quaternion and spring-damping operations that are too long to sit inline in
 * the header. Each function works from its arguments alone; SmoothDamp also updates a velocity
 * that its caller keeps between calls. Rotations come from an axis and angle, from basis columns
 * or from a pair of directions, and the interpolating functions renormalise their quaternion
 * results while plain multiplication does not. Zero-length axes and directions fall back to fixed
 * results instead of dividing by zero.
 */
#include "engine/scene/math.h"

#include <algorithm>
#include <numbers>

namespace engine {
namespace {

// Serves both as the length at or below which a vector has no direction and as the distance within
// which two vectors are equal.
constexpr float kEpsilon = 1e-5f;
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

// Maps an angle into [0, 360). fmod keeps the sign of its input, so -450 first becomes -90 and
// then 270, while 450 gives 90.
float WrapDegrees(float degrees) {
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0.0f) wrapped += 360.0f;
  // fmod of a value just below 0 can round back up to 360.
  if (wrapped >= 360.0f) wrapped -= 360.0f;
  return wrapped;
}

// Rotation matrix columns to quaternion (Shepperd's method: divide by the largest term).
Quaternion FromBasis(const Vector3& xAxis, const Vector3& yAxis, const Vector3& zAxis) {
  // Each axis is a column, so in mRC the first digit is the component (row) and the second the
  // axis.
  const float m00 = xAxis.x, m01 = yAxis.x, m02 = zAxis.x;
  const float m10 = xAxis.y, m11 = yAxis.y, m12 = zAxis.y;
  const float m20 = xAxis.z, m21 = yAxis.z, m22 = zAxis.z;
  const float trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0.0f) {
    // Here s is four times w: identity has trace 3, so s = 4 and q = (0, 0, 0, 1).
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    // Here s is four times x: a half turn about x has the diagonal (1, -1, -1), so s = 4 and x =
    // 1, where dividing by w would divide by zero.
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return Quaternion::Normalize(q);
}

}  // namespace

Vector3 Vector3::normalized() const {
  float m = magnitude();
  // A NaN length fails this comparison too and gives zero.
  return m > kEpsilon ? Vector3{x / m, y / m, z / m} : Vector3::zero;
}

float Vector3::Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }

float Vector3::Angle(const Vector3& from, const Vector3& to) {
  // One root over both squared lengths: for lengths 3 and 4 it is sqrt(9 * 16) = 12.
  float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denominator < 1e-15f) return 0.0f;
  // Rounding can push the quotient slightly past 1, where acos returns NaN.
  float cosine = std::clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
  return std::acos(cosine) * kRadToDeg;
}

Vector3 Vector3::Lerp(const Vector3& a, const Vector3& b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

Vector3 Vector3::LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
  // A t outside [0, 1] extrapolates: t = 2 lands as far beyond b as a lies before it.
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
  Vector3 delta = target - current;
  float distance = delta.magnitude();
  // The zero test matters for a negative step, which skips the first test and would then divide
  // zero by zero. With a nonzero distance, a negative step moves away from the target.
  if (distance <= maxDistanceDelta || distance == 0.0f) return target;
  return current + delta / distance * maxDistanceDelta;
}

Vector3 Vector3::ClampMagnitude(const Vector3& v, float maxLength) {
  float sqr = v.sqrMagnitude();
  if (sqr <= maxLength * maxLength) return v;
  return v / std::sqrt(sqr) * maxLength;
}

Vector3 Vector3::Project(const Vector3& v, const Vector3& onNormal) {
  float sqr = onNormal.sqrMagnitude();
  if (sqr < 1e-15f) return Vector3::zero;
  // Dividing by the squared length means onNormal need not be a unit vector: (3, 4, 0) onto (2, 0,
  // 0) gives 6 / 4 = 1.5 and so (3, 0, 0).
  return onNormal * (Dot(v, onNormal) / sqr);
}

Vector3 Vector3::Min(const Vector3& a, const Vector3& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vector3 Vector3::Max(const Vector3& a, const Vector3& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// Equality is by distance and so not transitive: a can equal b and b equal c while a and c differ.
bool operator==(const Vector3& a, const Vector3& b) { return (a - b).sqrMagnitude() < kEpsilon * kEpsilon; }

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
  Vector3 n = axis.normalized();
  if (n == Vector3::zero) return identity;
  // Quaternions hold the half angle: 90 degrees about y gives about (0, 0.707, 0, 0.707).
  float half = degrees * kDegToRad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
  // The rightmost factor acts first. eulerAngles inverts exactly this order, so the two must
  // change together.
  return AngleAxis(y, Vector3::up) * AngleAxis(x, Vector3::right) * AngleAxis(z, Vector3::forward);
}

Vector3 Quaternion::eulerAngles() const {
  // With R = Ry * Rx * Rz: m12 = -sin(x), (m02, m22) = cos(x) * (sin(y), cos(y)) and
  // (m10, m11) = cos(x) * (sin(z), cos(z)).
  Quaternion q = normalized();
  const float m12 = 2.0f * (q.y * q.z - q.w * q.x);
  const float sinX = std::clamp(-m12, -1.0f, 1.0f);
  float ex, ey, ez;
  // The limit is reached about a quarter of a degree from vertical, where cos(x) is so small that
  // both atan2 calls below would work on little but rounding noise.
  if (std::fabs(sinX) < 0.99999f) {
    const float m02 = 2.0f * (q.x * q.z + q.w * q.y);
    const float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    const float m10 = 2.0f * (q.x * q.y + q.w * q.z);
    const float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    // asin confines x to [-90, 90] before wrapping, so other triples come back in an equivalent
    // form: Euler(120, 0, 0) reads as about (60, 180, 180).
    ex = std::asin(sinX);
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Looking straight up or down: y and z turn about the same axis; put it all in y.
    const float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    const float m20 = 2.0f * (q.x * q.z - q.w * q.y);
    ex = sinX > 0.0f ? std::numbers::pi_v<float> / 2.0f : -std::numbers::pi_v<float> / 2.0f;
    // At x = 90 only y - z can be recovered, so Euler(90, 30, 10) reads as about (90, 20, 0).
    ey = std::atan2(-m20, m00);
    ez = 0.0f;
  }
  return {WrapDegrees(ex * kRadToDeg), WrapDegrees(ey * kRadToDeg), WrapDegrees(ez * kRadToDeg)};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 zAxis = forward.normalized();
  if (zAxis == Vector3::zero) return identity;
  // The order of the operands sets the handedness: y cross z gives +x. Normalising is needed
  // because up may be tilted towards forward or not be of unit length.
  Vector3 xAxis = Vector3::Cross(up, zAxis).normalized();
  if (xAxis == Vector3::zero) {
    // `up` is parallel to `forward`: any roll will do; take the shortest turn from z.
    return FromToRotation(Vector3::forward, zAxis);
  }
  Vector3 yAxis = Vector3::Cross(zAxis, xAxis);
  return FromBasis(xAxis, yAxis, zAxis);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
  Vector3 a = from.normalized();
  Vector3 b = to.normalized();
  if (a == Vector3::zero || b == Vector3::zero) return identity;
  float d = std::clamp(Vector3::Dot(a, b), -1.0f, 1.0f);
  // Turns below about 0.08 degrees count as none.
  if (d > 1.0f - 1e-6f) return identity;
  if (d < -1.0f + 1e-6f) {
    // Opposite directions: half a turn about any axis perpendicular to `from`.
    Vector3 axis = Vector3::Cross(Vector3::right, a);
    // The first axis vanishes when `from` lies along x; y is then perpendicular to it and gives a
    // usable cross product.
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up, a);
    return AngleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::Cross(a, b);
  // The cross product has length sin(angle) and 1 + d is 1 + cos(angle), which together are the
  // wanted quaternion scaled by 2 cos(angle / 2). Normalize removes the scale, which nears zero
  // only for the opposite directions handled above.
  return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
  float n = Dot(q, q);
  if (n < 1e-20f) return identity;
  // Dividing by the squared length inverts non-unit quaternions as well: w = 2 gives 2 / 4 = 0.5,
  // and the product is 1.
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  float d = std::min(std::fabs(Dot(a.normalized(), b.normalized())), 1.0f);
  // The dot product is the cosine of half the angle, hence the doubling. Differences below about
  // 0.16 degrees become exactly zero, which RotateTowards tests for.
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRadToDeg;
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  Quaternion from = a.normalized();
  Quaternion to = b.normalized();
  float d = Dot(from, to);
  if (d < 0.0f) {  // take the short way round
    to = {-to.x, -to.y, -to.z, -to.w};
    d = -d;
  }
  // sinTheta nears zero for close rotations, so these blend linearly.
  if (d > 0.9995f) {
    return Normalize({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t,
                      from.w + (to.w - from.w) * t});
  }
  float theta = std::acos(std::min(d, 1.0f));
  float sinTheta = std::sin(theta);
  float wa = std::sin((1.0f - t) * theta) / sinTheta;
  float wb = std::sin(t * theta) / sinTheta;
  return Normalize(
      {from.x * wa + to.x * wb, from.y * wa + to.y * wb, from.z * wa + to.z * wb, from.w * wa + to.w * wb});
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
  t = Clamp01(t);
  // q and -q are the same rotation; flipping the sign takes the shorter way. The inputs are not
  // normalised first, so unequal lengths would skew the blend.
  Quaternion to = Dot(a, b) < 0.0f ? Quaternion{-b.x, -b.y, -b.z, -b.w} : b;
  return Normalize({a.x + (to.x - a.x) * t, a.y + (to.y - a.y) * t, a.z + (to.z - a.z) * t, a.w + (to.w - a.w) * t});
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  // For rotations 90 degrees apart, a step of 30 gives t = 1/3; the cap at 1 stops at `to`.
  return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
  float n = std::sqrt(Dot(q, q));
  if (n < 1e-10f) return identity;
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// Lengths multiply and nothing is normalised here, so long chains of products need an occasional
// Normalize.
Quaternion operator*(const Quaternion& a, const Quaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3 operator*(const Quaternion& q, const Vector3& v) {
  // v' = v + w t + u x t with u = (x, y, z) and t = 2 (u x v), the expanded q v q^-1.
  Vector3 u{q.x, q.y, q.z};
  // This shortcut holds for a unit q only; another length distorts the result.
  Vector3 t = 2.0f * Vector3::Cross(u, v);
  return v + q.w * t + Vector3::Cross(u, t);
}

// Meaningful for unit quaternions, where the tolerance is about 0.16 degrees of turn.
bool operator==(const Quaternion& a, const Quaternion& b) { return std::fabs(Quaternion::Dot(a, b)) > 1.0f - 1e-6f; }

// The caller must pass the same velocity variable back on each step. From 0 to 10 at rest, with
// smoothTime 1 and deltaTime 0.5: omega = 2, x = 1, decay = 0.368, temp = -10, so velocity becomes
// 7.37 and the result 2.63.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  // Needs the old velocity, so it must come before the update below.
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // Crossing the target snaps to it and clears the velocity, so the next step does not carry on
  // past it.
  if ((target - current > 0.0f) == (output > target)) {
    output = target;
    velocity = 0.0f;
  }
  return output;
}

}  // namespace engine
