// The demo's timeline table and the start-up pass that fills in durations and run starts.
#include "app/timeline.h"

#include <gtest/gtest.h>

namespace {
// Empty scenes: preparation and name lookup use only a function's identity, and no test here calls
// one.
void sceneA(Image*, float, float, float, float, int32_t) {}
void sceneB(Image*, float, float, float, float, int32_t) {}
void sceneC(Image*, float, float, float, float, int32_t) {}
void sceneD(Image*, float, float, float, float, int32_t) {}
void sceneE(Image*, float, float, float, float, int32_t) {}
void sceneF(Image*, float, float, float, float, int32_t) {}
void sceneG(Image*, float, float, float, float, int32_t) {}

// Row ends in seconds. Row i runs from kEnds[i - 1], or 0 for the first row, to kEnds[i].
const float kEnds[kTimelineRows] = {4.27f,  17.11f, 21.4f,  25.7f,  29.97f, 34.24f, 36.52f,
                                    42.83f, 49.11f, 51.41f, 55.7f,  64.24f, 68.52f, 87.8f,
                                    107.03f, 124.23f, 132.74f, 141.32f, 143.0f, 144.0f};
// The variant starts again from 0 wherever the scene changes, which gives the groups of 6, 4, 3,
// 1, 1, 1 and 4 rows used below.
const int32_t kVariants[kTimelineRows] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 0, 1, 2, 0, 0, 0, 0, 1, 2, 3};
}  // namespace

TEST(Timeline, DemoTableHoldsTheTwentyRows) {
  // An assertion that stops the test, since the loop below indexes kTimelineRows rows.
  ASSERT_EQ(timeline.count, 20);
  for (int i = 0; i < kTimelineRows; ++i) {
    EXPECT_EQ(timeline.rows[i].end, kEnds[i]) << "row " << i;
    EXPECT_EQ(timeline.rows[i].variant, kVariants[i]) << "row " << i;
    EXPECT_NE(timeline.rows[i].function, nullptr) << "row " << i;
  }
  // Single precision, as written: 4.27 is the float nearest to it, below it.
  EXPECT_LT(double(timeline.rows[0].end), 4.27);
}

// The names the speed table prints: every row of the demo's table has one, other functions none.
TEST(Timeline, EveryRowsSceneHasAName) {
  for (int i = 0; i < kTimelineRows; ++i)
    EXPECT_STRNE(sceneName(timeline.rows[i].function), "?") << "row " << i;
  EXPECT_STREQ(sceneName(timeline.rows[0].function), "opening");
  EXPECT_STREQ(sceneName(timeline.rows[13].function), "cloud floor");
  EXPECT_STREQ(sceneName(timeline.rows[19].function), "lattice");
  // A function outside the demo's table gets the fallback, which shows that the loop's comparison
  // with "?" can fail.
  EXPECT_STREQ(sceneName(sceneA), "?");
}

TEST(Timeline, PreparationFillsDurationsAndSharedRunStarts) {
  // The demo's grouping of rows into scenes: 6, 4, 3, 1, 1, 1 and 4 rows.
  const SceneFunction functions[kTimelineRows] = {
      sceneA, sceneA, sceneA, sceneA, sceneA, sceneA, sceneB, sceneB, sceneB, sceneB,
      sceneC, sceneC, sceneC, sceneD, sceneE, sceneF, sceneG, sceneG, sceneG, sceneG};
  // Each row of a run carries the start of the run's first row. Rows 6 to 9 share 34.24, the end
  // of row 5, while row 7's own start is 36.52 and its duration 42.83 - 36.52 = 6.31.
  const float runStarts[kTimelineRows] = {0.0f,   0.0f,   0.0f,   0.0f,    0.0f,    0.0f,    34.24f,
                                          34.24f, 34.24f, 34.24f, 51.41f,  51.41f,  51.41f,  68.52f,
                                          87.8f,  107.03f, 124.23f, 124.23f, 124.23f, 124.23f};
  const double durations[kTimelineRows] = {4.27, 12.84, 4.29, 4.30,  4.27,  4.27,  2.28,
                                           6.31, 6.28,  2.30, 4.29,  8.54,  4.28,  19.28,
                                           19.23, 17.20, 8.51, 8.58, 1.68, 1.00};
  Timeline table{};
  table.count = kTimelineRows;
  for (int i = 0; i < kTimelineRows; ++i) table.rows[i] = {functions[i], kVariants[i], 0.0f, 0.0f, kEnds[i]};
  prepareTimeline(&table);
  for (int i = 0; i < kTimelineRows; ++i) {
    EXPECT_EQ(table.rows[i].runStart, runStarts[i]) << "row " << i;
    // Floats between 128 and 256 lie about 1.5e-5 apart, so two rounded ends can put their
    // difference off by nearly that much; 2e-5 leaves just enough room. Run starts are compared
    // exactly because they are ends taken over unchanged.
    EXPECT_NEAR(table.rows[i].duration, durations[i], 2e-5) << "row " << i;
    // Exact on purpose: start plus duration must give back the end itself, with no rounding gap
    // between rows.
    EXPECT_EQ(rowStart(table, i) + table.rows[i].duration, table.rows[i].end) << "row " << i;
  }
}

// A run is a stretch of neighbouring rows with the same function, not all the rows that use it.
// Row 2 has row 0's function, but row 1 lies between, so its run starts at 2 and not at 0. The
// ends are exact in binary, which allows EXPECT_EQ on the duration 3.5 - 2 = 1.5.
TEST(Timeline, AFunctionComingBackStartsANewRun) {
  Timeline table{};
  table.count = 3;
  table.rows[0] = {sceneA, 0, 0.0f, 0.0f, 1.0f};
  table.rows[1] = {sceneB, 0, 0.0f, 0.0f, 2.0f};
  table.rows[2] = {sceneA, 1, 0.0f, 0.0f, 3.5f};
  prepareTimeline(&table);
  EXPECT_EQ(table.rows[0].runStart, 0.0f);
  EXPECT_EQ(table.rows[1].runStart, 1.0f);
  EXPECT_EQ(table.rows[2].runStart, 2.0f);
  EXPECT_EQ(table.rows[2].duration, 1.5f);
}
