// Command-line parsing: accepted forms, the error table, and which frames a window selects.
#include "capture/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One run of the parser. The error is copied into a string because the buffer it was written to
// ends with parse().
struct Parsed {
  bool ok;
  CaptureOptions options;
  std::string error;
};

// Puts a program name in front, so the callers list just the options. The vector is gone on
// return, but the strings its elements point to belong to the caller, and the path options are
// still read afterwards.
Parsed parse(std::vector<const char*> args) {
  args.insert(args.begin(), "velmora-capture");
  Parsed p{};
  char error[256];
  p.ok = parseCaptureOptions(static_cast<int>(args.size()), args.data(), &p.options, error,
                             sizeof error);
  // Copied on success too, so this relies on the parser leaving a terminated string in the buffer
  // whatever it returns.
  p.error = error;
  return p;
}

// An output that was not asked for is a null pointer, and a missing --to is told by toGiven, not
// by a special value of to.
TEST(CaptureOptions, DefaultsRenderTheWholeDemoAtSixtyFps) {
  Parsed p = parse({});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.fps, 60);
  EXPECT_EQ(p.options.from, 0.0);
  EXPECT_FALSE(p.options.toGiven);
  EXPECT_EQ(p.options.scale, 1);
  EXPECT_EQ(p.options.pngDir, nullptr);
  EXPECT_EQ(p.options.wavPath, nullptr);
  EXPECT_EQ(p.options.videoPath, nullptr);
}

TEST(CaptureOptions, ReadsEveryOptionInBothSpellings) {
  // Mixes separate values with the = form. The capitals in OUT.MKV check that the extension is
  // matched whatever its case.
  Parsed p = parse({"--fps", "30", "--from=1.5", "--to", "2.25", "--png", "frames", "--wav=a.wav",
                    "--video", "OUT.MKV", "--scale=3", "--picture"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.fps, 30);
  EXPECT_EQ(p.options.from, 1.5);
  EXPECT_EQ(p.options.to, 2.25);
  EXPECT_TRUE(p.options.toGiven);
  EXPECT_STREQ(p.options.pngDir, "frames");
  EXPECT_STREQ(p.options.wavPath, "a.wav");
  EXPECT_STREQ(p.options.videoPath, "OUT.MKV");
  EXPECT_EQ(p.options.videoKind, VideoKind::Mkv);
  EXPECT_EQ(p.options.scale, 3);
  EXPECT_TRUE(p.options.picture);
  EXPECT_FALSE(parse({}).options.picture);
  EXPECT_EQ(parse({"--video", "x.mp4"}).options.videoKind, VideoKind::Mp4);
  // Parsed on its own because --irregular-clock is refused together with --fps or --video, and the
  // list above has both.
  Parsed irregular = parse({"--irregular-clock=7", "--from", "0.2", "--to", "0.3"});
  ASSERT_TRUE(irregular.ok) << irregular.error;
  EXPECT_TRUE(irregular.options.irregular);
  EXPECT_EQ(irregular.options.irregularSeed, 7u);
  EXPECT_EQ(parse({}).options.kernels, bestKernelLevel());
  // Scalar is the level named here because sse2 or avx2 is refused on a machine that does not run
  // it.
  EXPECT_EQ(parse({"--kernels", "scalar"}).options.kernels, KernelLevel::Scalar);
  EXPECT_EQ(parse({"--kernels=auto"}).options.kernels, bestKernelLevel());
}

// Help has to win over a bad value, an unknown option, a bad extension and a reversed window,
// whether it comes before or after them, so the parser cannot give up at the first error it meets.
TEST(CaptureOptions, HelpWinsOverEverythingElse) {
  const std::vector<std::vector<const char*>> cases = {
      {"--fps", "30", "--help"},
      {"--fps", "abc", "--help"},
      {"--speed", "2", "--help"},
      {"--help", "--video", "out.avi"},
      {"--from", "3", "--to", "2", "--help"},
  };
  for (const auto& args : cases) {
    Parsed p = parse(args);
    // The failure text reads args[0] and args[1], so each case needs at least two arguments.
    EXPECT_TRUE(p.ok) << args[0] << " " << args[1] << ": " << p.error;
    EXPECT_TRUE(p.options.help) << args[0] << " " << args[1];
  }
  EXPECT_NE(std::string(captureUsage()).find("--video FILE"), std::string::npos);
}

// Each message is looked for as a part of the error, so an entry may give just its start or its
// end.
TEST(CaptureOptions, ErrorsNameTheProblem) {
  struct Case {
    std::vector<const char*> args;
    const char* message;
  };
  // At 609 characters this is longer than the 256-byte error buffer, so the error has to drop part
  // of the path and keep its end and the reason. It is a named variable because the table holds
  // its c_str() pointer for as long as the loop runs.
  const std::string longPath = "/" + std::string(600, 'd') + "/out.avi";
  // A window can be in order and still be refused: at 1 fps the frames fall at 0 s, 1 s and so on,
  // so 0.2 to 0.5 holds none.
  const Case cases[] = {
      {{"--fps", "abc"}, "--fps needs a whole number from 1 to 1000, not \"abc\""},
      {{"--fps", "0"}, "--fps needs a whole number"},
      {{"--fps", "1001"}, "--fps needs a whole number"},
      {{"--fps", "60.5"}, "--fps needs a whole number"},
      {{"--fps", ""}, "--fps needs a whole number"},
      {{"--fps", "99999999999999999999"}, "--fps needs a whole number"},
      {{"--fps", " 30"}, "--fps needs a whole number from 1 to 1000, not \" 30\""},
      {{"--fps", "+30"}, "--fps needs a whole number"},
      {{"--fps", "30 "}, "--fps needs a whole number"},
      {{"--scale", "+2"}, "--scale needs a whole number"},
      {{"--irregular-clock", " 7"}, "--irregular-clock needs a whole number seed"},
      {{"--scale", "0"}, "--scale needs a whole number from 1 to 8, not \"0\""},
      {{"--scale", "9"}, "--scale needs a whole number"},
      {{"--from", "-1"}, "--from needs a song time in seconds (0 or more), not \"-1\""},
      {{"--from", "1e3"}, "--from needs a song time"},
      {{"--to", "inf"}, "--to needs a song time"},
      {{"--to", "nan"}, "--to needs a song time"},
      {{"--to", "1.2.3"}, "--to needs a song time"},
      {{"--from", "10", "--to", "5"}, "--from 10 is after --to 5"},
      {{"--from", "5", "--to", "5"}, "--from 5 equals --to 5"},
      {{"--fps", "1", "--from", "0.2", "--to", "0.5"}, "no frame lies between --from 0.2 and --to 0.5 at 1 fps"},
      {{"--video", "out.avi"}, "--video out.avi: unknown extension (use .mp4 or .mkv)"},
      {{"--video", "mp4"}, "unknown extension"},
      // The reason stays however long the path.
      {{"--video", longPath.c_str()},
       "/out.avi: unknown extension (use .mp4 or .mkv)"},
      {{"--png", ""}, "--png needs a path"},
      {{"--wav"}, "--wav needs a value"},
      {{"--fps", "30", "--fps", "30"}, "--fps is given twice"},
      {{"--speed", "2"}, "unknown option \"--speed\" (see --help)"},
      {{"frames"}, "unknown option \"frames\""},
      {{"--help=yes"}, "--help takes no value"},
      {{"--picture=yes"}, "--picture takes no value"},
      {{"--picture", "--picture"}, "--picture is given twice"},
      {{"--irregular-clock", "x"}, "--irregular-clock needs a whole number seed, not \"x\""},
      {{"--irregular-clock", "-1"}, "--irregular-clock needs a whole number seed"},
      {{"--irregular-clock", "1", "--fps", "30"}, "--irregular-clock does not go with --fps"},
      {{"--irregular-clock", "1", "--video", "a.mkv"}, "--irregular-clock does not go with --video"},
      {{"--kernels", "mmx"},
       "--kernels needs scalar, sse2, avx2 or auto, a level this machine runs, not \"mmx\""},
      {{"--kernels", "scalar", "--kernels", "auto"}, "--kernels is given twice"},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.args);
    std::string joined;
    for (const char* a : c.args) joined += std::string(a) + " ";
    EXPECT_FALSE(p.ok) << joined;
    EXPECT_NE(p.error.find(c.message), std::string::npos) << joined << "-> " << p.error;
  }
}

