// Clips convex polygons in scaled view space to the pyramid z >= 1, |x| <= z, |y| <= z.
#pragma once

#include <cstdint>

// Position, two spare floats the engine never reads, then colour on a 0-255 scale.
struct ClipVertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float spare0 = 0.0f, spare1 = 0.0f;
  float r = 0.0f, g = 0.0f, b = 0.0f;
};

// Fills out with the point a fraction t of the way from `from` to `to`.
using ClipInterpolator = void (*)(const ClipVertex& from, const ClipVertex& to, float t,
                                  ClipVertex& out);

// Size of the clipper's scratch buffer, and the capacity the caller's array must have. A triangle
// gains at most one vertex per plane (at most 8); the headroom covers polygons that rounding makes
// slightly non-convex, which can gain more. A walk that would pass it drops the polygon.
constexpr int kClipBufferSize = 20;

// Clips the count vertices in vertices (capacity kClipBufferSize; overwritten) against the near
// plane and then the right, left, top and bottom planes; new vertices come from interpolate.
// Returns the vertex count left, 0 when nothing remains; when not 0, *result points at them: either
// the caller's array or the clipper's scratch, valid until the next call. Not reentrant.
int clipPolygon(ClipVertex* vertices, int count, ClipInterpolator interpolate, ClipVertex** result);

// Position linearly; colour so that z times colour is linear, with one reciprocal of the new z.
void lerpPositionColour(const ClipVertex& from, const ClipVertex& to, float t, ClipVertex& out);
