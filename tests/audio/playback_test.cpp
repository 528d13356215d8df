// Playback through the offline output: row timing against song time, level, and the call sequence.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "assets/embedded.h"
#include "audio/music.h"
#include "audio/offline.h"
#include "audio/stop_ramp.h"
#include "tests/audio/sound_support.h"

namespace {

constexpr int kSamplesPerFrame = 735;  // 60 frames a second
// A tick lasts 2.5 / 84 s, which is 1,312.5 samples at 44,100 Hz. The half sample is dropped, so a
// row is 7,872 samples and not 7,875, and the row timing test depends on that.
constexpr int kSamplesPerRow = 7872;   // six ticks of 1,312 samples at 84 BPM

struct Levels {
  int peak = 0;
  std::vector<double> secondSquares;  // sum of squares per second of audio
  int64_t frames = 0;
};

// The sink gets its Levels through the user pointer. The running frame count lives there, so a
// second of audio may be split over several calls: frame 44,100 opens entry 1 wherever the block
// boundaries fall.
void measure(const int16_t* interleaved, int frames, void* user) {
  Levels* levels = static_cast<Levels*>(user);
  for (int i = 0; i < frames; ++i, ++levels->frames) {
    const size_t second = static_cast<size_t>(levels->frames / 44100);
    if (levels->secondSquares.size() <= second) {
      levels->secondSquares.resize(second + 1, 0.0);
    }
    for (int c = 0; c < 2; ++c) {
      const int v = interleaved[2 * i + c];
      levels->peak = std::abs(v) > levels->peak ? std::abs(v) : levels->peak;
      // Summed as double because a full-scale square is 2^30, and two of them would already
      // overflow an int.
      levels->secondSquares[second] += static_cast<double>(v) * v;
    }
  }
}

// Takes the hash so far and returns it extended, so the result depends on the samples and their
// order but not on how they were split into blocks. The cast to uint16_t keeps a negative sample
// from setting the upper bits through sign extension.
uint64_t hashOf(const int16_t* interleaved, int frames, uint64_t h) {
  for (int i = 0; i < 2 * frames; ++i) {
    h = (h ^ static_cast<uint16_t>(interleaved[i])) * 1099511628211ull;
  }
  return h;
}

void hashSink(const int16_t* interleaved, int frames, void* user) {
  uint64_t* h = static_cast<uint64_t*>(user);
  *h = hashOf(interleaved, frames, *h);
}

class Playback : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callbacks must be in place before the load, which reads the module through them.
    FSOUND_File_SetCallbacks(memOpen, memClose, memRead, memSeek, memTell);
    ASSERT_TRUE(FSOUND_Init(44100, 32, 0));
    song = FMUSIC_LoadSong(reinterpret_cast<const char*>(moduleData));
    ASSERT_NE(song, nullptr);
  }
  void TearDown() override {
    // The sink usually points at a local of the test body, which is gone by now, so it is detached
    // before anything else is torn down.
    offlineAudioSetSink(nullptr, nullptr);
    FMUSIC_FreeSong(song);
    FSOUND_Close();
  }
  Song* song = nullptr;
};

}  // namespace

TEST_F(Playback, RowKStartsAtSample7872TimesKOverTheFirst30Seconds) {
  EXPECT_EQ(FMUSIC_GetRow(song), 0);
  ASSERT_TRUE(FMUSIC_PlaySong(song));
  EXPECT_EQ(FMUSIC_GetRow(song), 0);
  int64_t rows = 0;  // rows seen so far, counting across patterns
  int previous = 0;
  for (int64_t frame = 1; frame <= 30 * 60; ++frame) {
    offlineAudioAdvanceTo(frame * kSamplesPerFrame);
    const int row = FMUSIC_GetRow(song);
    ASSERT_GE(row, 0);
    ASSERT_LT(row, 64);
    // A step of 735 samples is far shorter than a row, so no row can pass unseen between two
    // polls. The modulo accepts the change from row 63 to row 0 of the next pattern.
    if (row != previous) {
      ASSERT_EQ(row, (previous + 1) % 64) << "a row was skipped at frame " << frame;
      ++rows;
      const int64_t expectedStart = rows * kSamplesPerRow;
      // First reported after the step that rendered the row's first sample.
      EXPECT_GE(frame * kSamplesPerFrame, expectedStart + 1) << "row " << rows;
      // Row 1 starts at sample 7,872: frame 10 ends at 7,350, too early, and frame 11 at 8,085,
      // which lies within 7,873 to 8,607.
      EXPECT_LT(frame * kSamplesPerFrame, expectedStart + 1 + kSamplesPerFrame) << "row " << rows;
      previous = row;
    }
  }
  // 1,323,000 / 7,872 is 168.06, so 168 row changes are due and the last falls 504 samples before
  // the end.
  EXPECT_EQ(rows, 30 * 44100 / kSamplesPerRow);
}