TEST(CaptureOptions, FirstFrameAtOrAfterMatchesTheClockReading) {
  // Frame k shows song time k / fps exactly as the clock divides it.
  for (int fps : {1, 5, 7, 24, 30, 60, 144, 1000}) {
    // Times such as 0.1 and 1/3 have no exact double, so a careless rounding in t * fps would be
    // off by one frame at some of these rates.
    for (double t : {0.0, 0.1, 1.0 / 3.0, 1.0, 4.27, 17.11, 143.99, 144.0}) {
      int64_t k = firstFrameAtOrAfter(t, fps);
      // Together the two checks pin k down as the smallest frame not before t: frame k is at or
      // after it and frame k - 1 is before it. Frame 0 has no frame before it, so the second check
      // is left out there.
      EXPECT_GE(static_cast<double>(k) / fps, t) << fps << " " << t;
      if (k > 0) {
        EXPECT_LT(static_cast<double>(k - 1) / fps, t) << fps << " " << t;
      }
    }
  }
  // 144 * 60 is exactly 8640 and must not be rounded up, while 1.001 * 60 is 60.06 and must be:
  // frame 60 shows 1.0 s, which is too early, so the answer is 61.
  EXPECT_EQ(firstFrameAtOrAfter(144.0, 60), 8640);
  EXPECT_EQ(firstFrameAtOrAfter(1.0, 60), 60);
  EXPECT_EQ(firstFrameAtOrAfter(1.001, 60), 61);
}

}  // namespace
