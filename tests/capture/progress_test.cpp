// The progress bar's and the summary's figures: position, song time, speed and time left.
#include "capture/progress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Progress, TheBarShowsFrameSongTimeSpeedAndTimeLeft) {
  char line[160];
  // Half way through 8640 frames after 2 s: 2160 fps, 2 s left.
  formatProgressLine(line, sizeof line, 4319, 8640, 60, 2.0);
  EXPECT_EQ(std::string(line),
            "[############------------] frame 4319/8640    71.98 s    2160 fps  0:02 left");
  formatProgressLine(line, sizeof line, 0, 8640, 60, 0.0);
  EXPECT_NE(std::string(line).find("--:-- left"), std::string::npos) << line;
  // Minutes once the rest takes longer than one.
  formatProgressLine(line, sizeof line, 99, 7300, 60, 10.0);
  EXPECT_NE(std::string(line).find("12:00 left"), std::string::npos) << line;
}

TEST(Progress, TheSummaryGivesSpeedAndTheWindowWritten) {
  char line[256];
  formatSummaryLine(line, sizeof line, 8640, WrittenWindow{120, 600, true, true}, 60, 0.25, 4.0);
  EXPECT_EQ(std::string(line),
            "rendered 8640 frames in 4.00 s after 0.25 s of set-up: 2160 frames per second, 36.0x "
            "real time; wrote 600 frames and their sound (2.000 s to 12.000 s)");
  formatSummaryLine(line, sizeof line, 720, WrittenWindow{0, 720, false, false}, 5, 1.0, 0.5);
  EXPECT_EQ(std::string(line),
            "rendered 720 frames in 0.50 s after 1.00 s of set-up: 1440 frames per second, 288.0x "
            "real time; wrote nothing");
  formatSummaryLine(line, sizeof line, 61, WrittenWindow{30, 30, false, true}, 60, 0.0, 1.0);
  EXPECT_NE(std::string(line).find("; wrote the sound of 0.500 s to 1.000 s"), std::string::npos)
      << line;
}

}  // namespace
