// What the renderer works out once per view vertex for every face corner on it: the plain form and
// its SSE2 twin, which give the same bits.
#pragma once

#include <cstdint>

#include "engine3d/math3d.h"

struct ScreenPoint {
  float x, y;
};

// The unit directions from the light and from the eye, the screen point (and it in 16.16,
// truncated) and the clip planes the vertex is outside (kOut* bits).
struct VertexTerms {
  Vec3 fromLight;
  Vec3 fromEye;
  ScreenPoint screen;
  int32_t fixedX, fixedY;
  uint32_t outside;
};

// The clip planes in the clipper's order, as bits: set where the vertex is outside the plane, by
// the clipper's own tests.
constexpr uint32_t kOutNear = 1, kOutRight = 2, kOutLeft = 4, kOutTop = 8, kOutBottom = 16;

// The light's position in view space and the camera's projection: the screen point of (x, y, z) is
// (centreX + x / z * scaleX, centreY - y / z * scaleY).
struct VertexTermsSetup {
  Vec3 lightPosition;
  float scaleX, scaleY, centreX, centreY;
};

// out[i] for each of the count view vertices.
void vertexTermsScalar(const Vec3* view, int32_t count, const VertexTermsSetup& setup,
                       VertexTerms* out);
#if defined(__SSE2__)
void vertexTermsSse2(const Vec3* view, int32_t count, const VertexTermsSetup& setup,
                     VertexTerms* out);
#endif
// The form of the kernel level in force (engine3d/kernels.h).
void vertexTerms(const Vec3* view, int32_t count, const VertexTermsSetup& setup, VertexTerms* out);
