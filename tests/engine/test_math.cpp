// Vectors and quaternions against values worked out by hand.

#include <cmath>

#include <gtest/gtest.h>

#include "engine/scene/math.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

// Checks vector and quaternion arithmetic against results derived by hand. Vectors are compared
// one component at a time, while rotations are judged either by where they take a known vector or
// by ExpectSameRotation, which ignores the quaternion's sign. The expectations fix the conventions
// that other code relies on: angles are in degrees, right cross up is forward, and in a product
// the right-hand factor is applied first. The tests share no state and can run in any order.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// For unit quaternions the dot product is the cosine of half the angle between the rotations, and
// it is -1 for q against -q, hence the absolute value. A tolerance of 1e-4 on that cosine admits
// rotations up to about 1.6 degrees apart.
void ExpectSameRotation(const Quaternion& actual, const Quaternion& expected) {
  EXPECT_NEAR(std::fabs(Quaternion::Dot(actual, expected)), 1.0f, 1e-4f)
      << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ")";
}

TEST(Vector3Math, BasicOperations) {
  const Vector3 a{1, 2, 3};
  const Vector3 b{4, -5, 6};
  ExpectNear(a + b, {5, -3, 9});
  ExpectNear(a - b, {-3, 7, -3});
  ExpectNear(a * 2.0f, {2, 4, 6});
  ExpectNear(2.0f * a, {2, 4, 6});
  ExpectNear(b / 2.0f, {2, -2.5f, 3});
  ExpectNear(-a, {-1, -2, -3});
  EXPECT_FLOAT_EQ(Vector3::Dot(a, b), (4 - 10 + 18));
  // The terms are left written out to show the formula; they come to {27, 6, -13}.
  ExpectNear(Vector3::Cross(a, b), {2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4});
  ExpectNear(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward);
  // The differences are 3, 4 and 0, so the distance is 5.
  EXPECT_FLOAT_EQ(Vector3::Distance(Vector3{1, 1, 1}, Vector3{4, 5, 1}), 5.0f);
  EXPECT_FLOAT_EQ((Vector3{0, 3, 4}.magnitude()), 5.0f);
  ExpectNear(Vector3{0, 3, 4}.normalized(), {0, 0.6f, 0.8f});
  // A zero vector has no direction. It must come back as zero, not as the NaN that dividing by its
  // length would give.
  ExpectNear(Vector3::zero.normalized(), Vector3::zero);
  EXPECT_NEAR(Vector3::Angle(Vector3::right, Vector3::up), 90.0f, 1e-4f);
  EXPECT_NEAR(Vector3::Angle({1, 1, 0}, Vector3::right), 45.0f, 1e-3f);
  ExpectNear(Vector3::Lerp({0, 0, 0}, {10, 20, 30}, 0.25f), {2.5f, 5, 7.5f});
  // The factor is clamped to 1, so 3.0 gives the end point and not {30, 60, 90}.
  ExpectNear(Vector3::Lerp({0, 0, 0}, {10, 20, 30}, 3.0f), {10, 20, 30});
  ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 4.0f), {4, 0, 0});
  // A step of 40 over a distance of 10 stops at the target instead of passing it.
  ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 40.0f), {10, 0, 0});
}

TEST(Vector3Math, EqualityIsApproximate) {
  // A difference of about 1e-6 counts as equal and one of 1e-3 does not, so the threshold must
  // stay between them.
  EXPECT_TRUE((Vector3{1, 2, 3} == Vector3{1.000001f, 2, 3}));
  EXPECT_FALSE((Vector3{1, 2, 3} == Vector3{1.001f, 2, 3}));
}

struct EulerCase {
  Vector3 degrees;
  Vector3 input;
  Vector3 expected;
};

