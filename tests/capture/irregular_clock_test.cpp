// The irregular clock: its steps and stalls, repeatable per seed, and whole runs of the tool on it.
#include "capture/irregular_clock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support.h"

TEST(IrregularClock, StepsStayInRangeAndStallsComeNowAndThen) {
  for (uint64_t seed : {0u, 1u, 2u, 12345u}) {
    IrregularClock clock;
    irregularClockStart(&clock, seed);
    EXPECT_EQ(irregularClockRead(0, &clock), 0.0);
    double previous = 0.0, shortest = 1e9, longest = 0.0;
    int64_t frame = 0;
    while (previous < 144.0) {
      double now = irregularClockRead(++frame, &clock);
      double step = now - previous;
      if (step < kShortestStall) {
        shortest = std::min(shortest, step);
        longest = std::max(longest, step);
      }
      EXPECT_GE(step, kShortestStep * 0.999999) << "seed " << seed << " frame " << frame;
      EXPECT_LE(step, kLongestStall) << "seed " << seed << " frame " << frame;
      previous = now;
    }
    // Both ends of the range are reached, and a demo's length holds a few stalls.
    EXPECT_LT(shortest, 0.0005) << seed;
    EXPECT_GT(longest, 0.2) << seed;
    EXPECT_GE(clock.stalls, 1) << seed;
    EXPECT_LE(clock.stalls, 20) << seed;
  }
}

TEST(IrregularClock, ReadingsRepeatAndStartOverAfterAZero) {
  IrregularClock a, b;
  irregularClockStart(&a, 9);
  irregularClockStart(&b, 9);
  double at50 = irregularClockRead(50, &a);
  EXPECT_EQ(irregularClockRead(50, &a), at50);
  // Frame by frame or all at once, the same reading; another seed, another one.
  for (int k = 1; k <= 50; ++k) irregularClockRead(k, &b);
  EXPECT_EQ(irregularClockRead(50, &b), at50);
  EXPECT_EQ(irregularClockRead(3, &a), irregularClockRead(3, &b));
  EXPECT_EQ(irregularClockRead(50, &a), at50);
  IrregularClock c;
  irregularClockStart(&c, 10);
  EXPECT_NE(irregularClockRead(50, &c), at50);
}

namespace {

int runTool(const std::string& args, std::string* errors, const ScratchDir& dir) {
  std::string errorFile = dir.file("stderr.txt");
  std::string command = std::string(VELMORA_CAPTURE_EXE) + " " + args + " 2> " + errorFile;
  int status = std::system(command.c_str());
  std::ifstream in(errorFile);
  std::stringstream text;
  text << in.rdbuf();
  *errors = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A window of the demo on the irregular clock: the frames drawn in it are written, named by their
// index and stamped with their reading, the sound is cut at the window's samples, and a second run
// with the same seed writes the same files.
TEST(IrregularClock, TheToolWritesTheWindowOnIt) {
  ScratchDir dir;
  std::string errors;
  for (const char* run : {"a", "b"}) {
    std::string out = dir.file(run);
    ASSERT_EQ(runTool("--irregular-clock 3 --from 1 --to 2.5 --png " + out + " --wav " + out +
                          ".wav",
                      &errors, dir),
              0)
        << errors;
    EXPECT_NE(errors.find("on the irregular clock (seed 3"), std::string::npos) << errors;
  }
  std::vector<std::string> frames = listDir(dir.path / "a");
  ASSERT_GT(frames.size(), 5u);
  EXPECT_EQ(frames, listDir(dir.path / "b"));
  IrregularClock clock;
  irregularClockStart(&clock, 3);
  for (const std::string& name : frames) {
    long long k = std::atoll(name.c_str() + 6);  // frame-NNNNNN.png
    double t = irregularClockRead(k, &clock);
    EXPECT_GE(t, 1.0) << name;
    EXPECT_LT(t, 2.5) << name;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.6f s", t);
    EXPECT_EQ(pngSongTime((dir.path / "a" / name).string()), stamp) << name;
    EXPECT_TRUE(readBytes((dir.path / "a" / name).string()) ==
                readBytes((dir.path / "b" / name).string()))
        << name;
  }
  // 1.5 s of 16-bit stereo after the 44-byte header.
  EXPECT_EQ(readBytes(dir.file("a.wav")).size(), 44u + 66150u * 4);
  EXPECT_TRUE(readBytes(dir.file("a.wav")) == readBytes(dir.file("b.wav")));
}
