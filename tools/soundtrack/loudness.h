// Loudness figures of a 16-bit stereo soundtrack, measured with libebur128 (EBU R128 / ITU-R BS.1770).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct LoudnessFigures {
  double integrated = 0.0;  // LUFS, gated over the whole signal
  double range = 0.0;       // LU (loudness range)
  double truePeak = 0.0;    // dBTP, the larger of the two channels
  // Short-term loudness (3 s window) at the end of every tenth of a second; -70 or lower is silence.
  std::vector<double> shortTerm;
};

constexpr int kShortTermStepsPerSecond = 10;

// Measures frames interleaved left/right frames at rate frames a second. False when the meter
// cannot be made (out of memory).
bool measureLoudness(const int16_t* interleaved, size_t frames, int rate, LoudnessFigures* out);
