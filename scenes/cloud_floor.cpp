// Cloud floor and sky scene (timeline row 13): ray-cast floor and sky, tiles, credits.
#include "scenes/cloud_floor.h"

#include <cmath>

#include "shared/globals.h"
#include "assets/texts.h"
#include "engine3d/camera.h"
#include "engine3d/mesh_builders.h"
#include "engine3d/renderer.h"
#include "engine3d/scene_object.h"
#include "base/colour.h"
#include "gfx2d/blit.h"
#include "gfx2d/blur.h"
#include "gfx2d/font.h"
#include "gfx2d/image.h"
#include "base/portable_math.h"
#include "scenes/clouds.h"
#include "scenes/floor_fill.h"
#include "scenes/kernels.h"

namespace {

constexpr int kBlockRows = kRayRows - 1;
constexpr int kBlockColumns = kRayColumns - 1;
constexpr float kNoHit = 666666.0f;      // distance assumed for a ray that hits neither plane
constexpr float kWideView = 2.1991148f;  // 0.7 pi: the tiles' lens; the rays use a narrower one

// Colours of the credit images: two lines, then names 1..6.
constexpr uint32_t kCreditColours[kCreditImages] = {0xFFFFFF, 0xFFFFFF, 0xA0A0A0, 0xE0E0E0,
                                                    0xE0E0E0, 0xE0E0E0, 0xE0E0E0, 0x70B0FF};

// Credit line k starts fading in at runTime k; the names end 10 pixels from the right edge.
struct CreditPlacement {
  int image;
  bool rightAligned;  // x = 630 - width, otherwise x = 10
  int y;
};
constexpr CreditPlacement kCredits[] = {
    {0, false, 140}, {1, false, 210}, {2, true, 105}, {3, true, 140},
    {7, true, 175},  {5, true, 210},  {4, true, 245}, {6, true, 280},
};

// Truncating 16.16 conversion. Far hits do not fit 32 bits; only bits 16..23 are read, and those
// cells are nearly white, so they wrap modulo 2^32 (non-finite values give 0).
int32_t toFixed16(float x) {
  if (!(std::fabs(x) < 9.0e18f)) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(x)));
}

int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