// The single-axis rows fix the direction of each turn. The two-axis rows fix the order, as their
// inputs give another vector when the turns are swapped.
TEST(QuaternionMath, EulerAppliesZThenXThenY) {
  // Rz, Rx, Ry by 90 degrees map: Rz: x->y; Rx: y->z, z->-y; Ry: z->x, x->-z.
  const EulerCase cases[] = {
      {{0, 90, 0}, Vector3::forward, Vector3::right},
      {{90, 0, 0}, Vector3::forward, Vector3::down},
      {{0, 0, 90}, Vector3::right, Vector3::up},
      // x then y: right stays under Rx, then Ry takes it to -z (y first would give +y).
      {{90, 90, 0}, Vector3::right, Vector3::back},
      // z then y: right -> up under Rz, up stays under Ry (y first would give -z).
      {{0, 90, 90}, Vector3::right, Vector3::up},
      // z then x: right -> up under Rz, up -> forward under Rx (x first would give up).
      {{90, 0, 90}, Vector3::right, Vector3::forward},
      // All three: right -> up (z) -> forward (x) -> right (y).
      {{90, 90, 90}, Vector3::right, Vector3::right},
      {{0, 180, 0}, {1, 2, 3}, {-1, 2, -3}},
  };
  for (const auto& c : cases) {
    // Adds the angles to a failure message, since all rows fail on the same line.
    SCOPED_TRACE(testing::Message() << "Euler(" << c.degrees.x << ", " << c.degrees.y << ", " << c.degrees.z << ")");
    ExpectNear(Quaternion::Euler(c.degrees) * c.input, c.expected);
  }
}

// Several sets of angles can describe one rotation, so the loop compares the rotations and not the
// angles. Exact angles are checked only for the cases after it.
TEST(QuaternionMath, EulerAnglesTurnBackIntoTheSameRotation) {
  const Vector3 cases[] = {{30, 45, 60}, {10, 200, 300}, {-30, 0, 0}, {80, -170, 5}, {0, 0, 0}, {45, 90, 135}};
  for (const auto& degrees : cases) {
    SCOPED_TRACE(testing::Message() << degrees.x << ", " << degrees.y << ", " << degrees.z);
    const Quaternion q = Quaternion::Euler(degrees);
    const Vector3 angles = q.eulerAngles();
    for (float a : {angles.x, angles.y, angles.z}) {
      EXPECT_GE(a, 0.0f);
      // The range is half open: a full turn has to be reported as 0, not 360.
      EXPECT_LT(a, 360.0f);
    }
    ExpectSameRotation(Quaternion::Euler(angles), q);
  }
  ExpectNear(Quaternion::Euler(30, 45, 60).eulerAngles(), {30, 45, 60}, 1e-2f);
  ExpectNear(Quaternion::Euler(-30, 0, 0).eulerAngles(), {330, 0, 0}, 1e-2f);
  // Straight down: y and z turn about the same axis; the angle is reported in y.
  ExpectNear(Quaternion::Euler(90, 30, 0).eulerAngles(), {90, 30, 0}, 1e-2f);
  // With x at 90, a z turn of 10 acts as a y turn of -10, so (90, 20, 10) is the same rotation as
  // (90, 10, 0). The angles need not match the input, only the rotation.
  ExpectSameRotation(Quaternion::Euler(Quaternion::Euler(90, 20, 10).eulerAngles()), Quaternion::Euler(90, 20, 10));
}

