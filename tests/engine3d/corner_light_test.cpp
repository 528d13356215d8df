// Corner light: the plain form's clamps and terms, and the SSE2 form against it bit for bit.
#include "engine3d/corner_light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

Vec3 unit(Vec3 v) { return vec3DivideBy(v, vec3Length(v)); }

VertexTerms termsWith(Vec3 fromLight, Vec3 fromEye) {
  VertexTerms t{};
  t.fromLight = fromLight;
  t.fromEye = fromEye;
  return t;
}

}  // namespace

TEST(CornerLight, PlainFormLightsAndClamps) {
  // The face looks down -z. Corner 0 is lit head on and the eye looks along the reflection: full
  // diffuse and full specular, clamped at 250. Corner 1 is lit from behind and the eye looks away
  // from the reflection: the floor of 5. Corner 2 is lit at 60 degrees and the eye looks across
  // the reflection: half the diffuse and no specular.
  const Vec3 n{0, 0, -1};
  const VertexTerms t[3] = {termsWith({0, 0, 1}, {0, 0, 1}), termsWith({0, 0, -1}, {0, 0, -1}),
                            termsWith(unit({std::sqrt(3.0f), 0, 1}), {0, 1, 0})};
  const VertexTerms* corners[3] = {&t[0], &t[1], &t[2]};
  LitCorners lit;
  lightCornersScalar(corners, n, channels(0xC86432), channels(0x808080), &lit);
  EXPECT_EQ(lit.r[0], 250.0f);                // 200 + 128
  EXPECT_FLOAT_EQ(lit.g[0], 100.0f + 128.0f);  // under the ceiling
  EXPECT_EQ(lit.fixedG[0], int32_t(lit.g[0] * 65536));
  EXPECT_EQ(lit.r[1], 5.0f);
  EXPECT_EQ(lit.b[1], 5.0f);
  EXPECT_NEAR(lit.r[2], 100.0f, 1e-3f);
  EXPECT_NEAR(lit.b[2], 25.0f, 1e-3f);
}

namespace {

// Random unit directions, then the ones that take the edge paths: lit exactly edge-on, a zero
// reflection, and not a number.
std::vector<VertexTerms> testTerms(std::mt19937& random) {
  std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
  auto direction = [&] { return unit({spread(random), spread(random), spread(random)}); };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<VertexTerms> terms;
  for (int i = 0; i < 3000; ++i) terms.push_back(termsWith(direction(), direction()));
  terms.push_back(termsWith({1, 0, 0}, {0, 0, 1}));
  terms.push_back(termsWith({0, 0, 0}, {0, 1, 0}));
  terms.push_back(termsWith({nan, 0, 0}, {0, 0, 1}));
  terms.push_back(termsWith({0, 0, 1}, {nan, 0, 0}));
  return terms;
}

const uint32_t kTestColours[] = {0x000000, 0xFFFFFF, 0x406080, 0xC86432, 0x0A0B0C};

}  // namespace

#if defined(__SSE2__)
TEST(CornerLight, Sse2MatchesScalar) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
  auto direction = [&] { return unit({spread(random), spread(random), spread(random)}); };
  const std::vector<VertexTerms> terms = testTerms(random);
  for (size_t i = 0; i + 3 <= terms.size(); ++i) {
    const VertexTerms* corners[3] = {&terms[i], &terms[i + 1], &terms[i + 2]};
    const Vec3 n = i % 5 == 0 ? Vec3{0, 0, -1} : direction();
    const ChannelColour diffuse = channels(kTestColours[i % 5]);
    const ChannelColour specular = channels(kTestColours[(i / 5) % 5]);
    LitCorners plain, simd;
    lightCornersScalar(corners, n, diffuse, specular, &plain);
    lightCornersSse2(corners, n, diffuse, specular, &simd);
    ASSERT_EQ(std::memcmp(&plain, &simd, sizeof plain), 0) << "corners from " << i;
  }
}
#endif