Plane floorPlane = {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
Plane ceilingPlane = {{0.0f, 100.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};
RayCell rayGrid[kRayRows][kRayColumns];
Mesh* tileMesh = nullptr;
Image creditImages[kCreditImages];

void setupFloorScene() {
  // The clouds are drawn again on every run: the random sequence they take from is shared with
  // the trees, which come after.
  buildSkyPalette();
  for (NoiseOctave& octave : noiseOctaves) makeNoiseGrid(octave.current);
  buildCloudTexture();
  if (tileMesh != nullptr) return;  // the rest is made once per process
  tileMesh = makeBox(1.0f, 0.1f, 1.0f);
  for (int k = 0; k < kCreditImages; ++k) {
    makeTextImage(font, &creditImages[k], creditTexts[k], kCreditColours[k], 0);
    blurImage(&creditImages[k], 0.0f, 0.8f, 0.8f, 0.8f);
  }
}

bool intersectPlane(const Plane& plane, Vec3 origin, Vec3 direction, float* distance) {
  const Vec3& n = plane.normal;
  const float f = n.x * direction.x + n.y * direction.y + n.z * direction.z;
  if (f == 0) return false;
  const Vec3 d = {origin.x - plane.point.x, origin.y - plane.point.y, origin.z - plane.point.z};
  *distance = -(n.x * d.x + n.y * d.y + n.z * d.z) / f;
  return *distance > 0;
}

RayCell castGridRay(Vec3 origin, Vec3 dir, const Matrix34& view, float runTime) {
  const Plane* planes[2] = {&floorPlane, &ceilingPlane};
  float best = kNoHit;
  int32_t surface = -1;
  for (int p = 0; p < 2; ++p) {
    float distance = 0.0f;
    if (intersectPlane(*planes[p], origin, dir, &distance) && distance < best) {
      best = distance;
      surface = p;
    }
  }
  const Vec3 hit = vec3Add(origin, vec3Scale(dir, best));

  // Fog by view depth: the floor (y 0) is clear up to a depth of about 3.1, the sky to about 317.
  const Vec3 q = transformPoint(view, hit);
  float b = (hit.y + 1) * 800 / q.z;
  if (!(b > 0)) b = 0;  // also a depth that is not a number
  if (b > 255) b = 255;

  RayCell cell{surface, 0, 0, static_cast<int32_t>(b * 65536)};
  if (surface == 0) {
    // The floor ripples: the texture is looked up a little along the ray, back or forth.
    const float d2 = static_cast<float>(best + 0.3 * portableSin(9 * hit.z + 0.9 * runTime) *
                                                   portableSin(10 * hit.x + runTime));
    const Vec3 h2 = vec3Add(origin, vec3Scale(dir, d2));
    cell.u = toFixed16(100 * h2.x * 65536);
    cell.v = toFixed16(100 * h2.z * 65536);
  } else if (surface == 1) {
    cell.u = toFixed16(hit.x * 65536);
    cell.v = toFixed16((hit.z + 10 * runTime) * 65536);  // the sky scrolls 10 units a second
  }
  return cell;
}

void fillRayGridBlocks(Image* picture) {
  fillRayGridBlocks(picture, sceneKernels().fillFloorBlock, sceneKernels().fillSkyBlock);
}

void fillRayGridBlocks(Image* picture, BlockFill floorFill, BlockFill skyFill) {
  const int width = picture->width;
  for (int br = 0; br < kBlockRows; ++br) {
    for (int bc = 0; bc < kBlockColumns; ++bc) {
      const RayCell& tl = rayGrid[br][bc];
      const RayCell& tr = rayGrid[br][bc + 1];
      const RayCell& bl = rayGrid[br + 1][bc];
      const RayCell& bottomRight = rayGrid[br + 1][bc + 1];
      BlockEdges& e = blockEdges;
      e.uLeft = tl.u, e.vLeft = tl.v, e.shadeLeft = tl.shade;
      e.uLeftStep = wrapSub(bl.u, tl.u) >> 4, e.vLeftStep = wrapSub(bl.v, tl.v) >> 4;
      e.shadeLeftStep = (bl.shade - tl.shade) >> 4;
      e.uRight = tr.u, e.vRight = tr.v, e.shadeRight = tr.shade;
      e.uRightStep = wrapSub(bottomRight.u, tr.u) >> 4,
      e.vRightStep = wrapSub(bottomRight.v, tr.v) >> 4;
      e.shadeRightStep = (bottomRight.shade - tr.shade) >> 4;
      uint32_t* block = picture->pixels + (kFloorBlockSize * br) * width + kFloorBlockSize * bc;
      // The top-left corner alone picks the surface, even where the block straddles the horizon.
      (tl.surface == 0 ? floorFill : skyFill)(block, width);
    }
  }
}

void floorScene(Image* picture, float /*time*/, float runTime, float /*progress*/,
                float /*frameDelta*/, int32_t /*variant*/) {
  Camera camera;
  camera.setScreenSize(kPictureWidth, kPictureHeight);
  const Vec3 origin = {0.0f, 2.0f, runTime};  // one unit forward a second
  camera.position.value = origin;
  camera.target.value = Vec3{1.2f, 1.3f, runTime + 1};
  camera.fov.value = kWideView;
  camera.updateView();

  // Corner rays through the view rotation's transpose, focal scaling included: camera-space
  // directions (+-t, +-2t, 1) with t = tan(0.15 pi), a narrower lens than the tiles'.
  Matrix34 inverse = camera.viewMatrix;
  inverse.m[9] = inverse.m[10] = inverse.m[11] = 0.0f;
  rigidInverse(inverse);
  const Vec3 a = vec3Normalised(transformPoint(inverse, Vec3{-1.0f, 1.0f, 1.0f}));
  const Vec3 b = vec3Normalised(transformPoint(inverse, Vec3{1.0f, 1.0f, 1.0f}));
  const Vec3 c = vec3Normalised(transformPoint(inverse, Vec3{-1.0f, -1.0f, 1.0f}));
  const Vec3 hStep = {static_cast<float>((b.x - a.x) * 0.0015625 * 16),
                      static_cast<float>((b.y - a.y) * 0.0015625 * 16),
                      static_cast<float>((b.z - a.z) * 0.0015625 * 16)};
  const Vec3 vStep = {static_cast<float>((c.x - a.x) * 0.003125 * 16),
                      static_cast<float>((c.y - a.y) * 0.003125 * 16),
                      static_cast<float>((c.z - a.z) * 0.003125 * 16)};

  Vec3 rowStart = a;
  for (int r = 0; r < kRayRows; ++r) {
    Vec3 ray = rowStart;
    for (int col = 0; col < kRayColumns; ++col) {
      rayGrid[r][col] = castGridRay(origin, vec3Normalised(ray), camera.viewMatrix, runTime);
      ray = vec3Add(ray, hStep);
    }
    rowStart = vec3Add(rowStart, vStep);
  }
  fillRayGridBlocks(picture);

  PointLight light;
  light.position.value = camera.position.value;
  for (int r = 0; r < 10; ++r) {
    for (int col = 0; col < 10; ++col) {
      tileMesh->position.value =
          Vec3{static_cast<float>(-15 + 3 * r), 0.0f, static_cast<float>(3 * col)};
      tileMesh->updateLocalMatrix();
      renderMesh(picture, camera, *tileMesh, light, packRgb(5 * r, 5 * col, 5 * (r + col)),
                 0xE0E0E0, kBlendWrite, false);
    }
  }

  for (int k = 0; k < kCreditImages; ++k) {
    const CreditPlacement& at = kCredits[k];
    const Image& text = creditImages[at.image];
    const int x = at.rightAligned ? kPictureWidth - 10 - text.width : 10;
    blitAddScaled(&text, picture, 0, 0, x, at.y, text.width, text.height,
                  smoothRamp2(runTime - (k + 1)));
  }
}
