// The set-ups' random sequence: glibc's unseeded rand(), computed here so that no C library's
// own generator decides what the trees and the clouds look like.
#include "base/random_sequence.h"

namespace {

constexpr int32_t kLag = 31;     // r[i - 31]
constexpr int32_t kShortLag = 3;  // r[i - 3]
constexpr int32_t kDropped = 344;

// One term: r[i] = r[i - 31] + r[i - 3]. The slot of r[i - 31] is the one r[i] goes into.
uint32_t step(RandomSequence* s) {
  int32_t slot = s->next;
  s->r[slot] += s->r[(slot + kLag - kShortLag) % kLag];
  s->next = (slot + 1) % kLag;
  return s->r[slot];
}

}  // namespace

RandomSequence randomSequenceStart() {
  RandomSequence s{};
  // r[0] = 1, r[i] = 16807 r[i - 1] mod (2^31 - 1), by Schrage's method so that nothing overflows
  // 32 bits, as glibc computes it.
  int32_t word = 1;
  s.r[0] = 1;
  for (int32_t i = 1; i < kLag; ++i) {
    int32_t hi = word / 127773, lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    s.r[i] = uint32_t(word);
  }
  // r[31..33] copy r[0..2], which already sit in their slots; terms from r[34] on are sums.
  s.next = 34 % kLag;
  for (int32_t i = 34; i < kDropped; ++i) step(&s);
  return s;
}

void randomReset(RandomSequence* sequence) { *sequence = randomSequenceStart(); }

int32_t randomNext(RandomSequence* sequence) { return int32_t(step(sequence) >> 1); }

RandomSequence setupRandom = randomSequenceStart();
