// Vector, affine matrix and quaternion value types and the free functions the 3D engine rests on.
#pragma once

#include <cmath>
#include <cstdint>

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// An affine map stored as four columns: the images of the x, y and z axes, then the translation.
// Element k of m is row k % 3, column k / 3 of the conventional 3 x 4 matrix on column vectors.
struct Matrix34 {
  float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

// Scalar first. Not kept normalised: quatToMatrix divides by the squared norm.
struct Quat {
  float w = 1.0f;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// Three bytes in the memory order of a 0x00RRGGBB pixel: blue, green, red.
struct ColourBgr {
  uint8_t b = 0;
  uint8_t g = 0;
  uint8_t r = 0;
  ColourBgr() = default;
  ColourBgr(uint8_t red, uint8_t green, uint8_t blue) : b(blue), g(green), r(red) {}
};

// kAxisY is the world up direction of the camera; kOrigin the default look-at target.
extern const Vec3 kOrigin;
extern const Vec3 kAxisX;
extern const Vec3 kAxisY;

// The small vector operations are inline: the renderer calls them per corner.
inline Vec3& vec3Set(Vec3& v, float x, float y, float z) {
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}
inline Vec3 vec3Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 vec3Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 vec3Scale(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
// (x, y, z) times 1 / d, the reciprocal formed once.
inline Vec3 vec3Divided(float x, float y, float z, float d) {
  float r = 1.0f / d;
  return {x * r, y * r, z * r};
}
// Multiplies v in place by 1 / length; with v's own magnitude this normalises. length 0 gives
// non-finite components.
inline Vec3& vec3DivideBy(Vec3& v, float length) {
  float r = 1.0f / length;
  v.x *= r;
  v.y *= r;
  v.z *= r;
  return v;
}
inline float vec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 vec3Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float vec3Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// v times 1 / its length; a zero vector gives non-finite components.
inline Vec3 vec3Normalised(Vec3 v) { return vec3DivideBy(v, vec3Length(v)); }

Matrix34 matrixFromColumns(float x0, float x1, float x2, float y0, float y1, float y2, float z0,
                           float z1, float z2, float t0, float t1, float t2);
Matrix34 makeScaleMatrix(float sx, float sy, float sz);
// quatToMatrix(quatFromAxisAngle(axis, angle)): turns by -angle about axis (right-hand rule).
Matrix34 makeAxisRotation(const Vec3& axis, float angle);
// out = a * b, the map that applies b first. out must not alias a or b.
Matrix34& matrixMultiply(Matrix34& out, const Matrix34& a, const Matrix34& b);
// p.x times column 0 plus p.y column 1 plus p.z column 2 plus the translation.
inline Vec3 transformPoint(const Matrix34& mat, const Vec3& p) {
  const float* m = mat.m;
  return {m[0] * p.x + m[3] * p.y + m[6] * p.z + m[9], m[1] * p.x + m[4] * p.y + m[7] * p.z + m[10],
          m[2] * p.x + m[5] * p.y + m[8] * p.z + m[11]};
}
// Inverse of a rotation-plus-translation matrix, in place; exact only for an orthonormal 3 x 3
// part.
void rigidInverse(Matrix34& m);

// Unit quaternion of a turn about axis (any non-zero length) by angle radians.
Quat quatFromAxisAngle(const Vec3& axis, float angle);
// The same from portableSin and portableCos of angle / 2, for turns by one angle about many axes.
Quat quatFromAxisHalfTurn(const Vec3& axis, float sinHalf, float cosHalf);
// out = a * b, the Hamilton product. out must not alias a or b.
Quat& quatMultiply(Quat& out, const Quat& a, const Quat& b);
Quat& quatMultiplyInPlace(Quat& a, const Quat& b);
// The transpose of the textbook rotation matrix of q, zero translation: a quaternion made by
// quatFromAxisAngle(axis, theta) turns points by -theta about axis. The zero quaternion gives the
// identity.
Matrix34 quatToMatrix(const Quat& q);

// 0 below 0, 1 above 2, sin^2(x * pi / 4) between: an ease from 0 to 1 with flat ends.
float smoothRamp2(float x);
