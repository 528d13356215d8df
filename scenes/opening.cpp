// The opening scene: stripes fading in, the helix tunnel, the logo strips sliding in, the title.
#include "scenes/opening.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "shared/globals.h"
#include "assets/embedded.h"
#include "assets/texts.h"
#include "engine3d/camera.h"
#include "gfx2d/blit.h"
#include "gfx2d/blur.h"
#include "gfx2d/disc.h"
#include "gfx2d/font.h"
#include "gfx2d/line.h"
#include "gfx2d/noise.h"
#include "base/fatal.h"
#include "base/portable_math.h"
#include "scenes/kernels.h"

namespace {

constexpr int32_t kTitleSpacing = 25;

constexpr int kRings = 71;
constexpr float kRingRadius = 50.0f;
constexpr float kDotRadius = 400.0f;  // times 1 / depth
constexpr double kPointAngleStep = 0.20943951023931953;  // 2 pi / 30
constexpr float kTunnelFov = 2.1991148f;                 // 0.7 pi
constexpr float kHiddenW = 666.0f;

// Every ring's points sit at the same angles, stepped in float from 0: their cosines and sines,
// times the radius, are the same for every ring in every frame. The lanes' form takes the points
// four at a time; the entries past the ring's points are 0.
constexpr int kRingLanes = (kTunnelRingPoints + 3) / 4 * 4;
struct RingTurns {
  double cosine[kRingLanes], sine[kRingLanes];
};

RingTurns makeRingTurns() {
  RingTurns turns{};
  float angle = 0.0f;
  for (int j = 0; j < kTunnelRingPoints; ++j) {
    turns.cosine[j] = kRingRadius * portableCos(double(angle));
    turns.sine[j] = kRingRadius * portableSin(double(angle));
    angle = float(angle + kPointAngleStep);
  }
  return turns;
}

const RingTurns ringTurns = makeRingTurns();

bool expandLogo() {
  // The logo's bytes are a generated asset: a logo of another size would be read past its end.
  if (logoBitmapSize != static_cast<unsigned long>(kLogoWidth + 7) / 8 * kLogoHeight) {
    fatalError("the embedded logo is not 496 x 143 bits");
  }
  expandBitmap(&logoImage, logoBitmap, kLogoWidth, kLogoHeight);
  return true;
}

// A ring point seen by the camera, or the hidden marker when it is not in front of it.
TunnelPoint projectRingPoint(const Camera& camera, const Vec3& centre, const Vec3& a,
                             const Vec3& b, int j) {
  const double ca = ringTurns.cosine[j];
  const double sa = ringTurns.sine[j];
  Vec3 point{float(centre.x + ca * a.x + sa * b.x), float(centre.y + ca * a.y + sa * b.y),
             float(centre.z + ca * a.z + sa * b.z)};
  Vec3 q = transformPoint(camera.viewMatrix, point);
  if (!(q.z > 1.0f)) return TunnelPoint{0.0f, 0.0f, kHiddenW};
  return TunnelPoint{camera.centreX + camera.scaleX * q.x / q.z,
                     camera.centreY - camera.scaleY * q.y / q.z, 1.0f / q.z};
}

#if defined(__SSE2__)
// Points j .. j + 3 of one coordinate: float(centre + ca a + sa b), summed in doubles, two lanes
// at a time, in the plain form's order.
__m128 ringCoordinates(float centre, float a, float b, int j) {
  const __m128d c = _mm_set1_pd(centre), av = _mm_set1_pd(a), bv = _mm_set1_pd(b);
  auto pair = [&](int i) {
    return _mm_cvtpd_ps(
        _mm_add_pd(_mm_add_pd(c, _mm_mul_pd(_mm_loadu_pd(ringTurns.cosine + i), av)),
                   _mm_mul_pd(_mm_loadu_pd(ringTurns.sine + i), bv)));
  };
  return _mm_movelh_ps(pair(j), pair(j + 2));
}

}  // namespace

