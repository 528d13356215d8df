// Colour packing: truncation as the machine does it, and channels that wrap on their own.
#include "base/colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Colour, TruncationFollowsTheMachineOutsideTheIntRange) {
  const struct {
    float value;
    int32_t expected;
  } cases[] = {
      {254.9f, 254},
      {-0.9f, 0},
      {-70.5f, -70},
      {3.0e9f, INT32_MIN},
      {-3.0e9f, INT32_MIN},
      {std::numeric_limits<float>::infinity(), INT32_MIN},
      {std::nanf(""), INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(truncToInt32(c.value), c.expected) << c.value;
}

TEST(Colour, EachChannelKeepsOnlyItsOwnByte) {
  EXPECT_EQ(packRgb(0x46, 0x58, 0x76), 0x00465876u);
  // 306 (a fade of 1.2 on 255) and -70 (a fade below 0) wrap without touching their neighbours
  // or the fourth byte.
  EXPECT_EQ(packRgb(306, 0, 0), 0x00320000u);
  EXPECT_EQ(packRgb(0, -70, 0), 0x0000BA00u);
  EXPECT_EQ(packGrey(INT32_MIN), 0u);
  EXPECT_EQ(packGrey(255), 0x00FFFFFFu);
}