TEST_F(Playback, TheDemosSpanIsAudibleAndNeverNearClipping) {
  Levels levels;
  offlineAudioSetSink(measure, &levels);
  FMUSIC_PlaySong(song);
  offlineAudioAdvanceTo(144 * 44100);
  // Fatal on failure, because the loop below indexes secondSquares by second and relies on the
  // entries being there.
  ASSERT_EQ(levels.frames, 144 * 44100);
  // Below -1 dBFS.
  EXPECT_LT(levels.peak, static_cast<int>(32768 * std::pow(10.0, -1.0 / 20)));
  // The lower bound, about 8,230, catches a mix that has become far too quiet; the upper one is
  // about 29,204.
  EXPECT_GT(levels.peak, static_cast<int>(32768 * std::pow(10.0, -12.0 / 20)));
  // After the first second no second of the piece is silent (above -50 dBFS RMS).
  for (size_t s = 1; s < 143; ++s) {
    // The divisor counts both channels, 88,200 values a second. The 1e-12 keeps log10 finite for
    // pure silence, which then reads -240 dB and fails.
    const double rms = std::sqrt(levels.secondSquares[s] / (2 * 44100.0)) / 32768;
    EXPECT_GT(20 * std::log10(rms + 1e-12), -50.0) << "second " << s;
  }
}

TEST_F(Playback, StopSilencesAndPlayStartsAgainFromTheTop) {
  uint64_t first = 14695981039346656037ull;
  offlineAudioSetSink(hashSink, &first);
  FMUSIC_PlaySong(song);
  offlineAudioAdvanceTo(3 * 44100);
  const int rowWhenStopped = FMUSIC_GetRow(song);
  EXPECT_GT(rowWhenStopped, 10);
  EXPECT_TRUE(FMUSIC_StopSong(song));
  EXPECT_TRUE(FMUSIC_StopSong(song));  // again: harmless

  Levels fade;
  offlineAudioSetSink(measure, &fade);
  // The output position runs on after the stop, so this step covers exactly the fade and the next
  // one the rest of the fourth second, which must be pure zeros.
  offlineAudioAdvanceTo(3 * 44100 + kStopRampFrames);
  EXPECT_GT(fade.peak, 0);
  Levels after;
  offlineAudioSetSink(measure, &after);
  offlineAudioAdvanceTo(4 * 44100);
  EXPECT_EQ(after.frames, 44100 - kStopRampFrames);
  EXPECT_EQ(after.peak, 0);
  EXPECT_EQ(FMUSIC_GetRow(song), rowWhenStopped);  // the last row heard

  uint64_t second = 14695981039346656037ull;
  offlineAudioSetSink(hashSink, &second);
  FMUSIC_PlaySong(song);
  // Playing sets the output position back to 0. The target below is absolute, so without that
  // reset the advance to three seconds would not render the same span again.
  EXPECT_EQ(offlineAudioPosition(), 0);
  EXPECT_EQ(FMUSIC_GetRow(song), 0);
  offlineAudioAdvanceTo(3 * 44100);
  // Equal hashes mean the second run gave the same samples, so nothing left from the first run or
  // its fade reaches the sound.
  EXPECT_EQ(second, first);
  EXPECT_EQ(FMUSIC_GetRow(song), rowWhenStopped);
}