// The plain form four points at a time: the same products, sums and quotients in float lanes.
// Hidden lanes are divided too, and their results dropped.
void projectTunnelRingSse2(const Camera& camera, const Vec3& centre, const Vec3& a, const Vec3& b,
                     TunnelPoint* out) {
  const float* m = camera.viewMatrix.m;
  auto dot = [&](__m128 x, __m128 y, __m128 z, int r) {
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[r]), x),
                                            _mm_mul_ps(_mm_set1_ps(m[r + 3]), y)),
                                 _mm_mul_ps(_mm_set1_ps(m[r + 6]), z)),
                      _mm_set1_ps(m[r + 9]));
  };
  alignas(16) float xs[kRingLanes], ys[kRingLanes], ws[kRingLanes];
  for (int j = 0; j < kRingLanes; j += 4) {
    const __m128 px = ringCoordinates(centre.x, a.x, b.x, j);
    const __m128 py = ringCoordinates(centre.y, a.y, b.y, j);
    const __m128 pz = ringCoordinates(centre.z, a.z, b.z, j);
    const __m128 qx = dot(px, py, pz, 0), qy = dot(px, py, pz, 1), qz = dot(px, py, pz, 2);
    const __m128 front = _mm_cmpgt_ps(qz, _mm_set1_ps(1.0f));
    const __m128 x = _mm_add_ps(_mm_set1_ps(camera.centreX),
                                _mm_div_ps(_mm_mul_ps(_mm_set1_ps(camera.scaleX), qx), qz));
    const __m128 y = _mm_sub_ps(_mm_set1_ps(camera.centreY),
                                _mm_div_ps(_mm_mul_ps(_mm_set1_ps(camera.scaleY), qy), qz));
    const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), qz);
    _mm_store_ps(xs + j, _mm_and_ps(front, x));
    _mm_store_ps(ys + j, _mm_and_ps(front, y));
    _mm_store_ps(ws + j, _mm_or_ps(_mm_and_ps(front, w),
                                   _mm_andnot_ps(front, _mm_set1_ps(kHiddenW))));
  }
  for (int j = 0; j < kTunnelRingPoints; ++j) out[j] = TunnelPoint{xs[j], ys[j], ws[j]};
}
#else
}  // namespace
#endif

void projectTunnelRingScalar(const Camera& camera, const Vec3& centre, const Vec3& a,
                             const Vec3& b, TunnelPoint* out) {
  for (int j = 0; j < kTunnelRingPoints; ++j) out[j] = projectRingPoint(camera, centre, a, b, j);
}

void projectTunnelRing(const Camera& camera, const Vec3& centre, const Vec3& a, const Vec3& b,
                       TunnelPoint* out, bool plain) {
  (plain ? projectTunnelRingScalar : sceneKernels().projectTunnelRing)(camera, centre, a, b, out);
}

Image logoImage;
TunnelPoint tunnelPoints[kTunnelRingPoints];

// After logoImage in this file, so its (constant) construction has happened.
static const bool logoExpanded = expandLogo();

void setupTitle() {
  if (titleImage.pixels != nullptr) return;  // made by an earlier run in this process
  makeTextImage(font, &titleImage, titleText, 0xFFFFFF, kTitleSpacing);
  blurImage(&titleImage, 0.0f, 0.8f, 0.8f, 0.8f);
}

Vec3 helixPoint(float s) {
  return Vec3{float(100.0 * portableCos(0.02 * s)), float(100.0 * portableSin(0.02 * s)), s};
}

void drawTunnelRing(Image* picture, const TunnelPoint* points, uint32_t colour) {
  // Every dot is planned first (a hidden point's is refused: its radius is far too large), then
  // dots and lines are drawn in turn, each line after its dot.
  float x[kTunnelRingPoints], y[kTunnelRingPoints], radius[kTunnelRingPoints];
  for (int j = 0; j < kTunnelRingPoints; ++j) {
    x[j] = points[j].x;
    y[j] = points[j].y;
    radius[j] = kDotRadius * points[j].w;
  }
  DiscRaster discs[kTunnelRingPoints];
  bool drawn[kTunnelRingPoints];
  planDiscs(picture->width, picture->height, x, y, radius, kTunnelRingPoints, colour, discs, drawn);
  const PixelKernels& kernels = pixelKernels();
  for (int j = 0; j < kTunnelRingPoints; ++j) {
    const TunnelPoint& p = points[j];
    if (!(p.w < 1.0f)) continue;
    if (drawn[j]) kernels.discFill(picture->pixels, picture->pitch, discs[j]);
    const TunnelPoint& previous = points[j == 0 ? kTunnelRingPoints - 1 : j - 1];
    if (previous.w < 1.0f) drawLine(kernels, picture, p.x, p.y, previous.x, previous.y, colour);
  }
}

