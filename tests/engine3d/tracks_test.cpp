// Animation tracks: Hermite evaluation, TCB tangents, looping and the key limits.
#include "engine3d/tracks.h"

#include <gtest/gtest.h>

#include <limits>

static void expectVec3(const Vec3& v, float x, float y, float z) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
}

// Keys (k, 0, 0) at times k = 0..3, no tension: every tangent is (1, 0, 0), so the curve is the
// straight line x = track time and its value names the track time it was evaluated at.
static void addLinearKeys(TcbTrack& track) {
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(track.addKey(float(k), float(k), 0, 0, 0, 0, 0));
  track.prepare();
}

TEST(Tracks, EmptyAndOneKey) {
  KeyTrack empty(4);
  const float times[] = {-1.0f, 0.0f, 0.5f, 3.0f};
  for (float u : times) expectVec3(empty.evaluate(u), 6, 6, 6);
  TcbTrack one(4);
  one.addKey(2, 1, 2, 3, 0, 0, 0);
  one.prepare();
  for (float u : times) expectVec3(one.evaluate(u), 1, 2, 3);
  one.looped = true;
  for (float u : times) expectVec3(one.evaluate(u), 1, 2, 3);
}

TEST(Tracks, TwoKeysMeetHalfway) {
  TcbTrack track(2);
  track.addKey(0, 0, 0, 0, 0, 0, 0);
  track.addKey(1, 10, 0, 0, 0, 0, 0);
  track.prepare();
  expectVec3(track.keys[0].outTangent, 10, 0, 0);
  expectVec3(track.keys[1].inTangent, 10, 0, 0);
  expectVec3(track.evaluate(0.5f), 5, 0, 0);
  expectVec3(track.evaluate(0.0f), 0, 0, 0);
  expectVec3(track.evaluate(1.5f), 10, 0, 0);  // past the end: the last key
}

TEST(Tracks, TrackTimeOpenAndLooped) {
  TcbTrack open(5);
  addLinearKeys(open);
  expectVec3(open.evaluate(0.5f), 1.5f, 0, 0);  // track time 0.5 x 3
  expectVec3(open.keys[0].inTangent, 0, 0, 0);
  expectVec3(open.keys[3].outTangent, 0, 0, 0);

  TcbTrack looped(5);
  looped.looped = true;
  addLinearKeys(looped);
  EXPECT_EQ(looped.keyCount, 4);
  EXPECT_EQ(looped.keys[4].time, 4.0f);  // the closing copy of key 0, one segment on
  expectVec3(looped.keys[4].value, 0, 0, 0);
  expectVec3(looped.evaluate(0.5f), 2, 0, 0);  // track time 0.5 x 4
}

TEST(Tracks, LoopedWrapsAndPassesThroughItsKeys) {
  // The closed path of the orbiting scene: four keys with strong negative tension.
  TcbTrack path(20);
  path.looped = true;
  const Vec3 points[4] = {{320, 80, 0}, {400, 160, 0}, {320, 240, 0}, {240, 160, 0}};
  for (int k = 0; k < 4; ++k)
    path.addKey(float(k), points[k].x, points[k].y, points[k].z, -0.95f, 0, 0);
  path.prepare();
  for (int k = 0; k < 4; ++k)
    expectVec3(path.evaluate(0.25f * k), points[k].x, points[k].y, points[k].z);
  const float us[] = {0.125f, 0.375f, 0.625f, 0.8125f};  // exact in float, as are u + 1 and u + 3
  for (float u : us) {
    Vec3 a = path.evaluate(u), b = path.evaluate(u + 1), c = path.evaluate(u + 3);
    EXPECT_EQ(a.x, b.x) << u;
    EXPECT_EQ(a.y, b.y) << u;
    EXPECT_EQ(a.x, c.x) << u;
  }
  // The remainder keeps the sign of u: a negative time clamps to the first key.
  expectVec3(path.evaluate(-0.25f), 320, 80, 0);
}

TEST(Tracks, TangentsOfUnevenAndBiasedKeys) {
  // Neighbours 1 and 2 apart: the in-tangent shrinks by 1/3 and the out-tangent grows by 2/3 of
  // the summed chords, keeping the speed continuous across the key.
  TcbTrack track(3);
  track.addKey(0, 0, 0, 0, 0, 0, 0);
  track.addKey(1, 1, 0, 0, 0, 0, 0);
  track.addKey(3, 3, 0, 0, 0, 0, 0);
  track.prepare();
  EXPECT_FLOAT_EQ(track.keys[1].inTangent.x, 1.0f);
  EXPECT_FLOAT_EQ(track.keys[1].outTangent.x, 2.0f);

  // Full bias takes the tangents from the incoming chord alone; tension 0.5 halves them.
  TcbTrack biased(3);
  biased.addKey(0, 0, 0, 0, 0, 0, 0);
  biased.addKey(1, 2, 0, 0, 0.5f, 0, 1);
  biased.addKey(2, 2, 8, 0, 0, 0, 0);
  biased.prepare();
  expectVec3(biased.keys[1].inTangent, 1, 0, 0);
  expectVec3(biased.keys[1].outTangent, 1, 0, 0);
  // Open ends: (1 - T) (1.5 chord - 0.5 neighbour's tangent).
  expectVec3(biased.keys[0].outTangent, 2.5f, 0, 0);
  expectVec3(biased.keys[2].inTangent, -0.5f, 12, 0);
}

TEST(Tracks, KeyLimits) {
  KeyTrack track(kMaxTrackKeys + 10);
  TrackKey key;
  for (int k = 0; k < kMaxTrackKeys; ++k) {
    key.time = float(k);
    ASSERT_TRUE(track.appendKey(key)) << k;
  }
  key.time = -1;
  EXPECT_FALSE(track.appendKey(key));
  EXPECT_EQ(track.keyCount, kMaxTrackKeys);
  EXPECT_EQ(track.keys[kMaxTrackKeys - 1].time, float(kMaxTrackKeys - 1));

  TcbTrack small(3);
  EXPECT_TRUE(small.addKey(0, 0, 0, 0, 0, 0, 0));
  EXPECT_TRUE(small.addKey(1, 1, 0, 0, 0, 0, 0));
  EXPECT_TRUE(small.addKey(2, 2, 0, 0, 0.5f, 0, 0));
  EXPECT_FALSE(small.addKey(3, 3, 0, 0, 0.7f, 0, 0));
  EXPECT_EQ(small.keyCount, 3);
  EXPECT_EQ(small.tcb[2].tension, 0.5f);
  // A full looped track still has room for its closing key.
  small.looped = true;
  small.prepare();
  EXPECT_EQ(small.keys[3].time, 3.0f);
  // Track time 1.5, between (1, 0, 0) with tangent 1 and (2, 0, 0) whose in-tangent now heads back
  // to the start: 0.5 + 1 + 0.125 + 0.03125.
  expectVec3(small.evaluate(0.5f), 1.65625f, 0, 0);
}

TEST(Tracks, TimeThatIsNotANumberGivesTheMissingValue) {
  TcbTrack track(4);
  addLinearKeys(track);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  expectVec3(track.evaluate(nan), 6, 6, 6);
  track.looped = true;
  expectVec3(track.evaluate(nan), 6, 6, 6);
}
