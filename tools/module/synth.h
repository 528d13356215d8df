// Deterministic sound synthesis for the module's samples: the same bytes on every machine, so no
// library transcendentals (only +, -, *, / and exact rounding) and a seeded noise generator.
#pragma once

#include <cstdint>
#include <vector>

constexpr double kTwoPi = 6.283185307179586;

// sin(2 pi turns), to about 1e-12.
double sineTurns(double turns);
// e^x for |x| up to a few hundred.
double expDet(double x);

// xorshift32: white noise in [-1, 1).
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed ? seed : 1u) {}
  double next();
};

// A two-pole state-variable filter (Chamberlin); cutoff as a fraction of the sample rate (< 1/6).
struct SvfFilter {
  double f = 0.0;
  double q = 1.0;  // damping: 2 is very soft, small values ring
  double low = 0.0, band = 0.0, high = 0.0;
  SvfFilter(double cutoff, double damping);
  void step(double input);
};

// A windowed-sinc low-pass (Blackman window, 2 half + 1 taps) with cutoff as a fraction of the sample
// rate, applied around a loop: the signal is taken as one period, so a looped sample stays seamless.
std::vector<double> loopLowPass(const std::vector<double>& signal, double cutoff, int half);

// Scales the signal so its largest magnitude is peak, then rounds to signed 8-bit.
std::vector<int8_t> quantise(const std::vector<double>& signal, double peak);