TEST(QuaternionMath, CompositionInverseAndAngle) {
  const Quaternion yaw = Quaternion::AngleAxis(90, Vector3::up);
  const Quaternion pitch = Quaternion::AngleAxis(90, Vector3::right);
  // (yaw * pitch) pitches first: up -> forward, then yaws: forward -> right.
  ExpectNear((yaw * pitch) * Vector3::up, Vector3::right);
  // The other order yaws first, which leaves up alone, and then pitches up to forward.
  ExpectNear((pitch * yaw) * Vector3::up, Vector3::forward);

  const Quaternion q = Quaternion::Euler(12, 34, 56);
  ExpectSameRotation(q * Quaternion::Inverse(q), Quaternion::identity);
  ExpectNear(Quaternion::Inverse(q) * (q * Vector3{1, 2, 3}), {1, 2, 3});

  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, yaw), 90.0f, 1e-3f);
  // Turns of 30 and -30 about one axis are 60 degrees apart.
  EXPECT_NEAR(Quaternion::Angle(Quaternion::AngleAxis(30, Vector3::right), Quaternion::AngleAxis(-30, Vector3::right)),
              60.0f, 1e-3f);
  // Rounding can push the dot product of q with itself just past 1, where the arc cosine is
  // undefined; the angle must still come out near 0.
  EXPECT_NEAR(Quaternion::Angle(q, q), 0.0f, 1e-3f);
  EXPECT_TRUE(q == Quaternion(-q.x, -q.y, -q.z, -q.w));  // q and -q are the same rotation
}

TEST(QuaternionMath, SlerpTakesTheShortWayAndClamps) {
  const Quaternion target = Quaternion::AngleAxis(90, Vector3::up);
  ExpectSameRotation(Quaternion::Slerp(Quaternion::identity, target, 0.5f), Quaternion::AngleAxis(45, Vector3::up));
  // Factors outside 0 to 1 are clamped: 2.0 gives the target and -1.0 the start, with no turning
  // beyond either.
  ExpectSameRotation(Quaternion::Slerp(Quaternion::identity, target, 2.0f), target);
  ExpectSameRotation(Quaternion::Slerp(Quaternion::identity, target, -1.0f), Quaternion::identity);
  // 170 and -170 are 20 degrees apart through 180, not 340 through 0.
  ExpectSameRotation(
      Quaternion::Slerp(Quaternion::AngleAxis(170, Vector3::up), Quaternion::AngleAxis(-170, Vector3::up), 0.5f),
      Quaternion::AngleAxis(180, Vector3::up));
}

TEST(QuaternionMath, LookRotation) {
  const Quaternion toRight = Quaternion::LookRotation(Vector3::right);
  ExpectNear(toRight * Vector3::forward, Vector3::right);
  ExpectNear(toRight * Vector3::up, Vector3::up);
  ExpectSameRotation(toRight, Quaternion::Euler(0, 90, 0));

  // The view direction is unchanged and only up differs, so the result is a pure roll.
  const Quaternion rolled = Quaternion::LookRotation(Vector3::forward, Vector3::right);
  ExpectNear(rolled * Vector3::forward, Vector3::forward);
  ExpectNear(rolled * Vector3::up, Vector3::right);

  // Rotation keeps length, so the rotated unit vector can equal the direction only once that is
  // normalized; its raw length is about 3.74.
  const Vector3 direction = Vector3{1, 2, -3}.normalized();
  ExpectNear(Quaternion::LookRotation(direction) * Vector3::forward, direction);
  // Direction and up are parallel, so their cross product is zero and gives no sideways axis. The
  // forward direction must still be right; the roll is left open.
  ExpectNear(Quaternion::LookRotation(Vector3::up, Vector3::up) * Vector3::forward, Vector3::up);
  // There is no direction to look in, and identity is the agreed answer.
  ExpectSameRotation(Quaternion::LookRotation(Vector3::zero), Quaternion::identity);
}

TEST(QuaternionMath, FromToRotation) {
  ExpectNear(Quaternion::FromToRotation(Vector3::right, Vector3::up) * Vector3::right, Vector3::up);
  // For opposite vectors the cross product is zero and any perpendicular axis will do, so the test
  // checks the rotated vector and not one particular quaternion.
  ExpectNear(Quaternion::FromToRotation(Vector3::right, Vector3::left) * Vector3::right, Vector3::left);
  ExpectSameRotation(Quaternion::FromToRotation(Vector3::up, Vector3::up), Quaternion::identity);
}

}  // namespace
