// Deterministic sine, exponential, noise and filter for the sample generators.
#include "tools/module/synth.h"

#include <cmath>

// Folds the angle into the first quarter turn, where the series converges fastest: 0.65 turns
// becomes minus the sine of 0.15, and 0.4 becomes 0.1. The recursion goes one level deep, as x -
// 0.5 is below 0.5.
double sineTurns(double turns) {
  double x = turns - std::floor(turns);  // [0, 1)
  if (x >= 0.5) {
    return -sineTurns(x - 0.5);
  }
  if (x > 0.25) {
    x = 0.5 - x;  // sin is symmetric about a quarter turn
  }
  const double a = kTwoPi * x;  // [0, pi/2]
  const double a2 = a * a;
  double term = a;
  double sum = a;
  for (int n = 1; n <= 10; ++n) {
    // Each term comes from the one before, so n = 1 gives -a^3/6 and n = 10 ends at a^21/21!.
    term *= -a2 / ((2.0 * n) * (2.0 * n + 1.0));
    sum += term;
  }
  return sum;
}

double expDet(double x) {
  // e^x = 2^k e^r with |r| <= ln 2 / 2; ldexp is exact.
  const double ln2 = 0.6931471805599453;
  // Nearest whole k: x = -1 gives k = -1 and r = -0.307, so the series sum 0.736 is halved to
  // 0.368.
  const double k = std::floor(x / ln2 + 0.5);
  const double r = x - k * ln2;
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n <= 16; ++n) {
    term *= r / n;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

// A zero state would stay zero for ever, which is why the constructor replaces a zero seed.
double Noise::next() {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<double>(state) / 2147483648.0 - 1.0;
}

SvfFilter::SvfFilter(double cutoff, double damping) : f(2.0 * sineTurns(cutoff / 2.0)), q(damping) {}

void SvfFilter::step(double input) {
  // The order matters: low takes the previous band, high the new low, and band the new high.
  low += f * band;
  high = input - low - q * band;
  band += f * high;
}

std::vector<double> loopLowPass(const std::vector<double>& signal, double cutoff, int half) {
  std::vector<double> taps;
  double sum = 0.0;
  for (int k = -half; k <= half; ++k) {
    const double x = 2.0 * cutoff * k;  // sinc argument
    const double sinc = k == 0 ? 1.0 : sineTurns(x / 2.0) / (kTwoPi / 2.0 * x);
    const double w = static_cast<double>(k + half) / (2 * half);
    // The added quarter turn makes each sine a cosine; the window runs from 0 at the ends to 1 at
    // the centre.
    const double window = 0.42 - 0.5 * sineTurns(w + 0.25) + 0.08 * sineTurns(2.0 * w + 0.25);
    taps.push_back(sinc * window);
    sum += sinc * window;
  }
  const long n = static_cast<long>(signal.size());
  std::vector<double> out(signal.size(), 0.0);
  for (long i = 0; i < n; ++i) {
    double v = 0.0;
    for (int k = -half; k <= half; ++k) {
      // % keeps the sign of a negative index, hence the second wrap: with n = 512, -24 becomes
      // 488.
      v += taps[static_cast<size_t>(k + half)] * signal[static_cast<size_t>(((i - k) % n + n) % n)];
    }
    out[static_cast<size_t>(i)] = v / sum;  // unity gain at 0 Hz
  }
  return out;
}

std::vector<int8_t> quantise(const std::vector<double>& signal, double peak) {
  double largest = 0.0;
  for (double v : signal) {
    largest = std::fabs(v) > largest ? std::fabs(v) : largest;
  }
  // A silent or empty signal gets scale 0 instead of a division by zero.
  const double scale = largest > 0.0 ? peak * 127.0 / largest : 0.0;
  std::vector<int8_t> out;
  out.reserve(signal.size());
  for (double v : signal) {
    double q = std::floor(v * scale + 0.5);
    q = q > 127.0 ? 127.0 : (q < -127.0 ? -127.0 : q);
    out.push_back(static_cast<int8_t>(q));
  }
  return out;
}
