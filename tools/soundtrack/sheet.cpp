// velmora-soundtrack-sheet: draws the whole soundtrack as one picture, a spectrogram over the
// short-term loudness curve with the timeline's scene cuts on both, and prints its loudness figures
// and band levels. It reads the WAV the capture tool writes (44.1 kHz, 16-bit, stereo).
//
//   velmora-soundtrack-sheet IN.wav [OUT.png]
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/timeline.h"
#include "capture/png_writer.h"
#include "assets/embedded.h"
#include "gfx2d/font.h"
#include "gfx2d/image.h"
#include "tools/soundtrack/loudness.h"
#include "tools/soundtrack/spectrum.h"

namespace {

constexpr int kRate = 44100;
constexpr int kPixelsPerSecond = 10;
constexpr int kLabelHeight = 44;
constexpr int kSpectrumHeight = 300;
constexpr int kCurveHeight = 200;
constexpr double kLowestHz = 30.0;
constexpr double kHighestHz = 22050.0;
constexpr double kCurveTop = -5.0;  // LUFS at the top and bottom of the loudness panel
constexpr double kCurveBottom = -45.0;
constexpr double kTarget = -14.0;

struct Band {
  const char* name;
  double low, high;  // Hz
};

bool readWav(const char* path, std::vector<int16_t>* samples) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  auto u16 = [&](size_t at) { return unsigned(bytes[at] | bytes[at + 1] << 8); };
  auto u32 = [&](size_t at) { return uint32_t(u16(at) | u16(at + 2) << 16); };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(&bytes[8], "WAVE", 4) != 0) {
    return false;
  }
  bool formatOk = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = u32(at + 4);
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && at + 24 <= bytes.size()) {
      formatOk = u16(at + 8) == 1 && u16(at + 10) == 2 && u32(at + 12) == kRate && u16(at + 22) == 16;
    } else if (std::memcmp(&bytes[at], "data", 4) == 0 && formatOk) {
      const size_t count = (size < bytes.size() - at - 8 ? size : bytes.size() - at - 8) / 2;
      samples->resize(count);
      for (size_t i = 0; i < count; ++i) (*samples)[i] = int16_t(u16(at + 8 + 2 * i));
      return true;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

// A heat ramp for 0..1: black, violet, red, orange, yellow, white, linear between the stops.
uint32_t heat(double v) {
  static const double stops[6][3] = {{0, 0, 0},       {0.35, 0.05, 0.5}, {0.75, 0.1, 0.35},
                                     {0.95, 0.5, 0.1}, {1.0, 0.85, 0.2}, {1.0, 1.0, 0.9}};
  v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v) * 5.0;
  const int i = v >= 5.0 ? 4 : int(v);
  const double f = v - i;
  uint32_t rgb = 0;
  for (int c = 0; c < 3; ++c) {
    rgb = rgb << 8 | uint32_t(255.0 * (stops[i][c] + (stops[i + 1][c] - stops[i][c]) * f) + 0.5);
  }
  return rgb;
}

void plot(Image& image, int x, int y, uint32_t colour) {
  if (x >= 0 && x < image.width && y >= 0 && y < image.height) image.pixels[y * image.width + x] = colour;
}

