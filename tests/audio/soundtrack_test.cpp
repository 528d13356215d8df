// The soundtrack as the demo plays it, rendered the way the capture tool renders it (the whole demo
// on the headless clock at 60 frames a second, the sound taken from the offline output), measured
// its loudness and true peak with libebur128, its top octave against the band below, and a clean end
// where the finale stops the song.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "app/demo.h"
#include "app/frame_loop.h"
#include "audio/offline.h"
#include "platform/headless/headless.h"
#include "tests/audio/sound_support.h"
#include "tools/soundtrack/loudness.h"
#include "tools/soundtrack/spectrum.h"

namespace {

constexpr int kRate = 44100;
constexpr size_t kStopFrame = 143 * kRate;  // the finale stops the song on its frame at 143.0 s

// The whole demo's sound, rendered once for every test here.
const std::vector<int16_t>& soundtrack() {
  static std::vector<int16_t> samples;
  static bool rendered = false;
  if (!rendered) {
    rendered = true;
    samples.reserve(2 * 145 * static_cast<size_t>(kRate));
    headlessSetFrameRate(60);
    offlineAudioSetSink(recordSound, &samples);
    const int result = runDemo();
    offlineAudioSetSink(nullptr, nullptr);
    EXPECT_EQ(result, 0);
  }
  return samples;
}

}  // namespace

TEST(Soundtrack, IsMasteredToMinus14LufsWithRoomAtThePeaks) {
  const std::vector<int16_t>& s = soundtrack();
  ASSERT_GE(s.size(), 2 * 144 * static_cast<size_t>(kRate));
  LoudnessFigures figures;
  ASSERT_TRUE(measureLoudness(s.data(), 144 * kRate, kRate, &figures));
  EXPECT_NEAR(figures.integrated, -14.0, 1.0);
  EXPECT_LE(figures.truePeak, -1.0);
  EXPECT_GE(figures.range, 6.0);
  // Quiet at the start, loudest in the finale: the short-term loudness at the end of the stripes
  // (4 s) lies well below that of the finale's climax (138 s).
  ASSERT_GT(figures.shortTerm.size(), size_t{1380});
  EXPECT_LT(figures.shortTerm[40], figures.shortTerm[1380] - 10.0);
}

TEST(Soundtrack, HatsStayOutOfTheFizzAboveTwelveKilohertz) {
  const std::vector<int16_t>& s = soundtrack();
  ASSERT_GE(s.size(), 2 * 144 * static_cast<size_t>(kRate));
  Spectrogram spectrogram;
  makeSpectrogram(s.data(), 144 * kRate, kRate, kRate / 10, &spectrogram);
  EXPECT_GT(bandLevel(spectrogram, 6000, 12000), bandLevel(spectrogram, 12000, 22050));
}

TEST(Soundtrack, HasDiedAwayWhenTheFinaleStopsItAndDoesNotStepThere) {
  const std::vector<int16_t>& s = soundtrack();
  ASSERT_GE(s.size(), 2 * (kStopFrame + kRate / 10));
  // Below -60 dBFS over the 20 ms before the stop.
  const int quiet = static_cast<int>(32768 * std::pow(10.0, -60.0 / 20));
  int peak = 0;
  for (size_t i = 2 * (kStopFrame - kRate / 50); i < 2 * kStopFrame; ++i) {
    peak = std::abs(s[i]) > peak ? std::abs(s[i]) : peak;
  }
  EXPECT_LT(peak, quiet);
  // No step at the stop (and over the 100 ms after it) larger than the largest in the 10 ms before.
  EXPECT_LE(largestStep(s, kStopFrame, kStopFrame + kRate / 10),
            largestStep(s, kStopFrame - kRate / 100, kStopFrame));
  // And silence after it, to the end of the demo.
  for (size_t i = 2 * (kStopFrame + kRate / 10); i < s.size(); ++i) {
    ASSERT_EQ(s[i], 0) << "sample frame " << i / 2;
  }
}
