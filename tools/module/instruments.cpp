// Synthesises the samples and sets the envelopes of the thirteen instruments.
//
// A pitched sample holds whole cycles of P samples; with relative note r it plays note n at
// 8363 * 2^((n + r - 49) / 12) samples a second, so P = 32 with r = 0 (P = 16 with r = -12, P = 64 with
// r = +12) makes the notes sound at their names (C-4 = 261.6 Hz, the finetune trims the last 2 cents).
// Sustained sounds loop whole cycles, and noises loop a stretch of noise under a decaying envelope,
// which keeps every sample small.
#include "tools/module/instruments.h"

#include "tools/module/synth.h"

namespace {

constexpr double kBaseRate = 8363.0;
constexpr int8_t kPitchFinetune = 2;

XmEnvelope envelope(std::vector<XmEnvelopePoint> points, int sustain = -1) {
  XmEnvelope e;
  e.points = std::move(points);
  e.sustain = sustain;
  return e;
}

// Soft saturation: warmth without hard edges.
double soften(double x) {
  x = x > 1.0 ? 1.0 : (x < -1.0 ? -1.0 : x);
  return x * (1.5 - 0.5 * x * x);
}

// Kick: a sine falling from about 155 Hz to 45 Hz with a short click, ending in whole 45 Hz cycles.
XmInstrument kick() {
  const double rate = kBaseRate;
  const int period = 186;  // 44.96 Hz
  std::vector<double> s;
  Noise noise(11);
  SvfFilter click(0.12, 1.2);
  double phase = 0.0;
  const int sweep = 1000;
  for (int i = 0; i < sweep; ++i) {
    const double t = i / rate;
    phase += (rate / period + 110.0 * expDet(-t / 0.022)) / rate;
    click.step(noise.next() * expDet(-t / 0.003));
    s.push_back(soften(1.6 * sineTurns(phase) * expDet(-t / 0.5)) + 0.3 * click.low);
  }
  // Continue to the next whole turn, then loop one steady cycle.
  while (phase - static_cast<int>(phase) > 1.0 / period) {
    phase += 1.0 / period;
    s.push_back(soften(1.6 * sineTurns(phase) * expDet(-(double)s.size() / rate / 0.5)));
  }
  const double level = 1.6 * expDet(-(double)s.size() / rate / 0.5);
  XmInstrument in;
  in.sample.loopStart = static_cast<uint32_t>(s.size());
  for (int i = 0; i < period; ++i) {
    s.push_back(soften(level * sineTurns(static_cast<double>(i) / period)));
  }
  in.name = "kick";
  in.sample.data = quantise(s, 1.0);
  in.sample.loopLength = period;
  in.volumeEnvelope = envelope({{0, 64}, {3, 58}, {8, 34}, {15, 10}, {20, 0}});
  return in;
}

// Snare: a short tone and three clap-like bursts of band-limited noise, then a loop of the noise.
XmInstrument snare() {
  const double rate = kBaseRate * 1.4983070768766815;  // relative note +7
  Noise noise(23);
  SvfFilter band(0.16, 0.9);
  std::vector<double> s;
  const int attack = 760;
  const int loop = 512;
  double phase = 0.0;
  for (int i = 0; i < attack + loop; ++i) {
    const double t = i / rate;
    band.step(noise.next());
    const double n = band.band + 0.35 * band.high;
    double burst = 0.0;
    for (int b = 0; b < 3; ++b) {
      const double tb = t - 0.008 * b;
      burst += tb >= 0.0 ? expDet(-tb / 0.004) * (b == 2 ? 0.5 : 0.25) : 0.0;
    }
    const double body = 0.6 + 0.4 * expDet(-(i < attack ? t : attack / rate) / 0.05);
    phase += (180.0 + 60.0 * expDet(-t / 0.01)) / rate;
    const double tone = 0.7 * sineTurns(phase) * expDet(-t / 0.035);
    s.push_back(n * (body + burst) + tone);
  }
  // Squeeze the peaks so the body carries more of the level.
  double largest = 0.0;
  for (double v : s) {
    largest = v > largest ? v : (-v > largest ? -v : largest);
  }
  for (double& v : s) {
    v = soften(1.7 * v / largest);
  }
  XmInstrument in;
  in.name = "snare";
  in.sample.data = quantise(s, 1.0);
  in.sample.relativeNote = 7;
  in.sample.loopStart = attack;
  in.sample.loopLength = loop;
  in.volumeEnvelope = envelope({{0, 64}, {3, 50}, {8, 26}, {16, 8}, {24, 0}});
  return in;
}

// Filtered noise at four times the base rate (33.5 kHz), looped: the hat, the shaker and the crash.
// topCut, when above 0, is a steep low-pass that keeps the sound out of the fizz above 12 kHz.
XmInstrument noiseLoop(const char* name, uint32_t seed, double highCut, double lowCut, int length,
                       double topCut = 0.0) {
  Noise noise(seed);
  SvfFilter high1(highCut, 1.4);
  SvfFilter high2(highCut, 1.4);
  SvfFilter low(lowCut > 0.0 ? lowCut : 0.1, 1.2);
  std::vector<double> s;
  for (int i = 0; i < length + 256; ++i) {
    high1.step(noise.next());
    high2.step(high1.high);
    low.step(high2.high);
    if (i >= 256) {  // let the filters settle
      s.push_back(lowCut > 0.0 ? low.low : high2.high);
    }
  }
  if (topCut > 0.0) {
    s = loopLowPass(s, topCut, 24);
  }
  XmInstrument in;
  in.name = name;
  in.sample.data = quantise(s, 1.0);
  in.sample.relativeNote = 24;
  in.sample.loopLength = static_cast<uint32_t>(length);
  return in;
}

// Tom: a sine falling to 95 Hz, looped over its last cycle; notes pitch it for fills.
XmInstrument tom() {
  const double rate = kBaseRate;
  const int period = 88;
  std::vector<double> s;
  Noise noise(37);
  double phase = 0.0;
  for (int i = 0; i < 600 || phase - static_cast<int>(phase) > 1.0 / period; ++i) {
    const double t = i / rate;
    phase += (rate / period + 70.0 * expDet(-t / 0.03)) / rate;
    s.push_back(soften(1.1 * sineTurns(phase)) + 0.12 * noise.next() * expDet(-t / 0.006));
  }
  XmInstrument in;
  in.sample.loopStart = static_cast<uint32_t>(s.size());
  for (int i = 0; i < period; ++i) {
    s.push_back(soften(1.1 * sineTurns(static_cast<double>(i) / period)));
  }
  in.name = "tom";
  in.sample.data = quantise(s, 0.95);
  in.sample.loopLength = period;
  in.volumeEnvelope = envelope({{0, 64}, {4, 44}, {10, 16}, {16, 0}});
  return in;
}

// Additive cycles: sum over harmonics h of amplitude(h) sin(2 pi (h cycles + phase(h))).
template <typename Amplitude>
double harmonics(double cyclePosition, int count, Amplitude amplitude) {
  double v = 0.0;
  for (int h = 1; h <= count; ++h) {
    v += amplitude(h) * sineTurns(h * cyclePosition + 0.13 * h * h);
  }
  return v;
}

// Bass: a warm saw that darkens over its first twelve cycles, looped on its last.
XmInstrument bass() {
  const int period = 64;
  const int evolving = 12;
  std::vector<double> s;
  for (int i = 0; i < (evolving + 1) * period; ++i) {
    const double cycle = static_cast<double>(i) / period;
    const double bright = cycle < evolving ? 1.6 + 5.0 * expDet(-cycle / 3.5) : 1.6 + 5.0 * expDet(-evolving / 3.5);
    s.push_back(harmonics(cycle, 24, [&](int h) { return expDet(-(h - 1) / bright) / h + (h == 1 ? 0.4 : 0.0); }));
  }
  XmInstrument in;
  in.name = "bass";
  in.sample.data = quantise(s, 1.0);
  in.sample.relativeNote = 12;
  in.sample.finetune = kPitchFinetune;
  in.sample.loopStart = evolving * period;
  in.sample.loopLength = period;
  in.volumeEnvelope = envelope({{0, 64}, {6, 54}, {30, 44}}, 2);
  in.fadeout = 0xc00;
  return in;
}

// An ensemble loop: each harmonic above the first is three voices a whole loop-cycle apart, so the
// loop repeats seamlessly while the voices beat slowly against each other.
std::vector<double> ensemble(int period, int loop, int count, double tilt, uint32_t seed) {
  const int cycles = loop / period;
  Noise phases(seed);
  std::vector<double> offsets;
  for (int k = 0; k < 3 * count; ++k) {
    offsets.push_back(phases.next());
  }
  std::vector<double> s;
  for (int i = 0; i < loop; ++i) {
    const double x = static_cast<double>(i) / loop;  // turns of the whole loop
    double v = 0.0;
    for (int h = 1; h <= count; ++h) {
      const double a = expDet(-tilt * (h - 1)) / h;
      v += a * sineTurns(h * cycles * x + offsets[3 * (h - 1)]);
      if (h > 1) {
        v += 0.5 * a * sineTurns((h * cycles - 1) * x + offsets[3 * (h - 1) + 1]);
        v += 0.5 * a * sineTurns((h * cycles + 1) * x + offsets[3 * (h - 1) + 2]);
      }
    }
    s.push_back(v);
  }
  return s;
}

// Pad: round and warm, seven harmonics of a 16-sample cycle.
XmInstrument pad() {
  XmInstrument in;
  in.name = "pad";
  in.sample.data = quantise(ensemble(16, 1024, 7, 0.22, 41), 1.0);
  in.sample.relativeNote = -12;
  in.sample.finetune = kPitchFinetune;
  in.sample.loopLength = 1024;
  in.volumeEnvelope = envelope({{0, 0}, {12, 40}, {24, 64}}, 2);
  in.fadeout = 0x300;
  in.vibratoSweep = 40;
  in.vibratoDepth = 3;
  in.vibratoRate = 6;
  return in;
}

// Strings: brighter, fifteen harmonics of a 32-sample cycle over a long loop for a slow shimmer.
XmInstrument strings() {
  XmInstrument in;
  in.name = "strings";
  in.sample.data = quantise(ensemble(32, 2048, 15, 0.12, 43), 1.0);
  in.sample.finetune = kPitchFinetune;
  in.sample.loopLength = 2048;
  in.volumeEnvelope = envelope({{0, 0}, {16, 36}, {34, 64}}, 2);
  in.fadeout = 0x280;
  in.vibratoSweep = 60;
  in.vibratoDepth = 3;
  in.vibratoRate = 9;
  return in;
}

// Wind: band-passed noise that the auto-vibrato keeps moving; risers slide its pitch up.
XmInstrument wind() {
  Noise noise(53);
  SvfFilter band(0.09, 0.35);
  std::vector<double> s;
  for (int i = 0; i < 1024 + 512; ++i) {
    band.step(noise.next());
    if (i >= 512) {
      s.push_back(band.band);
    }
  }
  XmInstrument in;
  in.name = "wind";
  in.sample.data = quantise(s, 1.0);
  in.sample.loopLength = 1024;
  in.volumeEnvelope = envelope({{0, 0}, {40, 64}, {60, 52}}, 2);
  in.fadeout = 0x180;
  in.vibratoSweep = 0;
  in.vibratoDepth = 12;
  in.vibratoRate = 5;
  return in;
}

// Lead: a reedy voice (odd harmonics a little stronger, up to the seventh), one cycle, vibrato
// fading in.
XmInstrument lead() {
  std::vector<double> s;
  for (int i = 0; i < 32; ++i) {
    const double x = i / 32.0;
    s.push_back(sineTurns(x) + 0.3 * sineTurns(2 * x + 0.1) + 0.28 * sineTurns(3 * x) + 0.14 * sineTurns(4 * x + 0.2) +
                0.14 * sineTurns(5 * x) + 0.08 * sineTurns(6 * x + 0.3) + 0.07 * sineTurns(7 * x));
  }
  XmInstrument in;
  in.name = "lead";
  in.sample.data = quantise(s, 1.0);
  in.sample.finetune = kPitchFinetune;
  in.sample.loopLength = 32;
  in.volumeEnvelope = envelope({{0, 0}, {2, 64}, {10, 54}}, 2);
  in.fadeout = 0x500;
  in.vibratoSweep = 48;
  in.vibratoDepth = 9;
  in.vibratoRate = 13;
  return in;
}

// Bell: a struck tine whose inharmonic partials die within the attack, leaving a looped pure cycle.
XmInstrument bell() {
  const int attack = 1024;
  std::vector<double> s;
  for (int i = 0; i < attack + 32; ++i) {
    const double x = i / 32.0;  // cycles
    const double t = i < attack ? i / 8363.0 : attack / 8363.0;
    s.push_back(sineTurns(x) + 0.3 * sineTurns(2 * x) * (0.4 + 0.6 * expDet(-t / 0.05)) +
                0.5 * sineTurns(3.52 * x) * expDet(-t / 0.012) * (i < attack ? 1.0 : 0.0) +
                0.3 * sineTurns(7.13 * x) * expDet(-t / 0.007) * (i < attack ? 1.0 : 0.0) +
                0.15 * sineTurns(10.9 * x) * expDet(-t / 0.003) * (i < attack ? 1.0 : 0.0));
  }
  XmInstrument in;
  in.name = "bell";
  in.sample.data = quantise(s, 1.0);
  in.sample.finetune = kPitchFinetune;
  in.sample.loopStart = attack;
  in.sample.loopLength = 32;
  in.volumeEnvelope = envelope({{0, 64}, {6, 44}, {24, 22}, {60, 8}, {100, 0}});
  in.fadeout = 0x200;
  return in;
}

// Pluck: a string-like saw whose upper harmonics die first, looped on a soft last cycle.
XmInstrument pluck() {
  const int evolving = 16;
  std::vector<double> s;
  for (int i = 0; i < (evolving + 1) * 32; ++i) {
    const double cycle = i / 32.0;
    const double c = cycle < evolving ? cycle : evolving;
    s.push_back(harmonics(cycle, 12, [&](int h) { return expDet(-c * 0.09 * h) / h; }));
  }
  XmInstrument in;
  in.name = "pluck";
  in.sample.data = quantise(s, 1.0);
  in.sample.finetune = kPitchFinetune;
  in.sample.loopStart = evolving * 32;
  in.sample.loopLength = 32;
  in.volumeEnvelope = envelope({{0, 64}, {3, 44}, {12, 20}, {26, 0}});
  return in;
}

}  // namespace

std::vector<XmInstrument> makeInstruments() {
  XmInstrument hat = noiseLoop("hat", 61, 0.15, 0.0, 512, 0.3);  // 5 to 10 kHz
  hat.volumeEnvelope = envelope({{0, 64}, {1, 40}, {3, 16}, {6, 0}});
  hat.sample.panning = 150;
  XmInstrument shaker = noiseLoop("shaker", 67, 0.10, 0.16, 512);
  shaker.volumeEnvelope = envelope({{0, 24}, {1, 64}, {3, 30}, {7, 8}, {10, 0}});
  shaker.sample.panning = 96;
  XmInstrument crash = noiseLoop("crash", 71, 0.06, 0.0, 1024, 0.32);  // 2 to 10.7 kHz
  crash.volumeEnvelope = envelope({{0, 64}, {4, 46}, {20, 26}, {50, 10}, {90, 0}});
  crash.vibratoDepth = 6;
  crash.vibratoRate = 20;
  return {kick(), snare(), hat, shaker, crash, tom(), bass(), wind(), pad(), strings(), lead(), bell(), pluck()};
}
