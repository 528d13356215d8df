// The picture's rectangle on displays of the sizes viewers have, and at the edges of the rule.
#include "platform/picture_fit.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureFit, TheTableOfDisplays) {
  struct Case {
    int32_t width, height;
    DisplayRect expected;
  };
  const Case cases[] = {
      // Wide displays: the whole-number scale that fills the height or comes within 90 % of it.
      {1920, 1080, {0, 60, 1920, 960}},
      {2560, 1440, {0, 80, 2560, 1280}},
      {3840, 2160, {0, 120, 3840, 1920}},
      {1366, 768, {43, 64, 1280, 640}},
      {1280, 720, {0, 40, 1280, 640}},
      {1920, 1200, {0, 120, 1920, 960}},
      // 4:3 displays as the 640 x 480 screen fitted to them put it: fractional where no whole
      // scale comes close.
      {640, 480, {0, 80, 640, 320}},
      {800, 600, {0, 100, 800, 400}},
      {1024, 768, {0, 128, 1024, 512}},
      // 1400 x 1050 and 2048 x 1536 are 4:3 too, but twice and three times the picture come within
      // 91.4 % and 93.8 % of their widths.
      {1400, 1050, {60, 205, 1280, 640}},
      {2048, 1536, {64, 288, 1920, 960}},
      // Wider than 2:1: the height decides, and four times (88.9 %) is too small.
      {3440, 1440, {280, 0, 2880, 1440}},
      {768, 1024, {0, 320, 768, 384}},
      // Smaller than the picture: shrunk to fit.
      {320, 200, {0, 20, 320, 160}},
      // Either side of 90 %: the fitted width 710 keeps the picture whole, 712 does not.
      {711, 400, {35, 40, 640, 320}},
      {712, 400, {0, 22, 712, 356}},
      // An odd width: the fitted rectangle stays exactly 2:1.
      {1201, 1000, {0, 200, 1200, 600}},
  };
  for (const Case& c : cases) {
    DisplayRect r = fitPictureToDisplay(640, 320, c.width, c.height);
    EXPECT_EQ(r.x, c.expected.x) << c.width << " x " << c.height;
    EXPECT_EQ(r.y, c.expected.y) << c.width << " x " << c.height;
    EXPECT_EQ(r.width, c.expected.width) << c.width << " x " << c.height;
    EXPECT_EQ(r.height, c.expected.height) << c.width << " x " << c.height;
  }
}

TEST(PictureFit, NothingToShowGivesAnEmptyRectangle) {
  for (const auto& sizes : {std::pair<int32_t, int32_t>{0, 480}, {640, 0}, {-640, 480}, {1, 1}}) {
    DisplayRect r = fitPictureToDisplay(640, 320, sizes.first, sizes.second);
    EXPECT_EQ(r.width * r.height, 0) << sizes.first << " x " << sizes.second;
  }
  EXPECT_EQ(fitPictureToDisplay(0, 320, 1920, 1080).width, 0);
}

}  // namespace
