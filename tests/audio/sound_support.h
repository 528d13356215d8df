// Helpers of the sound tests: a sink that keeps everything rendered, and the largest step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// An offline sink: appends the interleaved frames to the std::vector<int16_t> that user points to.
inline void recordSound(const int16_t* interleaved, int frames, void* user) {
  auto* samples = static_cast<std::vector<int16_t>*>(user);
  samples->insert(samples->end(), interleaved, interleaved + 2 * frames);
}

// The largest sample-to-sample step of either channel into frames [from, to) of interleaved stereo
// (the step into frame i is from frame i - 1); from is at least 1.
inline int largestStep(const std::vector<int16_t>& samples, size_t from, size_t to) {
  int largest = 0;
  for (size_t i = from; i < to; ++i) {
    for (size_t c = 0; c < 2; ++c) {
      const int step = std::abs(samples[2 * i + c] - samples[2 * (i - 1) + c]);
      largest = step > largest ? step : largest;
    }
  }
  return largest;
}
