// A plain radix-2 FFT over Hann-windowed frames of the mono mix.
#include "tools/soundtrack/spectrum.h"

#include <cmath>
#include <complex>

namespace {

// Transforms in place and without scaling, so the caller normalises. The length must be a power of
// two, because the bit reversal and the doubling spans both rely on it.
void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // Bit-reversal order: j counts up from the top bit, so for n = 8 it runs 4, 2, 6, 1 and so on.
  // Testing i < j swaps a pair once instead of undoing it.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2.0 * M_PI / double(length));
    for (size_t i = 0; i < n; i += length) {
      std::complex<double> wk = 1.0;
      for (size_t k = 0; k < length / 2; ++k, wk *= w) {
        const std::complex<double> u = a[i + k], v = a[i + k + length / 2] * wk;
        a[i + k] = u + v;
        a[i + k + length / 2] = u - v;
      }
    }
  }
}

}  // namespace

void makeSpectrogram(const int16_t* interleaved, size_t frames, int rate, int step, Spectrogram* out) {
  std::vector<double> window(kSpectrumSize);
  double windowPower = 0.0;
  for (int i = 0; i < kSpectrumSize; ++i) {
    window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / kSpectrumSize);
    windowPower += window[i] * window[i];
  }
  out->rate = rate;
  out->columns = int(frames / size_t(step));
  out->power.assign(size_t(out->columns) * (kSpectrumSize / 2), 0.0);
  std::vector<std::complex<double>> buffer(kSpectrumSize);
  for (int column = 0; column < out->columns; ++column) {
    // With step 4410, column 0 centres on 2205 and its frame starts at 157.
    const long centre = long(column) * step + step / 2;
    for (int i = 0; i < kSpectrumSize; ++i) {
      const long at = centre - kSpectrumSize / 2 + i;
      // Dividing the sum by 65536 averages both channels and scales to -1..1; positions outside
      // the signal count as silence.
      const double mono =
          at >= 0 && size_t(at) < frames ? (interleaved[2 * at] + interleaved[2 * at + 1]) / 65536.0 : 0.0;
      buffer[i] = mono * window[i];
    }
    fft(buffer);
    double* power = out->power.data() + size_t(column) * (kSpectrumSize / 2);
    for (int k = 1; k < kSpectrumSize / 2; ++k) {
      // The 2 accounts for the mirrored negative frequencies. Bin 0 is skipped and keeps its zero.
      power[k] = 2.0 * std::norm(buffer[k]) / (double(kSpectrumSize) * windowPower);
    }
  }
}

double bandLevel(const Spectrogram& spectrogram, double low, double high) {
  double sum = 0.0;
  for (int column = 0; column < spectrogram.columns; ++column) {
    const double* power = spectrogram.column(column);
    for (int k = 1; k < kSpectrumSize / 2; ++k) {
      const double hz = double(k) * spectrogram.rate / kSpectrumSize;
      sum += hz >= low && hz < high ? power[k] : 0.0;
    }
  }
  // Power is averaged before the logarithm; 1e-30 keeps silence finite, at -300 dB.
  return 10.0 * std::log10(sum / (spectrogram.columns > 0 ? spectrogram.columns : 1) + 1e-30);
}
