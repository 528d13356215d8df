// The view-pyramid clipper: vertex counts, buffer use, plane tests and the colour interpolation.
#include "engine3d/clipper.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

ClipVertex at(float x, float y, float z) {
  ClipVertex v;
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

bool insidePyramid(const ClipVertex& v) {
  const float e = 1e-4f;
  return v.z >= 1 - e && v.x <= v.z + e && -v.x <= v.z + e && v.y <= v.z + e && -v.y <= v.z + e;
}

}  // namespace

TEST(Clipper, VertexCounts) {
  const struct {
    const char* what;
    ClipVertex a, b, c;
    int count;
  } cases[] = {
      {"inside", at(0, 0, 5), at(1, 0, 5), at(0, 1, 5), 3},
      {"on the side planes and the near plane", at(5, 0, 5), at(-1, 1, 1), at(0, -3, 3), 3},
      {"one vertex behind the near plane", at(0, 0, -5), at(1, 0, 5), at(0, 1, 5), 4},
      {"across the near and all four side planes", at(4, 5, 8), at(-12, 20, 6), at(8, -17, -3), 8},
      {"behind the near plane", at(0, 0, 0.5f), at(1, 0, -5), at(0, 1, 0.99f), 0},
      {"beyond the right plane", at(6, 0, 5), at(20, 1, 5), at(9, -2, 8), 0},
      {"beyond the bottom plane", at(0, -6, 5), at(1, -20, 5), at(0, -7, 6), 0},
  };
  for (const auto& c : cases) {
    ClipVertex buffer[kClipBufferSize];
    buffer[0] = c.a;
    buffer[1] = c.b;
    buffer[2] = c.c;
    ClipVertex* result = nullptr;
    int count = clipPolygon(buffer, 3, lerpPositionColour, &result);
    EXPECT_EQ(count, c.count) << c.what;
    for (int i = 0; i < count; ++i)
      EXPECT_TRUE(insidePyramid(result[i])) << c.what << " vertex " << i;
    if (c.count == 3) {
      EXPECT_EQ(result, buffer) << c.what;
      EXPECT_EQ(std::memcmp(&buffer[0], &c.a, sizeof(ClipVertex)), 0) << c.what;
    }
  }
  ClipVertex* result = nullptr;
  ClipVertex buffer[kClipBufferSize];
  EXPECT_EQ(clipPolygon(buffer, 0, lerpPositionColour, &result), 0);
  EXPECT_EQ(result, nullptr);
}

TEST(Clipper, OneClippedPlaneWritesTheScratchBuffer) {
  ClipVertex buffer[kClipBufferSize] = {at(0, 0, -5), at(1, 0, 5), at(0, 1, 5)};
  ClipVertex* result = nullptr;
  ASSERT_EQ(clipPolygon(buffer, 3, lerpPositionColour, &result), 4);
  EXPECT_NE(result, buffer);
  // The walk starts at the edge from the last vertex to the first: (0, 1, 5) -> (0, 0, -5) crosses
  // z = 1 at t = 0.4, then (0, 0, -5) -> (1, 0, 5) at t = 0.6, then the two inside vertices.
  EXPECT_FLOAT_EQ(result[0].y, 0.6f);
  EXPECT_FLOAT_EQ(result[0].z, 1.0f);
  EXPECT_FLOAT_EQ(result[1].x, 0.6f);
  EXPECT_EQ(result[2].x, 1.0f);
  EXPECT_EQ(result[3].y, 1.0f);
}

TEST(Clipper, PolygonThatWouldOverrunTheBuffersIsDropped) {
  // Twenty vertices zig-zagging across the near plane would need thirty on the way out.
  ClipVertex buffer[kClipBufferSize];
  for (int i = 0; i < kClipBufferSize; ++i) buffer[i] = at(0.01f * i, 0, (i & 1) ? 0.5f : 2.0f);
  ClipVertex* result = nullptr;
  EXPECT_EQ(clipPolygon(buffer, kClipBufferSize, lerpPositionColour, &result), 0);
}

TEST(Clipper, ColourInterpolation) {
  ClipVertex from = at(0, 0, 4), to = at(2, 0, 4);
  from.r = 10;
  from.g = 100;
  from.b = 0;
  to.r = 30;
  to.g = 0;
  to.b = 200;
  ClipVertex out;
  out.spare0 = 7;
  lerpPositionColour(from, to, 0.25f, out);
  EXPECT_EQ(out.x, 0.5f);
  EXPECT_EQ(out.z, 4.0f);
  EXPECT_FLOAT_EQ(out.r, 15.0f);  // equal depths: the plain blend
  EXPECT_FLOAT_EQ(out.g, 75.0f);
  EXPECT_FLOAT_EQ(out.b, 50.0f);
  EXPECT_EQ(out.spare0, 7.0f);

  // Unequal depths: z times colour is what blends linearly.
  to.z = 12;
  lerpPositionColour(from, to, 0.5f, out);
  EXPECT_EQ(out.z, 8.0f);
  EXPECT_FLOAT_EQ(out.r, (4 * 10 + 0.5f * (12 * 30 - 4 * 10)) / 8);
}