bool writePng(const Image& image, const char* path) {
  char error[512];
  if (!writePngPicture(path, image.pixels, image.width, image.height, image.pitch, error,
                       sizeof error)) {
    std::fprintf(stderr, "velmora-soundtrack-sheet: %s\n", error);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: velmora-soundtrack-sheet IN.wav [OUT.png]\n");
    return 2;
  }
  std::vector<int16_t> samples;
  if (!readWav(argv[1], &samples)) {
    std::fprintf(stderr, "velmora-soundtrack-sheet: %s is not a 44.1 kHz 16-bit stereo WAV\n", argv[1]);
    return 1;
  }
  const size_t frames = samples.size() / 2;
  if (frames < size_t(kRate)) {
    std::fprintf(stderr, "velmora-soundtrack-sheet: %s holds less than a second of sound\n", argv[1]);
    return 1;
  }
  LoudnessFigures figures;
  if (!measureLoudness(samples.data(), frames, kRate, &figures)) {
    std::fprintf(stderr, "velmora-soundtrack-sheet: the loudness meter failed\n");
    return 1;
  }

  // Spectrogram columns a tenth of a second apart, which also give the band levels.
  Spectrogram spectrogram;
  makeSpectrogram(samples.data(), frames, kRate, kRate / kPixelsPerSecond, &spectrogram);
  const int columns = spectrogram.columns;
  const Band bands[] = {{"250-2000 Hz", 250, 2000}, {"2-6 kHz", 2000, 6000}, {"6-12 kHz", 6000, 12000},
                        {"above 12 kHz", 12000, 22050}};

  std::printf("integrated %.1f LUFS, range %.1f LU, true peak %.1f dBTP\n", figures.integrated, figures.range,
              figures.truePeak);
  for (const Band& band : bands) {
    std::printf("%-13s %6.1f dB RMS\n", band.name, bandLevel(spectrogram, band.low, band.high));
  }
  // The short-term loudness over each timeline row: how each step of the picture is scored.
  prepareTimeline(&timeline);
  float rowStart = 0.0f;
  for (int row = 0; row < timeline.count; ++row) {
    const float end = timeline.rows[row].end;
    double low = 0.0, high = -HUGE_VAL;
    bool any = false;
    for (size_t i = size_t(rowStart * kShortTermStepsPerSecond) + 1; i <= size_t(end * kShortTermStepsPerSecond) &&
                                                                       i < figures.shortTerm.size();
         ++i) {
      const double v = figures.shortTerm[i] < -70.0 ? -70.0 : figures.shortTerm[i];
      low = any && low < v ? low : v;
      high = high > v ? high : v;
      any = true;
    }
    std::printf("row %2d  %6.2f-%6.2f s  short-term %6.1f to %6.1f LUFS\n", row, rowStart, end, low, high);
    rowStart = end;
  }
  if (argc == 2) return 0;

  Image sheet;
  sheet.allocate(columns, kLabelHeight + kSpectrumHeight + kCurveHeight);
  clearImage(&sheet, 0x000000);
  const int spectrumTop = kLabelHeight;
  const int curveTop = kLabelHeight + kSpectrumHeight;
  const double octaves = std::log2(kHighestHz / kLowestHz);
  for (int column = 0; column < columns; ++column) {
    for (int y = 0; y < kSpectrumHeight; ++y) {
      // Each pixel row covers a slice of the log-frequency axis; it shows the strongest bin in it.
      const double hzTop = kLowestHz * std::exp2(octaves * (kSpectrumHeight - y) / kSpectrumHeight);
      const double hzBottom = kLowestHz * std::exp2(octaves * (kSpectrumHeight - y - 1) / kSpectrumHeight);
      int k0 = int(hzBottom * kSpectrumSize / kRate), k1 = int(hzTop * kSpectrumSize / kRate);
      k1 = k1 < kSpectrumSize / 2 - 1 ? k1 : kSpectrumSize / 2 - 1;
      const double* power = spectrogram.column(column);
      double p = 0.0;
      for (int k = k0 < 1 ? 1 : k0; k <= k1; ++k) p = power[k] > p ? power[k] : p;
      const double db = 10.0 * std::log10(p + 1e-30);
      const double level = (db + 125.0) / 100.0;
      plot(sheet, column, spectrumTop + y, heat(level > 0.0 ? level * level : 0.0));
    }
  }
  // The band edges, as short ticks at both sides.
  for (double hz : {250.0, 2000.0, 6000.0, 12000.0}) {
    const int y = spectrumTop + kSpectrumHeight - 1 - int(std::log2(hz / kLowestHz) / octaves * kSpectrumHeight);
    for (int x = 0; x < 12; ++x) {
      plot(sheet, x, y, 0xFFFFFF);
      plot(sheet, columns - 1 - x, y, 0xFFFFFF);
    }
  }
  // The loudness panel: a line every 5 LU, the -14 LUFS target brighter, then the curve.
  auto curveY = [&](double lufs) {
    return curveTop + int((kCurveTop - lufs) / (kCurveTop - kCurveBottom) * (kCurveHeight - 1));
  };
  for (double lufs = kCurveBottom; lufs <= kCurveTop; lufs += 5.0) {
    for (int x = 0; x < columns; x += 2) plot(sheet, x, curveY(lufs), 0x303030);
  }
  for (int x = 0; x < columns; ++x) plot(sheet, x, curveY(kTarget), 0x607060);
  // Row ends of the timeline as faint ticks, scene cuts as lines through both panels.
  Font font;
  Image glyphs;
  expandBitmap(&glyphs, glyphSheetBits, 512, 289);  // the sheet's size, as embedded.h gives it
  font.build(glyphs);
  int scene = 1;
  float sceneStart = 0.0f;
  for (int row = 0; row < timeline.count; ++row) {
    const TimelineEntry& entry = timeline.rows[row];
    const bool cut = row + 1 == timeline.count || timeline.rows[row + 1].function != entry.function;
    const int x = int(entry.end * kPixelsPerSecond);
    for (int y = curveTop; y < curveTop + kCurveHeight; y += cut ? 1 : 4) plot(sheet, x, y, cut ? 0xC04040 : 0x505050);
    if (cut) {
      for (int y = spectrumTop; y < spectrumTop + kSpectrumHeight; ++y) plot(sheet, x, y, 0x60E0FF);
      char label[12];
      std::snprintf(label, sizeof label, "%d", scene++);
      const int labelX = int((sceneStart + entry.end) * 0.5f * kPixelsPerSecond) - font.textWidth(label) / 2;
      font.drawText(&sheet, label, labelX, (kLabelHeight - font.glyphHeight) / 2, 0xC0C0C0, 0);
      sceneStart = entry.end;
    }
  }
  // Seconds along the top edge of the spectrogram, every ten longer.
  for (int s = 0; s * kPixelsPerSecond < columns; ++s) {
    for (int y = 0; y < (s % 10 == 0 ? 8 : 3); ++y) plot(sheet, s * kPixelsPerSecond, spectrumTop + y, 0xFFFFFF);
  }
  for (size_t i = 1; i < figures.shortTerm.size() && int(i) < columns; ++i) {
    const double a = figures.shortTerm[i - 1], b = figures.shortTerm[i];
    if (a < kCurveBottom || b < kCurveBottom) continue;
    const int y0 = curveY(a), y1 = curveY(b);
    for (int y = y0 < y1 ? y0 : y1; y <= (y0 < y1 ? y1 : y0); ++y) plot(sheet, int(i), y, 0xF0F0A0);
  }
  return writePng(sheet, argv[2]) ? 0 : 1;
}
