// Vector, matrix and quaternion math: the transposed rotation convention, composition, inverses.
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/math3d.h"

// The tolerance is absolute and per component, so 1e-5 suits results of size about 1; callers
// whose coordinates run to tens pass 1e-4, since float rounding grows with the values.
static void expectNear(const Vec3& v, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

// Exact comparison: q and -q count as different here although they stand for the same rotation.
static void expectQuat(const Quat& q, const Quat& expected) {
  EXPECT_EQ(q.w, expected.w);
  EXPECT_EQ(q.x, expected.x);
  EXPECT_EQ(q.y, expected.y);
  EXPECT_EQ(q.z, expected.z);
}

// Writes elements 9 to 11 only, so a rotation or scale already built in the first nine is kept.
static void setTranslation(Matrix34& m, float x, float y, float z) {
  m.m[9] = x;
  m.m[10] = y;
  m.m[11] = z;
}

// A w of 2 or -3 gives the identity just as 1 does, and the zero quaternion must give it too
// rather than a division by zero.
TEST(Math, QuatToMatrixDividesOutTheNorm) {
  const Quat cases[] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 0}, {-3, 0, 0, 0}};
  const Matrix34 identity = matrixFromColumns(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0);
  for (const Quat& q : cases) {
    Matrix34 m = quatToMatrix(q);
    for (int k = 0; k < 12; ++k)
      EXPECT_EQ(m.m[k], identity.m[k]) << "w " << q.w << " element " << k;
  }
}

TEST(Math, RotationsTurnTheOtherWay) {
  // The matrix is the transpose of the textbook one: +theta about z takes x to (cos, -sin).
  const float angles[] = {0.3f, 1.5707964f, 2.5f};
  for (float theta : angles) {
    Vec3 p = transformPoint(makeAxisRotation({0, 0, 1}, theta), kAxisX);
    expectNear(p, std::cos(theta), -std::sin(theta), 0);
  }
  // The axis length does not matter; about y, +90 degrees takes x to +z.
  expectNear(transformPoint(makeAxisRotation({0, 5, 0}, 1.5707964f), kAxisX), 0, 0, 1);
}

// q has a squared norm of 6.375, so getting it back exactly from either side also shows that the
// product is not normalised.
TEST(Math, QuatMultiplyIdentityAndUnitNorm) {
  const Quat one{1, 0, 0, 0};
  const Quat q{0.5f, -1.25f, 2.0f, 0.75f};
  Quat out;
  quatMultiply(out, one, q);
  expectQuat(out, q);
  quatMultiply(out, q, one);
  expectQuat(out, q);

  Quat a = quatFromAxisAngle({1, 2, 3}, 0.7f);
  Quat b = quatFromAxisAngle({-2, 0.5f, 1}, 2.1f);
  quatMultiply(out, a, b);
  EXPECT_NEAR(out.w * out.w + out.x * out.x + out.y * out.y + out.z * out.z, 1.0f, 1e-6f);

  // Hamilton product: i * j = k.
  quatMultiply(out, {0, 1, 0, 0}, {0, 0, 1, 0});
  expectQuat(out, {0, 0, 0, 1});

  // The in-place form keeps its target as the left operand: the result is a * b, not b * a.
  Quat inPlace = a;
  quatMultiplyInPlace(inPlace, b);
  Quat expected;
  quatMultiply(expected, a, b);
  expectQuat(inPlace, expected);
}

// A rotation and an uneven scale, both with translations, do not commute, so swapped operands
// would show. For (1, 0, 0), b gives (3, 1, 1) and a then makes z 1 + 7 = 8; the other way round z
// would be 4 * 7 + 1 = 29.
TEST(Math, MatrixMultiplyAppliesTheRightOperandFirst) {
  Matrix34 a = makeAxisRotation({0, 0, 1}, 0.8f);
  setTranslation(a, 3, -2, 7);
  Matrix34 b = makeScaleMatrix(2, 3, 4);
  setTranslation(b, 1, 1, 1);
  Matrix34 ab;
  matrixMultiply(ab, a, b);
  const Vec3 points[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-3, 2.5f, 9}};
  for (const Vec3& p : points) {
    Vec3 once = transformPoint(ab, p);
    Vec3 twice = transformPoint(a, transformPoint(b, p));
    expectNear(once, twice.x, twice.y, twice.z, 1e-4f);
  }
}

// The inverse overwrites its argument, so it works on a copy and m stays available for the round
// trip.
TEST(Math, RigidInverseUndoesAFrame) {
  Matrix34 m = makeAxisRotation({1, 1, 0}, 1.1f);
  setTranslation(m, 10, -20, 30);
  Matrix34 inverse = m;
  rigidInverse(inverse);
  expectNear(transformPoint(inverse, {10, -20, 30}), 0, 0, 0, 1e-4f);
  Vec3 p{1, 2, 3};
  Vec3 back = transformPoint(inverse, transformPoint(m, p));
  expectNear(back, 1, 2, 3, 1e-4f);
}

// The ramp is half a cosine wave over 0..2, held at 0 and 1 outside: at 0.5 it is (1 - cos(pi /
// 4)) / 2 = 0.1464.
TEST(Math, SmoothRamp2) {
  const struct { float x, y; } cases[] = {{-1, 0}, {0, 0}, {1, 0.5f}, {2, 1}, {5, 1}};
  for (const auto& c : cases) EXPECT_EQ(smoothRamp2(c.x), c.y) << c.x;
  EXPECT_NEAR(smoothRamp2(0.5f), 0.14644661f, 1e-7f);
}

TEST(Math, ColourBgrByteOrderMatchesPixels) {
  ColourBgr c(0x12, 0x34, 0x56);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&c);
  EXPECT_EQ(sizeof c, 3u);
  EXPECT_EQ(bytes[0], 0x56);
  EXPECT_EQ(bytes[1], 0x34);
  EXPECT_EQ(bytes[2], 0x12);
}
