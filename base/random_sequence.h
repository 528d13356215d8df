// Our own random sequence for the scene set-ups, the same on every C library and every platform.
#pragma once

#include <cstdint>

// The sequence glibc's rand() gives when it is never seeded, value for value: its additive
// feedback generator r[i] = r[i - 3] + r[i - 31] (mod 2^32), started from seed 1 by the
// multiplier 16807 modulo 2^31 - 1, with the first 344 terms dropped and each value the term
// shifted right by one. A plain value: copying it copies the sequence's position.
struct RandomSequence {
  uint32_t r[31];  // the last 31 terms, a ring; next is the slot of the oldest
  int32_t next;
};

// The largest value randomNext returns.
constexpr int32_t kRandomMax = 2147483647;

// The sequence at its start: the next value drawn is its first (1804289383).
RandomSequence randomSequenceStart();
void randomReset(RandomSequence* sequence);
// The next value, 0..kRandomMax.
int32_t randomNext(RandomSequence* sequence);

// The one sequence the scene set-ups draw from, in their fixed order (the cloud texture's 8,192
// values, then two per tree). It starts at its start; randomReset(&setupRandom) brings it back
// there for another run of the set-ups.
extern RandomSequence setupRandom;
