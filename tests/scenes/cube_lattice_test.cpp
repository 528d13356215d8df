// The cube lattice finale: the record sort, which cells become records, the variant factors, the
// black last frame and stopping the song.
#include "scenes/cube_lattice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "assets/embedded.h"
#include "audio/music.h"
#include "audio/offline.h"
#include "audio/stop_ramp.h"
#include "finale_support.h"

namespace {

uint32_t bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

class CubeLattice : public testing::Test {
 protected:
  void SetUp() override { setUpFinaleScenes(); }
  ScenePicture picture;
};

TEST(RadixSortCubes, MatchesAStableSortOnTheKeyBitsForManyCountsAndTies) {
  std::mt19937 random(12345);
  for (int32_t count : {0, 1, 2, 7, 125, 400}) {
    SCOPED_TRACE(count);
    std::vector<CubeRecord> records(count), scratch(std::max(count, 1));
    for (int32_t i = 0; i < count; ++i) {
      // Few distinct keys in some runs so that ties are common; the colour remembers the build order.
      uint32_t pattern = random() % 3 == 0 ? 0x3E000000u + random() % 4 : 0x3C000000u + random() % 0x04000000u;
      std::memcpy(&records[i].key, &pattern, sizeof pattern);
      records[i].colour = uint32_t(i);
    }
    std::vector<CubeRecord> expected = records;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const CubeRecord& a, const CubeRecord& b) { return bits(a.key) < bits(b.key); });
    radixSortCubes(records.data(), scratch.data(), count);
    for (int32_t i = 0; i < count; ++i) {
      ASSERT_EQ(bits(records[i].key), bits(expected[i].key)) << i;
      ASSERT_EQ(records[i].colour, expected[i].colour) << i;
    }
  }
}

TEST(RadixSortCubes, EqualKeysKeepTheirBuildOrder) {
  CubeRecord records[5], scratch[5];
  const float keys[5] = {0.5f, 0.25f, 0.5f, 0.25f, 0.5f};
  for (int i = 0; i < 5; ++i) records[i].key = keys[i], records[i].colour = uint32_t(i);
  radixSortCubes(records, scratch, 5);
  const uint32_t order[5] = {1, 3, 0, 2, 4};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(records[i].colour, order[i]) << i;
}

TEST(BuildCubeRecords, CellsInOrBehindTheEyePlaneGiveNoRecord) {
  // An eye looking along +z from z = -2.5: cells at iz = 2 lie exactly in its plane (view z = 0).
  Matrix34 view;
  view.m[11] = 2.5f;
  CubeRecord records[kCubeRecordCapacity];
  int32_t count = buildCubeRecords(view, 0.0f, 1.0f, records);
  ASSERT_EQ(count, 50);
  int n = 0;
  for (int ix = 0; ix < 5; ++ix)
    for (int iy = 0; iy < 5; ++iy)
      for (int iz = 3; iz < 5; ++iz, ++n) {
        SCOPED_TRACE(testing::Message() << ix << ", " << iy << ", " << iz);
        const CubeRecord& r = records[n];
        EXPECT_EQ(r.colour, uint32_t((5 + 2 * ix) << 16 | (5 + 2 * iy) << 8 | (5 + 2 * iz)));
        // Cell centres 5 apart from -12.5; at a = 0 the bottom layer is unstretched and each layer
        // above it is stretched sideways by 2 - cos(0.1 iy).
        EXPECT_FLOAT_EQ(r.position.x, 5 * (ix - 2.5f) * (2 - std::cos(0.1f * iy)));
        EXPECT_FLOAT_EQ(r.position.y, 5 * (iy - 2.5f));
        EXPECT_FLOAT_EQ(r.position.z, 5 * (iz - 2.5f));
        EXPECT_FLOAT_EQ(r.key, 1 / (r.position.z + 2.5f));
        EXPECT_FLOAT_EQ(r.scale.x, 2 + std::sin(float(ix + iy + iz)));
        EXPECT_EQ(r.scale.x, r.scale.z);
      }
}

TEST(CubeFactors, VariantTable) {
  const struct {
    int32_t variant;
    float progress;
    float f, g, h;
  } cases[] = {
      {0, 0.0f, 1, 1, 0},      {0, 1.0f, 1, 1, 1},     {1, 0.0f, 1, 1, 1},        {1, 1.0f, 1, 1, 1},
      {2, 0.0f, 1, 1, 1},      {2, 1.0f, 0.5f, 0.5f, 0.5f},                        {3, 0.0f, 0.5f, 1, 0.5f},
      {3, 0.5f, 0.25f, 0.5f, 0.25f},                   {3, 1.0f, 0, 0, 0},
  };
  for (const auto& c : cases) {
    CubeFactors k = cubeFactors(c.variant, c.progress);
    EXPECT_EQ(k.colour, c.f) << c.variant << " at " << c.progress;
    EXPECT_EQ(k.noise, c.g) << c.variant << " at " << c.progress;
    EXPECT_EQ(k.overlay, c.h) << c.variant << " at " << c.progress;
  }
}

