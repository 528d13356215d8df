// Plane-by-plane polygon clipping, ping-ponging between the caller's array and one scratch buffer.
#include "engine3d/clipper.h"

static ClipVertex clipScratch[kClipBufferSize];

namespace {

// Each plane says which vertices are inside and where the edge from p to v crosses it, t measured
// from p. A vertex exactly on a plane is inside.
struct NearPlane {
  static bool inside(const ClipVertex& v) { return v.z >= 1; }
  static float crossing(const ClipVertex& p, const ClipVertex& v) {
    return (1 - p.z) / (v.z - p.z);
  }
};
struct RightPlane {
  static bool inside(const ClipVertex& v) { return !(v.x > v.z); }
  static float crossing(const ClipVertex& p, const ClipVertex& v) {
    return (p.x - p.z) / ((p.x - p.z) + v.z - v.x);
  }
};
struct LeftPlane {
  static bool inside(const ClipVertex& v) { return -v.x <= v.z; }
  static float crossing(const ClipVertex& p, const ClipVertex& v) {
    return (p.x + p.z) / ((p.x + p.z) - v.z - v.x);
  }
};
struct TopPlane {
  static bool inside(const ClipVertex& v) { return v.y <= v.z; }
  static float crossing(const ClipVertex& p, const ClipVertex& v) {
    return (p.y - p.z) / ((p.y - p.z) + v.z - v.y);
  }
};
struct BottomPlane {
  static bool inside(const ClipVertex& v) { return -v.y <= v.z; }
  static float crossing(const ClipVertex& p, const ClipVertex& v) {
    return (p.y + p.z) / ((p.y + p.z) - v.z - v.y);
  }
};

// Clips the polygon in *current against one plane. Returns the new count (0: nothing left, or
// more than the buffers hold); when the plane cut something the result is in *spare and the two
// buffers swap.
template <typename Plane>
int clipAgainst(ClipVertex*& current, ClipVertex*& spare, int count, ClipInterpolator interpolate) {
  int insideCount = 0;
  for (int i = 0; i < count; ++i) insideCount += Plane::inside(current[i]) ? 1 : 0;
  if (insideCount == 0) return 0;
  if (insideCount == count) return count;

  ClipVertex* out = spare;
  int emitted = 0;
  const ClipVertex* p = &current[count - 1];
  bool pInside = Plane::inside(*p);
  for (int i = 0; i < count; ++i) {
    const ClipVertex* v = &current[i];
    bool vInside = Plane::inside(*v);
    if (pInside != vInside) {
      if (emitted == kClipBufferSize) return 0;
      interpolate(*p, *v, Plane::crossing(*p, *v), out[emitted++]);
    }
    if (vInside) {
      if (emitted == kClipBufferSize) return 0;
      out[emitted++] = *v;
    }
    p = v;
    pInside = vInside;
  }
  spare = current;
  current = out;
  return emitted;
}

}  // namespace

int clipPolygon(ClipVertex* vertices, int count, ClipInterpolator interpolate,
                ClipVertex** result) {
  if (count <= 0) return 0;
  ClipVertex* current = vertices;
  ClipVertex* spare = clipScratch;
  count = clipAgainst<NearPlane>(current, spare, count, interpolate);
  if (count == 0) return 0;
  count = clipAgainst<RightPlane>(current, spare, count, interpolate);
  if (count == 0) return 0;
  count = clipAgainst<LeftPlane>(current, spare, count, interpolate);
  if (count == 0) return 0;
  count = clipAgainst<TopPlane>(current, spare, count, interpolate);
  if (count == 0) return 0;
  count = clipAgainst<BottomPlane>(current, spare, count, interpolate);
  if (count == 0) return 0;
  *result = current;
  return count;
}

void lerpPositionColour(const ClipVertex& from, const ClipVertex& to, float t, ClipVertex& out) {
  out.x = from.x + t * (to.x - from.x);
  out.y = from.y + t * (to.y - from.y);
  out.z = from.z + t * (to.z - from.z);
  float inverseZ = 1 / out.z;
  out.r = (from.z * from.r + t * (to.z * to.r - from.z * from.r)) * inverseZ;
  out.g = (from.z * from.g + t * (to.z * to.g - from.z * from.g)) * inverseZ;
  out.b = (from.z * from.b + t * (to.z * to.b - from.z * from.b)) * inverseZ;
}
