// The back-face cull: the AVX2 form against the plain one bit for bit.
#include "engine3d/face_cull.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "base/kernel_level.h"

#if defined(__x86_64__) && defined(__SSE2__)
namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Meshes of 1 to 40 faces (whole groups of eight and part ones), random view points and normals
// with the edge paths among them: a face seen exactly edge-on, a zero normal and a NaN point. Every
// entry the plain form writes and the count it keeps.
TEST(FaceCull, Avx2MatchesPlain) {
  if (bestKernelLevel() < KernelLevel::Avx2) GTEST_SKIP() << "no AVX2 here";
  std::mt19937 random(12);
  std::uniform_real_distribution<float> spread(-100.0f, 100.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int faces = 1; faces <= 40; ++faces) {
    Mesh mesh(12, faces);
    std::vector<Vec3> view(12);
    for (Vec3& p : view) p = {spread(random), spread(random), spread(random)};
    // Face 0 lies in the plane x = 0, which holds the eye: with the normal (1, 0, 0) kept as it is,
    // its sum is exactly 0. Face 1 has a point that is not a number.
    view[0] = {0, 0, 10};
    view[1] = {0, 1, 10};
    view[2] = {0, -1, 12};
    view[3].y = nan;
    for (int32_t j = 0; j < faces; ++j) {
      std::uniform_int_distribution<int32_t> anyPoint(0, 11);
      mesh.faces[j] = {anyPoint(random), anyPoint(random), anyPoint(random), 0, 0, 0, 0};
      mesh.faceNormals[j] = {spread(random), spread(random), spread(random)};
    }
    mesh.faces[0] = {0, 1, 2, 0, 0, 0, 0};
    mesh.faceNormals[0] = {1, 0, 0};
    if (faces > 1) mesh.faces[1] = {3, 4, 5, 0, 0, 0, 0};
    if (faces > 2) mesh.faceNormals[2] = {-0.0f, -1, -0.0f};
    if (faces > 5) mesh.faceNormals[5] = {0, 0, 0};
    CullView cull;
    for (float& m : cull.normalToView.m) m = spread(random) / 100;
    if (faces % 3 == 0) cull.normalToView = Matrix34{};
    // A translation of -0 keeps a sum of -0 as it is, +0 makes it +0: face 2's normal gives such
    // sums under the identity.
    cull.normalToView.m[9] = cull.normalToView.m[11] = -0.0f;
    cull.normalToView.m[10] = 0.0f;
    cull.cullScaleX = 1.7f;
    cull.cullScaleY = 0.4f;

    std::vector<FaceListEntry> plain(faces), simd(faces);
    const int32_t kept = cullFacesPlain(mesh, view.data(), cull, plain.data());
    ASSERT_EQ(cullFacesAvx2(mesh, view.data(), cull, simd.data()), kept) << faces << " faces";
    for (int32_t i = 0; i < faces; ++i) {
      EXPECT_TRUE(sameBits(plain[i].key, simd[i].key)) << faces << " faces, entry " << i;
      EXPECT_EQ(plain[i].face, simd[i].face) << faces << " faces, entry " << i;
      EXPECT_TRUE(sameBits(plain[i].normal.x, simd[i].normal.x) &&
                  sameBits(plain[i].normal.y, simd[i].normal.y) &&
                  sameBits(plain[i].normal.z, simd[i].normal.z))
          << faces << " faces, entry " << i;
    }
    // The edge-on face goes and the NaN one stays.
    bool edgeOnKept = false, nanKept = false;
    for (int32_t i = 0; i < kept; ++i) {
      edgeOnKept |= plain[i].face == &mesh.faces[0];
      nanKept |= plain[i].face == &mesh.faces[1];
    }
    if (faces % 3 == 0) {
      EXPECT_FALSE(edgeOnKept) << faces << " faces";
    }
    if (faces > 1) {
      EXPECT_TRUE(nanKept) << faces << " faces";
    }
  }
}
#endif
