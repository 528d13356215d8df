// The slab wave, dented ball and cube lattice frames allocate nothing: every allocation function of
// the process is counted around them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "finale_support.h"
#include "tests/support/allocation_count.h"

TEST(FinaleAllocation, FramesOfEveryVariantAllocateNothing) {
  setUpFinaleScenes();
  ScenePicture picture;

  ASSERT_TRUE(countingSeesAllocations());

  startCountingAllocations();
  // Both smears in the dented ball's first frame; every variant of the lattice.
  waveScene(&picture.image, 87.8f, 0.0f, 0.0f, 0.016f, 0);
  waveScene(&picture.image, 97.8f, 10.0f, 0.52f, 0.016f, 0);
  blobScene(&picture.image, 107.03f, 0.0f, 0.0f, 0.016f, 0);
  blobScene(&picture.image, 115.03f, 8.0f, 0.47f, 0.016f, 0);
  for (int32_t variant = 0; variant < 4; ++variant)
    cubeScene(&picture.image, 124.23f + 5 * variant, 5.0f * variant, 0.5f, 0.016f, variant);
  stopCountingAllocations();
  EXPECT_EQ(countedAllocations(), 0);
}