// Stopping or freeing a sounding song, in a loud passage and in a quiet one: the signal goes on
// into a short fade and reaches silence without a step larger than any it made just before.
TEST_F(Playback, StoppingOrFreeingASoundingSongFadesItOutWithoutAStep) {
  struct Case {
    double seconds;
    bool free;
  };
  for (const Case& c : {Case{3.0, false}, Case{60.5, false}, Case{60.5, true}, Case{130.2, true}}) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s, " << (c.free ? "freed" : "stopped"));
    std::vector<int16_t> samples;
    offlineAudioSetSink(recordSound, &samples);
    // Playback restarts at position 0 and the vector is new in each pass, so frame f of the song
    // is at samples[2 * f] and samples[2 * f + 1].
    FMUSIC_PlaySong(song);
    const size_t stop = static_cast<size_t>(c.seconds * 44100);
    offlineAudioAdvanceTo(static_cast<int64_t>(stop));
    if (c.free) {
      FMUSIC_FreeSong(song);
      // The pointer is cleared so that TearDown does not free the song twice and the end of the
      // loop knows to load a new one.
      song = nullptr;
    } else {
      FMUSIC_StopSong(song);
    }
    offlineAudioAdvanceTo(static_cast<int64_t>(stop) + 4410);
    ASSERT_EQ(samples.size(), 2 * (stop + 4410));
    // The 441 frames before the stop, 10 ms, set the limit for the fade, so a loud passage allows
    // larger steps than a quiet one.
    const int before = largestStep(samples, stop - 441, stop);
    EXPECT_GT(before, 100) << "the song should sound here";
    EXPECT_LE(largestStep(samples, stop, stop + 4410), before);
    EXPECT_NE(samples[2 * stop], 0);  // the fade carries the signal on
    for (size_t i = stop + kStopRampFrames; i < stop + 4410; ++i) {
      ASSERT_EQ(samples[2 * i], 0) << "frame " << i - stop << " after the stop";
      ASSERT_EQ(samples[2 * i + 1], 0) << "frame " << i - stop << " after the stop";
    }
    if (song == nullptr) {
      // The next case and TearDown both need a live song.
      song = FMUSIC_LoadSong(reinterpret_cast<const char*>(moduleData));
      ASSERT_NE(song, nullptr);
    }
  }
}

TEST_F(Playback, ASongPlaysOnceToItsEndAndThenFallsSilent) {
  FMUSIC_PlaySong(song);
  offlineAudioAdvanceTo(262 * 44100);  // 23 patterns of 11.424 s end at 262.752 s
  Levels tail;
  // Attached only now, so entry 0 of the tail is second 262, in which the song ends.
  offlineAudioSetSink(measure, &tail);
  offlineAudioAdvanceTo(266 * 44100);
  EXPECT_EQ(tail.frames, 4 * 44100);
  EXPECT_GT(tail.secondSquares[0], 0.0);
  // Entry 1 is left unchecked, which gives the last notes time to die away. Sums of squares cannot
  // be negative, so a total of zero means both seconds are silent.
  EXPECT_EQ(tail.secondSquares[2] + tail.secondSquares[3], 0.0);
}

TEST(SoundCalls, RefuseNullSongsAndWorkInTheDriversOrder) {
  FSOUND_File_SetCallbacks(memOpen, memClose, memRead, memSeek, memTell);
  // The null calls come before FSOUND_Init, so they must be refused without an open output.
  EXPECT_FALSE(FMUSIC_PlaySong(nullptr));
  EXPECT_EQ(FMUSIC_GetRow(nullptr), 0);
  EXPECT_FALSE(FMUSIC_StopSong(nullptr));
  EXPECT_FALSE(FMUSIC_FreeSong(nullptr));
  ASSERT_TRUE(FSOUND_Init(44100, 32, 0));
  Song* song = FMUSIC_LoadSong(reinterpret_cast<const char*>(moduleData));
  ASSERT_NE(song, nullptr);
  EXPECT_TRUE(FMUSIC_PlaySong(song));
  offlineAudioAdvanceTo(44100);
  // Row 6 would begin at 47,232, so one second of sound ends inside row 5.
  EXPECT_EQ(FMUSIC_GetRow(song), 5);  // 44,100 samples: row 5 began at 39,360
  EXPECT_TRUE(FMUSIC_StopSong(song));
  EXPECT_TRUE(FMUSIC_FreeSong(song));
  FSOUND_Close();
  FSOUND_Close();  // again: harmless
}