TEST_F(CubeLattice, LastFrameIsBlackButForTheRenderersMinimumLevel) {
  cubeScene(&picture.image, 144.0f, 19.77f, 1.0f, 0.016f, 3);
  // Cubes drawn at the renderer's floor of 5 come out of the zero-strength flicker as 4.
  std::set<uint32_t> colours;
  for (int n = 0; n < 640 * 320; ++n) colours.insert(picture.image.pixels[n]);
  EXPECT_EQ(colours, (std::set<uint32_t>{0x000000, 0x040404}));
}

TEST_F(CubeLattice, LogoAndTitleFadeInOverTheFirstRow) {
  // The logo's middle strip sits at rows 89 .. 231 and columns 180 .. 449: compare its brightest
  // pixel at the start and at the end of variant 0.
  auto brightest = [&] {
    uint32_t most = 0;
    for (int y = 89; y < 232; ++y)
      for (int x = 180; x < 450; ++x) most = std::max(most, picture.at(x, y) & 0xFF);
    return most;
  };
  cubeScene(&picture.image, 124.23f, 0.0f, 0.0f, 0.016f, 0);
  EXPECT_LT(brightest(), 120u);
  cubeScene(&picture.image, 132.74f, 8.51f, 1.0f, 0.016f, 0);
  EXPECT_GT(brightest(), 240u);
}

// The loudest sample the offline output renders.
void listen(const int16_t* samples, int frames, void* user) {
  int& peak = *static_cast<int*>(user);
  for (int n = 0; n < 2 * frames; ++n) peak = std::max(peak, std::abs(int(samples[n])));
}

TEST_F(CubeLattice, SongStopsFromTheFirstFrameOfTheLastRow) {
  FSOUND_File_SetCallbacks(memOpen, memClose, memRead, memSeek, memTell);
  ASSERT_TRUE(FSOUND_Init(44100, 32, 0));
  song = FMUSIC_LoadSong(reinterpret_cast<const char*>(moduleData));
  ASSERT_NE(song, nullptr);
  FMUSIC_PlaySong(song);
  int peak = 0;
  offlineAudioSetSink(listen, &peak);
  auto loudestOfTheNextSecond = [&](int second) {
    peak = 0;
    offlineAudioAdvanceTo(int64_t(second) * 44100);
    return peak;
  };
  ASSERT_GT(loudestOfTheNextSecond(1), 1000) << "the song must be audible for this test to mean anything";

  // The first three rows leave the music alone.
  for (int32_t variant = 0; variant < 3; ++variant) cubeScene(&picture.image, 130.0f, 5.77f, 0.5f, 0.016f, variant);
  EXPECT_GT(loudestOfTheNextSecond(2), 1000);
  // The first frame of the last row stops it; every later frame asks again, harmlessly.
  cubeScene(&picture.image, 143.0f, 18.77f, 0.0f, 0.016f, 3);
  offlineAudioAdvanceTo(2 * 44100 + kStopRampFrames);  // the stop's few milliseconds of fade
  EXPECT_EQ(loudestOfTheNextSecond(3), 0);
  cubeScene(&picture.image, 143.5f, 19.27f, 0.5f, 0.016f, 3);
  EXPECT_EQ(loudestOfTheNextSecond(4), 0);

  offlineAudioSetSink(nullptr, nullptr);
  FMUSIC_FreeSong(song);
  song = nullptr;
  FSOUND_Close();
}

TEST_F(CubeLattice, EveryVisibleCellIsDrawnFarToNear) {
  for (float runTime : {0.0f, 3.0f, 6.3f, 12.0f, 19.5f}) {
    cubeScene(&picture.image, 124.23f + runTime, runTime, 0.5f, 0.016f, 1);
    const int32_t count = cubeRecordCount;
    EXPECT_GT(count, 0) << runTime;
    EXPECT_LE(count, 125) << runTime;
    for (int32_t i = 0; i < count; ++i) ASSERT_GT(cubeRecords[i].key, 0.0f) << runTime << " s, " << i;
    for (int32_t i = 1; i < count; ++i) ASSERT_LE(cubeRecords[i - 1].key, cubeRecords[i].key) << runTime << " s, " << i;
  }
}

}  // namespace
