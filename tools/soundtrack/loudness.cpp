// Feeds the soundtrack to libebur128 a tenth of a second at a time, reading the short-term loudness
// after each step and the whole-signal figures at the end.
#include "tools/soundtrack/loudness.h"

#include <ebur128.h>

#include <cmath>

bool measureLoudness(const int16_t* interleaved, size_t frames, int rate, LoudnessFigures* out) {
  ebur128_state* meter = ebur128_init(2, static_cast<unsigned long>(rate),
                                      EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
  if (meter == nullptr) {
    return false;
  }
  const size_t step = static_cast<size_t>(rate / kShortTermStepsPerSecond);
  out->shortTerm.clear();
  bool ok = true;
  for (size_t at = 0; at < frames && ok; at += step) {
    const size_t n = frames - at < step ? frames - at : step;
    ok = ebur128_add_frames_short(meter, interleaved + 2 * at, n) == EBUR128_SUCCESS;
    double shortTerm = -HUGE_VAL;
    ok = ok && ebur128_loudness_shortterm(meter, &shortTerm) == EBUR128_SUCCESS;
    out->shortTerm.push_back(shortTerm);
  }
  double left = 0.0, right = 0.0;
  ok = ok && ebur128_loudness_global(meter, &out->integrated) == EBUR128_SUCCESS &&
       ebur128_loudness_range(meter, &out->range) == EBUR128_SUCCESS &&
       ebur128_true_peak(meter, 0, &left) == EBUR128_SUCCESS &&
       ebur128_true_peak(meter, 1, &right) == EBUR128_SUCCESS;
  out->truePeak = 20.0 * std::log10(left > right ? left : right);
  ebur128_destroy(&meter);
  return ok;
}
