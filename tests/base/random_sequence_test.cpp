// The set-ups' random sequence against glibc's unseeded rand(): a table of its values, and where
// the C library is glibc, rand() itself.
#include "base/random_sequence.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Taken once from glibc 2.36 (Debian 12) by a C program that calls rand() 1,000,001 times without
// srand and prints the value at each of these positions (0 is the first call's).
struct Known {
  int32_t position;
  int32_t value;
};
const Known kGlibcValues[] = {
    {0, 1804289383},   {1, 846930886},    {2, 1681692777}, {3, 1714636915},
    {4, 1957747793},   {5, 424238335},    {6, 719885386},  {7, 1649760492},
    {8, 596516649},    {9, 1189641421},   {10, 1025202362}, {11, 1350490027},
    {8191, 1466085739}, {8239, 1474443704}, {999999, 429357853}, {1000000, 771126689},
};

}  // namespace

TEST(RandomSequence, GivesGlibcsUnseededValues) {
  RandomSequence s = randomSequenceStart();
  int32_t position = 0;
  for (const Known& k : kGlibcValues) {
    int32_t value = 0;
    while (position <= k.position) {
      value = randomNext(&s);
      ASSERT_GE(value, 0);
      ++position;
    }
    EXPECT_EQ(value, k.value) << "position " << k.position;
  }
}

// A reset goes back to the first value however far the sequence has run, and a copy carries on
// from where it was taken.
TEST(RandomSequence, ResetAndCopy) {
  RandomSequence s = randomSequenceStart();
  for (int i = 0; i < 12345; ++i) randomNext(&s);
  RandomSequence copy = s;
  int32_t next = randomNext(&s);
  EXPECT_EQ(randomNext(&copy), next);
  randomReset(&s);
  EXPECT_EQ(randomNext(&s), 1804289383);
}

#if defined(__GLIBC__)
// srand(1) puts glibc's generator back to the state it has when never seeded.
TEST(RandomSequence, MatchesThisCLibrarysRand) {
  std::srand(1);
  RandomSequence s = randomSequenceStart();
  int differing = 0;
  for (int i = 0; i < 200000; ++i) differing += randomNext(&s) != std::rand();
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(RAND_MAX, kRandomMax);
}
#endif
