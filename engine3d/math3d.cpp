// Vector, matrix and quaternion arithmetic in single precision.
#include "engine3d/math3d.h"

#include <cmath>
#include <utility>

#include "base/portable_math.h"

// Holds the out-of-line half of the vector, matrix and quaternion arithmetic. Rotations run
// through one chain: axis and angle become a quaternion, and quatToMatrix turns that into columns
// through matrixFromColumns. The functions share no state beyond the constants here, and angles
// are in radians.
const Vec3 kOrigin{0.0f, 0.0f, 0.0f};
const Vec3 kAxisX{1.0f, 0.0f, 0.0f};
const Vec3 kAxisY{0.0f, 1.0f, 0.0f};

Matrix34 matrixFromColumns(float x0, float x1, float x2, float y0, float y1, float y2, float z0,
                           float z1, float z2, float t0, float t1, float t2) {
  return {{x0, x1, x2, y0, y1, y2, z0, z1, z2, t0, t1, t2}};
}

Matrix34 makeScaleMatrix(float sx, float sy, float sz) {
  return matrixFromColumns(sx, 0, 0, 0, sy, 0, 0, 0, sz, kOrigin.x, kOrigin.y, kOrigin.z);
}

Matrix34 makeAxisRotation(const Vec3& axis, float angle) {
  return quatToMatrix(quatFromAxisAngle(axis, angle));
}

// Column 3 of b goes through the same loop as the axes. Entries of out are stored while a and b
// are still being read, hence the ban on aliasing.
Matrix34& matrixMultiply(Matrix34& out, const Matrix34& a, const Matrix34& b) {
  const float* A = a.m;
  const float* B = b.m;
  float* o = out.m;
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 3; ++row) {
      o[3 * col + row] =
          A[row] * B[3 * col] + A[3 + row] * B[3 * col + 1] + A[6 + row] * B[3 * col + 2];
    }
  }
  // The translation column is A.R * B.t; add A's own translation.
  o[9] += A[9];
  o[10] += A[10];
  o[11] += A[11];
  return out;
}

// For p' = R p + t the inverse is R^T p' - R^T t. The new translation is taken first, while each
// column of R is still in place; the swaps then transpose R.
void rigidInverse(Matrix34& mat) {
  float* m = mat.m;
  float tx = m[9], ty = m[10], tz = m[11];
  m[9] = -(m[0] * tx + m[1] * ty + m[2] * tz);
  m[10] = -(m[3] * tx + m[4] * ty + m[5] * tz);
  m[11] = -(m[6] * tx + m[7] * ty + m[8] * tz);
  std::swap(m[1], m[3]);
  std::swap(m[2], m[6]);
  std::swap(m[5], m[7]);
}

Quat quatFromAxisAngle(const Vec3& axis, float angle) {
  float h = angle / 2;
  return quatFromAxisHalfTurn(axis, portableSin(h), portableCos(h));
}

Quat quatFromAxisHalfTurn(const Vec3& axis, float sinHalf, float cosHalf) {
  // Dividing by the length here lets axis have any length but zero, which would give non-finite
  // components.
  float s = sinHalf / std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  return {cosHalf, axis.x * s, axis.y * s, axis.z * s};
}

Quat& quatMultiply(Quat& out, const Quat& a, const Quat& b) {
  out.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
  out.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
  out.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
  out.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
  return out;
}

Quat& quatMultiplyInPlace(Quat& a, const Quat& b) {
  // quatMultiply stores out.w before it reads a.w again, so the product needs its own storage.
  Quat product;
  quatMultiply(product, a, b);
  a = product;
  return a;
}

Matrix34 quatToMatrix(const Quat& q) {
  float n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
  // With n zero every product below is zero too, so any finite s yields the identity, while 2 / n
  // would give NaN.
  float s = n != 0.0f ? 2 / n : 1.0f;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  // A quarter turn about z has w = z = 0.7071, so s = 2 and wz = zz = 0.5: the x axis goes to (0,
  // -1, 0).
  return matrixFromColumns(1 - s * (yy + zz), s * (xy - wz), s * (xz + wy),  // x axis
                           s * (xy + wz), 1 - s * (xx + zz), s * (yz - wx),  // y axis
                           s * (xz - wy), s * (yz + wx), 1 - s * (xx + yy),  // z axis
                           0, 0, 0);
}

float smoothRamp2(float x) {
  if (x < 0) return 0.0f;
  if (x > 2) return 1.0f;
  // The factor is pi / 4: x = 1 gives sin^2(45 degrees) = 0.5, and x = 2 reaches 1, meeting the
  // clamp without a jump.
  double s = portableSin(x * 0.785398163397448);
  return static_cast<float>(s * s);
}
