// Power spectra of a 16-bit stereo soundtrack's mono mix, and the level of a frequency band.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kSpectrumSize = 4096;  // samples per analysis frame, Hann-windowed

struct Spectrogram {
  int rate = 0;
  int columns = 0;
  // columns rows of kSpectrumSize / 2 bins: each bin's share of the frame's mean square, so a band's
  // bins sum to the band's mean square (Parseval, with the window's power divided out).
  std::vector<double> power;
  const double* column(int c) const { return power.data() + static_cast<size_t>(c) * (kSpectrumSize / 2); }
};

// One column every step frames of interleaved (frames stereo frames at rate), centred on the
// middle of its step.
void makeSpectrogram(const int16_t* interleaved, size_t frames, int rate, int step, Spectrogram* out);
// The mean level of [low, high) Hz over every column, in dB relative to full scale (RMS).
double bandLevel(const Spectrogram& spectrogram, double low, double high);
