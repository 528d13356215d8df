// The full 128-bit product of two 64-bit words, also where the compiler has no 128-bit integers.
#pragma once

#include <cstdint>

struct WideProduct {
  uint64_t high, low;
};

// From four 32 x 32-bit products: the form for 32-bit targets, which lack unsigned __int128.
inline WideProduct wideMultiplyPortable(uint64_t a, uint64_t b) {
  const uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
  const uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
  const uint64_t lowLow = aLow * bLow, lowHigh = aLow * bHigh;
  const uint64_t highLow = aHigh * bLow, highHigh = aHigh * bHigh;
  // Three terms below 2^32 each: no carry is lost.
  const uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
  return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
          (middle << 32) | (lowLow & 0xFFFFFFFFu)};
}

inline WideProduct wideMultiply(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return {static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
#else
  return wideMultiplyPortable(a, b);
#endif
}
