// The finale: lattice cells in front of the camera become records, sorted far to near and drawn as
// posed cubes, under the row flicker and the logo strips and title of the opening.
#include "scenes/cube_lattice.h"

#include <cmath>

#include "shared/globals.h"
#include "audio/music.h"
#include "engine3d/face_sort.h"
#include "engine3d/mesh_builders.h"
#include "engine3d/renderer.h"
#include "base/colour.h"
#include "gfx2d/blit.h"
#include "gfx2d/noise.h"
#include "base/portable_math.h"
#include "scenes/opening.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kWideFov = 2.1991148f;  // 0.7 pi

constexpr int kLatticeSize = 5;
constexpr float kCellSpacing = 5;

// The logo's three strips at their rest positions of the opening, in the opening's drawing order.
constexpr LogoStrip kLogoStrips[] = {kLeftStrip, kRightStrip, kMiddleStrip};

uint32_t sortHistogram[257];

}  // namespace

Mesh* cubeMesh = nullptr;
CubeRecord cubeRecords[kCubeRecordCapacity];
CubeRecord cubeSortBuffer[kCubeRecordCapacity];
int32_t cubeRecordCount = 0;

void setupCubeScene() {
  if (cubeMesh == nullptr) cubeMesh = makeBox(1, 1, 1);
}

CubeFactors cubeFactors(int32_t variant, float p) {
  switch (variant) {
    case 0:
      return {1, 1, p};
    case 2:
      return {1 - 0.5f * p, 1 - 0.5f * p, 1 - 0.5f * p};
    case 3:
      return {0.5f - 0.5f * p, 1 - p, 0.5f - 0.5f * p};
    default:
      // Variant 1, and the full look for any variant the timeline does not use.
      return {1, 1, 1};
  }
}

void radixSortCubes(CubeRecord* records, CubeRecord* scratch, int32_t count) {
  radixSortOnKey(records, scratch, count, sortHistogram);
}

int32_t buildCubeRecords(const Matrix34& viewMatrix, float a, float f, CubeRecord* out) {
  int32_t count = 0;
  for (int ix = 0; ix < kLatticeSize; ++ix) {
    for (int iy = 0; iy < kLatticeSize; ++iy) {
      // The lattice breathes sideways, each layer of constant iy a little behind the one below.
      float stretch = 2 - portableCos(0.1 * iy + a);
      for (int iz = 0; iz < kLatticeSize; ++iz) {
        Vec3 centre{float(kCellSpacing * (ix - 2.5) * stretch), float(kCellSpacing * (iy - 2.5)),
                    float(kCellSpacing * (iz - 2.5))};
        Vec3 v = transformPoint(viewMatrix, centre);
        if (v.z <= 0) continue;
        CubeRecord& record = out[count++];
        record.key = 1 / v.z;
        record.colour = packRgb(truncToInt32((5 + 2 * ix) * f), truncToInt32((5 + 2 * iy) * f),
                                truncToInt32((5 + 2 * iz) * f));
        record.position = centre;
        float s = 2 + portableSin(ix + iy + iz + a);
        record.scale = {s, s, s};
        Quat aboutX = quatFromAxisAngle(kAxisX, 0.1 * (ix - iz) + 3 * a);
        Quat aboutY = quatFromAxisAngle(kAxisY, 0.1 * (iy + iz) + 3.1 * a);
        quatMultiply(record.rotation, aboutX, aboutY);
      }
    }
  }
  return count;
}

void cubeScene(Image* picture, float, float runTime, float progress, float, int32_t variant) {
  const CubeFactors factors = cubeFactors(variant, progress);
  const float f = factors.colour;
  // The music ends a second before the picture does.
  if (variant == 3) FMUSIC_StopSong(song);

  float a = 0.25f * runTime;
  Camera camera;
  camera.setScreenSize(kPictureWidth, kPictureHeight);
  camera.target.value = {0, 0, 0};
  camera.fov.value = kWideFov;
  PointLight light;

  clearImage(picture, packRgb(truncToInt32(8 * f), truncToInt32(32 * f), truncToInt32(16 * f)));

  // Around the lattice in the x-y plane at 20 to 40 units, swinging up to a quarter turn toward +z
  // and -z.
  float elevation = (kPi / 2) * portableSin(a);
  float distance = 30 - 10 * portableCos(a);
  camera.position.value = {distance * (portableCos(a) * portableCos(elevation)),
                           distance * (portableSin(a) * portableCos(elevation)),
                           distance * portableSin(elevation)};
  camera.updateView();
  light.position.value = vec3Add(camera.position.value, {0, 5, 0});

  cubeRecordCount = buildCubeRecords(camera.viewMatrix, a, f, cubeRecords);
  radixSortCubes(cubeRecords, cubeSortBuffer, cubeRecordCount);
  // There is no depth buffer: far to near, nearer cubes cover farther ones.
  const int32_t grey = truncToInt32(32 * f);
  for (int32_t i = 0; i < cubeRecordCount; ++i) {
    const CubeRecord& record = cubeRecords[i];
    cubeMesh->position.value = record.position;
    cubeMesh->scale.value = record.scale;
    cubeMesh->rotation.value = record.rotation;
    cubeMesh->updateLocalMatrix();
    renderMesh(picture, camera, *cubeMesh, light, record.colour, packGrey(grey), kBlendWrite,
               false);
  }

  // The flicker goes under the logo and the title, which stay steady.
  rowNoisePass(picture, 0.33 * a, 0, 0, kPictureWidth, kPictureHeight, factors.noise);
  const float h = factors.overlay;
  for (const LogoStrip& strip : kLogoStrips)
    blitAddScaled(&logoImage, picture, strip.sourceX, 0, strip.restX, kLogoStripY, strip.width,
                  logoImage.height, h);
  blitAddScaled(&titleImage, picture, 0, 0, titleX(titleImage.width), kTitleY, titleImage.width,
                titleImage.height, h);
}