void drawHelixTunnel(Image* picture, float t, float brightness) {
  // The camera keeps its 640 x 480 construction viewport: the vanishing point sits at y = 240,
  // below the picture's middle, which is how the tunnel was composed.
  Camera camera;
  float u = 10.0f * t;
  camera.position.value = helixPoint(u);
  camera.target.value = helixPoint(u + 100.0f);
  camera.fov.value = kTunnelFov;
  camera.updateView();

  // Rings sit at path parameters that are multiples of 10, fixed in the world; the ten farthest
  // ramp up from dark with frac so that no ring pops in as k steps.
  const float z = camera.position.value.z;
  const int32_t k = int32_t(0.1 * z);
  const float frac = float(0.1 * z - k);
  int32_t m = 10 * k + 690;
  for (int i = 0; i < kRings; ++i, m -= 10) {
    int32_t level = i > 9 ? 255 : int32_t((i + frac) * 25.5);
    int32_t g = int32_t(level * brightness * 0.8);
    uint32_t colour = uint32_t(g) * 0x010101u;

    Vec3 p0 = helixPoint(float(m));
    Vec3 p1 = helixPoint(float(m + 1));
    Vec3 d = vec3Sub(p1, p0);
    vec3DivideBy(d, vec3Length(d));
    // kAxisY x D, deliberately not normalised: the ring radius breathes along the helix.
    Vec3 a{d.z, 0.0f, -d.x};
    Vec3 b = vec3Cross(d, a);

    projectTunnelRing(camera, p0, a, b, tunnelPoints);
    drawTunnelRing(picture, tunnelPoints, colour);
  }
}

int32_t titleX(int32_t titleWidth) { return (kPictureWidth - titleWidth) / 2; }

int tunnelOverlays(int32_t variant, float progress, TunnelOverlay* out) {
  auto strip = [](const LogoStrip& s, int32_t x, float weight, bool scaled) {
    return TunnelOverlay{&logoImage, s.sourceX, s.width, x, kLogoStripY, weight, scaled};
  };
  auto title = [](float weight) {
    return TunnelOverlay{&titleImage, 0, titleImage.width, titleX(titleImage.width), kTitleY,
                         weight, true};
  };
  const float c = clamp01(2.0f * progress);
  switch (variant) {
    case 2: {
      // Both side strips swing in with an overshoot: s peaks at 262 (progress 0.6916) and ends
      // at 200.29, which puts them at their rest positions for the next row.
      float s = float(262.0 * portableSin(2.2713714885454204 * progress));
      out[0] = strip(kLeftStrip, int32_t(s - 130.0f), progress, true);
      out[1] = strip(kRightStrip, int32_t(660.0f - s), progress, true);
      return 2;
    }
    case 3:
      out[0] = strip(kLeftStrip, kLeftStrip.restX, 1.0f, false);
      out[1] = strip(kRightStrip, kRightStrip.restX, 1.0f, false);
      out[2] = strip(kMiddleStrip, kMiddleStrip.restX, c, true);
      return 3;
    case 4:
      out[0] = strip(kLeftStrip, kLeftStrip.restX, 1.0f, false);
      out[1] = strip(kRightStrip, kRightStrip.restX, 1.0f, false);
      out[2] = strip(kMiddleStrip, kMiddleStrip.restX, 1.0f, false);
      out[3] = title(c);
      return 4;
    case 5: {
      const float fade = 1.0f - progress;
      out[0] = strip(kLeftStrip, kLeftStrip.restX, fade, true);
      out[1] = strip(kRightStrip, kRightStrip.restX, fade, true);
      out[2] = strip(kMiddleStrip, kMiddleStrip.restX, fade, true);
      out[3] = title(fade);
      return 4;
    }
    default:
      return 0;
  }
}

void tunnelScene(Image* picture, float /*time*/, float runTime, float progress,
                 float /*frameDelta*/, int32_t variant) {
  clearImage(picture, 0x000000);

  if (variant == 1) drawHelixTunnel(picture, runTime, progress);
  if (variant >= 2 && variant <= 4) drawHelixTunnel(picture, runTime, 1.0f);
  if (variant == 5) drawHelixTunnel(picture, runTime, 1.0f - progress);

  // The stripes run after the tunnel, so they modulate it too.
  rowNoisePass(picture, float(runTime * 0.33), 0, 0, kPictureWidth, kPictureHeight,
               variant == 0 ? progress : 1.0f);

  TunnelOverlay overlays[kMaxTunnelOverlays];
  int count = tunnelOverlays(variant, progress, overlays);
  for (int i = 0; i < count; ++i) {
    const TunnelOverlay& o = overlays[i];
    if (o.scaled)
      blitAddScaled(o.image, picture, o.sourceX, 0, o.x, o.y, o.width, o.image->height, o.weight);
    else
      blitAdd(o.image, picture, o.sourceX, 0, o.x, o.y, o.width, o.image->height);
  }
}
