// Per-vertex terms: the SSE2 form against the plain one, bit for bit, with the vertices that clip.
#include "engine3d/vertex_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

std::vector<Vec3> testVertices() {
  std::mt19937 random(99);
  std::uniform_real_distribution<float> spread(-400.0f, 400.0f);
  std::vector<Vec3> v;
  for (int i = 0; i < 997; ++i) v.push_back({spread(random), spread(random), spread(random)});
  // On the planes, behind the eye, at the eye, huge, and not a number.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Vec3 special[] = {{1, 1, 1},     {-1, -1, 1},  {0, 0, 1},     {0, 0, 0},   {5, -5, 0},
                          {3, 2, -0.0f}, {1e30f, 0, 2}, {0, -1e30f, 2}, {nan, 0, 5}, {0, nan, 5},
                          {0, 0, nan},   {inf, 1, 2},  {1, 1, inf},   {0.5f, 0.5f, 0.999999f}};
  for (const Vec3& s : special) v.push_back(s);
  return v;
}

bool sameBits(const VertexTerms& a, const VertexTerms& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(VertexTerms, PlainFormFollowsItsFormulas) {
  const VertexTermsSetup setup{{0, 0, -10}, 320, 160, 320, 160};
  const Vec3 inside{2, -4, 8}, outside{20, 4, -1};
  VertexTerms t[2];
  const Vec3 both[2] = {inside, outside};
  vertexTermsScalar(both, 2, setup, t);
  EXPECT_FLOAT_EQ(t[0].screen.x, 320 + 320 * 0.25f);
  EXPECT_FLOAT_EQ(t[0].screen.y, 160 + 160 * 0.5f);
  EXPECT_EQ(t[0].fixedX, 400 << 16);
  EXPECT_EQ(t[0].outside, 0u);
  EXPECT_FLOAT_EQ(t[0].fromLight.z, 18 / std::sqrt(4.0f + 16 + 324));
  EXPECT_FLOAT_EQ(t[0].fromEye.x, 2 / std::sqrt(84.0f));
  EXPECT_EQ(t[1].outside, kOutNear | kOutRight | kOutTop);  // -20 <= -1 and -4 <= -1 hold
}

#if defined(__SSE2__)
TEST(VertexTerms, Sse2MatchesScalar) {
  const std::vector<Vec3> v = testVertices();
  const VertexTermsSetup setups[] = {{{-500, 150, -200}, 320, 160, 320, 160},
                                     {{0.1f, -3, 7}, 171.5f, 343, 320, 240}};
  for (const VertexTermsSetup& setup : setups) {
    // Every count up to a few groups, so that each tail length is met, then all of them.
    for (int32_t count : {1, 2, 3, 4, 5, 6, 7, 8, 9, int32_t(v.size())}) {
      for (size_t start = 0; start + count <= v.size(); start += v.size() / 7 + 1) {
        std::vector<VertexTerms> plain(count), simd(count);
        vertexTermsScalar(v.data() + start, count, setup, plain.data());
        vertexTermsSse2(v.data() + start, count, setup, simd.data());
        for (int32_t i = 0; i < count; ++i)
          ASSERT_TRUE(sameBits(plain[i], simd[i])) << "vertex " << start + i << " of " << count;
      }
    }
  }
}
#endif
