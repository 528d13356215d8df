// Seeded irregular frame steps: splitmix64 drives the choice between a step and a stall.
#include "capture/irregular_clock.h"

#include <cmath>

namespace {

// Turns a seed into a repeatable run of frame times. Each read adds drawn steps to the running
// time until the requested frame is reached, and the state carried in the clock between reads
// makes a frame's time depend only on the seed and the frame number.
uint64_t nextBits(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Uniform in [0, 1), 53 bits.
double nextUnit(uint64_t* state) { return double(nextBits(state) >> 11) * 0x1.0p-53; }

}  // namespace

void irregularClockStart(IrregularClock* clock, uint64_t seed) {
  *clock = IrregularClock{};
  clock->seed = seed;
  clock->state = seed;
}

double irregularClockRead(int64_t frame, void* user) {
  IrregularClock* clock = static_cast<IrregularClock*>(user);
  if (frame < clock->frame) irregularClockStart(clock, clock->seed);
  while (clock->frame < frame) {
    ++clock->frame;
    double step;
    if (nextUnit(&clock->state) < kStallChance) {
      step = kShortestStall + (kLongestStall - kShortestStall) * nextUnit(&clock->state);
      ++clock->stalls;
    } else {
      // The range spans a factor of 2500, so a draw of 0.5 gives 0.0001 * 50 = 0.005 s.
      step = kShortestStep * std::pow(kLongestStep / kShortestStep, nextUnit(&clock->state));
    }
    clock->time += step;
  }
  return clock->time;
}
