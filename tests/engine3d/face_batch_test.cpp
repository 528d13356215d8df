// The face batch: the colour plane's formula, and the AVX2 batch against the plain light and plane
// of each face bit for bit.
#include "engine3d/face_batch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "base/kernel_level.h"

TEST(FaceBatch, ColourStepsFollowThePlane) {
  // Red rises 100 over the 10 pixels to the right and green 50 over the 10 rows down; blue is flat.
  LitCorners lit{};
  lit.r[1] = 100;
  lit.g[2] = 50;
  const ColourSteps s = colourSteps(lit, {0, 0}, {10, 0}, {0, 10});
  EXPECT_EQ(s.dRdx, 10 * 65536);
  EXPECT_EQ(s.dRdy, 0);
  EXPECT_EQ(s.dGdx, 0);
  EXPECT_EQ(s.dGdy, 5 * 65536);
  EXPECT_EQ(s.dBdx, 0);
  EXPECT_EQ(s.dBdy, 0);
  // Three corners on a line span no plane: the steps are not numbers, truncated as the machine does.
  EXPECT_EQ(colourSteps(lit, {0, 0}, {10, 0}, {20, 0}).dRdx, INT32_MIN);
}

#if defined(__x86_64__) && defined(__SSE2__)
namespace {

Vec3 unit(Vec3 v) { return vec3DivideBy(v, vec3Length(v)); }

// Every value one column of the batch holds, for comparing a column with the plain form's face.
struct Column {
  float r[3], g[3], b[3];
  int32_t fixedR[3], fixedG[3], fixedB[3];
  int32_t steps[6];
};

Column columnOf(const FaceBatch& batch, int j) {
  Column c;
  for (int k = 0; k < 3; ++k) {
    c.r[k] = batch.r[k][j];
    c.g[k] = batch.g[k][j];
    c.b[k] = batch.b[k][j];
    c.fixedR[k] = batch.fixedR[k][j];
    c.fixedG[k] = batch.fixedG[k][j];
    c.fixedB[k] = batch.fixedB[k][j];
  }
  const int32_t steps[6] = {batch.dRdx[j], batch.dGdx[j], batch.dBdx[j],
                            batch.dRdy[j], batch.dGdy[j], batch.dBdy[j]};
  std::memcpy(c.steps, steps, sizeof steps);
  return c;
}

Column plainColumn(const FaceListEntry& entry, const VertexTerms* terms,
                   const ChannelColour& diffuse, const ChannelColour& specular) {
  const VertexTerms* corners[3] = {&terms[entry.face->a], &terms[entry.face->b],
                                   &terms[entry.face->c]};
  LitCorners lit;
  lightCornersScalar(corners, entry.normal, diffuse, specular, &lit);
  const ColourSteps s = colourSteps(lit, corners[0]->screen, corners[1]->screen, corners[2]->screen);
  Column c;
  std::memcpy(c.r, lit.r, sizeof c.r);
  std::memcpy(c.g, lit.g, sizeof c.g);
  std::memcpy(c.b, lit.b, sizeof c.b);
  std::memcpy(c.fixedR, lit.fixedR, sizeof c.fixedR);
  std::memcpy(c.fixedG, lit.fixedG, sizeof c.fixedG);
  std::memcpy(c.fixedB, lit.fixedB, sizeof c.fixedB);
  const int32_t steps[6] = {s.dRdx, s.dGdx, s.dBdx, s.dRdy, s.dGdy, s.dBdy};
  std::memcpy(c.steps, steps, sizeof steps);
  return c;
}

const uint32_t kTestColours[] = {0x000000, 0xFFFFFF, 0x406080, 0xC86432, 0x0A0B0C};

}  // namespace

// Batches of every length: each column as the plain light and plane make its face (random
// directions and screen points, and the edge paths: lit edge-on, a zero reflection, not a number,
// corners on one screen point or one line, and far off screen), the plain batch the same, and no
// column written past the last group of eight.
TEST(FaceBatch, Avx2MatchesPlain) {
  if (bestKernelLevel() < KernelLevel::Avx2) GTEST_SKIP() << "no AVX2 here";
  std::mt19937 random(11);
  std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
  std::uniform_real_distribution<float> screen(-100.0f, 740.0f);
  auto direction = [&] { return unit({spread(random), spread(random), spread(random)}); };
  const float nan = std::numeric_limits<float>::quiet_NaN();

  std::vector<VertexTerms> terms(2000);
  for (VertexTerms& t : terms) {
    t.fromLight = direction();
    t.fromEye = direction();
    t.screen = {screen(random), screen(random)};
  }
  const int special = 8;
  terms[0].fromLight = {1, 0, 0};
  terms[1].fromLight = {0, 0, 0};
  terms[2].fromLight = {nan, 0, 0};
  terms[3].fromEye = {nan, 0, 0};
  terms[4].screen = terms[5].screen = {320.0f, 160.0f};  // one screen point
  terms[6].screen = {330.0f, 160.0f};                    // on the line of 4 and 7
  terms[7].screen = {340.0f, 160.0f};
  terms[0].screen = {-3.0e9f, 2.0e9f};  // steps out of 32 bits

  std::vector<MeshFace> faces(600);
  std::uniform_int_distribution<int32_t> anyTerm(0, int32_t(terms.size()) - 1);
  std::uniform_int_distribution<int32_t> specialTerm(0, special - 1);
  for (size_t i = 0; i < faces.size(); ++i) {
    faces[i].a = anyTerm(random);
    faces[i].b = anyTerm(random);
    faces[i].c = anyTerm(random);
    if (i % 3 == 0) (i % 2 ? faces[i].b : faces[i].c) = specialTerm(random);
  }
  faces[1] = {4, 5, 6};
  faces[2] = {4, 6, 7};

  for (int call = 0; call < 400; ++call) {
    FaceListEntry entries[kFaceBatch];
    for (int j = 0; j < kFaceBatch; ++j) {
      const size_t f = call < 2 ? size_t(call + 1) : size_t(random() % faces.size());
      entries[j].face = &faces[f];
      entries[j].normal = call % 7 == 0 ? Vec3{0, 0, -1} : direction();
    }
    const int count = 1 + call % kFaceBatch;
    const ChannelColour diffuse = channels(kTestColours[call % 5]);
    const ChannelColour specular = channels(kTestColours[(call / 5) % 5]);
    FaceBatch simd, plain, untouched;
    std::memset(&simd, 0xA5, sizeof simd);
    std::memset(&untouched, 0xA5, sizeof untouched);
    lightBatchAvx2(entries, count, terms.data(), diffuse, specular, &simd);
    lightBatchPlain(entries, count, terms.data(), diffuse, specular, &plain);
    for (int j = 0; j < count; ++j) {
      const Column want = plainColumn(entries[j], terms.data(), diffuse, specular);
      const Column got = columnOf(simd, j), gotPlain = columnOf(plain, j);
      ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << "call " << call << " face " << j;
      ASSERT_EQ(std::memcmp(&want, &gotPlain, sizeof want), 0) << "call " << call << " face " << j;
    }
    const Column rest = columnOf(untouched, 0);
    for (int j = (count + 7) / 8 * 8; j < kFaceBatch; ++j) {
      const Column got = columnOf(simd, j);
      ASSERT_EQ(std::memcmp(&rest, &got, sizeof rest), 0) << "call " << call << " column " << j;
    }
  }
}
#endif
