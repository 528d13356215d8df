// The opening scene: flickering stripes, a wire tunnel flown through along a helix, the logo's
// three strips and the music title. Timeline rows 0 to 5 (variants 0 to 5).
#pragma once

#include <cstdint>

#include "engine3d/math3d.h"
#include "gfx2d/image.h"

struct Camera;

// The 496 x 143 logo, white on black, expanded from its 1-bit asset before the driver starts.
// Also drawn by the finale; read-only after static initialisation.
extern Image logoImage;
// The logo's three strips, drawn by the opening and again by the finale: source columns and rest
// positions (the right strip rests 9 pixels right of touching the middle one), at row kLogoStripY.
struct LogoStrip {
  int32_t sourceX, width, restX;
};
constexpr LogoStrip kLeftStrip{0, 110, 70};
constexpr LogoStrip kMiddleStrip{110, 270, 180};
constexpr LogoStrip kRightStrip{380, 116, 459};
constexpr int32_t kLogoStripY = 89;
// The top row of the music title (titleImage), in the opening and the finale.
constexpr int32_t kTitleY = 280;

// One projected ring point: screen position and w = 1 / camera depth. A point not in front of the
// camera holds (0, 0, 666); any w not below 1 counts as hidden.
struct TunnelPoint {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
};
constexpr int kTunnelRingPoints = 30;
// Rewritten for every ring; meaningless between rings.
extern TunnelPoint tunnelPoints[kTunnelRingPoints];

// Renders the title with the global font (which must be built) into titleImage the first time;
// later calls keep it.
void setupTitle();

// The scene's timeline entry; reads only picture, runTime, progress and variant.
void tunnelScene(Image* picture, float time, float runTime, float progress, float frameDelta,
                 int32_t variant);

// The camera's path: (100 cos(0.02 s), 100 sin(0.02 s), s), one turn every 314.16 units of s.
Vec3 helixPoint(float s);

// The tunnel at path time t (seconds) and brightness 0..1: 71 rings of 30 points, farthest first.
void drawHelixTunnel(Image* picture, float t, float brightness);

// The ring about centre spanned by a and b (its points at fixed angles) as the camera sees it,
// into out[0 .. kTunnelRingPoints - 1]. SSE2 lanes give the plain form's bits; plain or the scalar
// kernel level asks for the plain form.
void projectTunnelRing(const Camera& camera, const Vec3& centre, const Vec3& a, const Vec3& b,
                       TunnelPoint* out, bool plain = false);
void projectTunnelRingScalar(const Camera& camera, const Vec3& centre, const Vec3& a,
                             const Vec3& b, TunnelPoint* out);
#if defined(__SSE2__)
void projectTunnelRingSse2(const Camera& camera, const Vec3& centre, const Vec3& a, const Vec3& b,
                           TunnelPoint* out);
#endif

// One ring from tunnelPoints as projected: a soft dot per visible point, then a line to the
// previous point (the last for the first) when that is visible too, so hidden points open the ring.
void drawTunnelRing(Image* picture, const TunnelPoint* points, uint32_t colour);

// One additive blit of the logo strips or the title, as the row's table gives it.
struct TunnelOverlay {
  const Image* image = nullptr;
  int32_t sourceX = 0;
  int32_t width = 0;  // source columns; the whole height is used
  int32_t x = 0;
  int32_t y = 0;
  float weight = 1.0f;
  bool scaled = false;  // blitAddScaled with weight, else blitAdd
};
constexpr int kMaxTunnelOverlays = 4;
// Fills out with the variant's blits in drawing order (left, right, middle strip, title); returns
// how many.
int tunnelOverlays(int32_t variant, float progress, TunnelOverlay* out);

// x of the centred title: (640 - width) / 2, rounded toward zero.
int32_t titleX(int32_t titleWidth);
