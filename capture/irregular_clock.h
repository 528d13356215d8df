// The clock a slow or busy machine gives: seeded random frame steps, for the capture tool's
// --irregular-clock, so that rows are crossed several at a time and scenes see progress above 1.
#pragma once

#include <cstdint>

constexpr double kShortestStep = 0.0001;  // seconds
constexpr double kLongestStep = 0.25;
constexpr double kShortestStall = 1.0;
constexpr double kLongestStall = 5.0;
// A frame is a stall with this chance, otherwise a step spread evenly on a log scale between the
// shortest and the longest: about eight stalls in the demo's 144 s.
constexpr double kStallChance = 1.0 / 500.0;

struct IrregularClock {
  uint64_t seed = 0;
  uint64_t state = 0;
  int64_t frame = 0;  // the frame whose reading time holds
  double time = 0.0;
  int stalls = 0;
};

void irregularClockStart(IrregularClock* clock, uint64_t seed);
// The reading of frame k for headlessSetFrameClock (user: the clock): 0 for frame 0, then each
// frame one step later. Readings of one frame repeat; an earlier frame than the last (the clock was
// zeroed again) starts the sequence over.
double irregularClockRead(int64_t frame, void* clock);
