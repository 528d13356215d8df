// The soundtrack: a slow, swung D-minor piece whose sections land where the picture changes.
//
// Order table 0 1 3 4 2 2 2 8 5 5 6 7 7 | 6 9 9 10 11 13 12 12 12 12. A pattern is four bars of 4/4
// (16 rows a bar, 11.424 s); the demo hears orders 0-12 and stops at order 12, row 33, by which time
// the last chord has died away. Against the picture:
//   0 the stripes: pads and wind swell from silence; row 24, the tunnel: a deep note, and the bell
//     arpeggio, which grows as the rings brighten
//   1 the bells grow on; row 32, the logo strips: bass and kick enter softly and grow with them, a
//     crash on their overshoot (row 48); row 56, the middle strip: a fill into the groove
//   3 the groove; row 16, the title: the lead's first statement; row 40, everything fades with the
//     picture to the wind alone
//   4 the discs fade up from black and the music with them; the kick falls every eight rows, where
//     the streaks jump; hats and a string line under the poem from row 12
//   2 played three times: a hit on row 0 (the third is the white flash ending the trees), the theme,
//     half time from row 16, a breakdown from row 32 (the trees fading in) rebuilt by row 56
//   8 the band steps back under the credits, a build from row 32, the hit on the flash at row 44
//   5 second theme, high; the drums break at rows 20-23 and land on row 24 (the dented ball); twice
//   6 starts low under the greetings and builds to the finale's hit at row 56
//   7 twice: the finale theme; row 24, the last chord, faded out by the global volume by row 31 (the
//     end, in the second pass); rows 34-39 a riser, row 40 the climax as the logo reaches full weight
// After the demo: 6 again, a bridge (9, twice), a breakdown (10), the last chorus (11), a thinning
// (13), and an outro (12, four times) whose global volume falls a little on every pass.
//
// The mix is set in three places: the channel gains below, the part volumes (kPadVolume and the
// rest) and the samples' own shapes; it is measured by the soundtrack test against -14 LUFS.
#include "tools/module/compose.h"

#include <array>
#include <cstring>

#include "tools/module/instruments.h"

namespace {

constexpr int kChannels = 22;
constexpr int kRows = 64;
constexpr int kPatternCount = 17;

enum Channel : int {
  chKick,
  chSnare,
  chHat,
  chShaker,
  chCrash,
  chTom,
  chBass,
  chWind,
  chPad,           // four voices, 8-11
  chStrings = 12,  // three voices, 12-14
  chLead = 15,
  chLeadEcho,
  chBell,
  chBellEcho,
  chPluck,
  chCounter,  // a second melodic voice (strings)
  chGlobal,   // global volume commands
};

// The mix: each channel's note volumes are scaled by gain / 64 (and held to 64). The drums sit
// lower than the parts, which keeps the true peak under -1 dBTP at -14 LUFS; the hats lowest.
constexpr std::array<int, kChannels> kChannelGain{
    55, 63, 46, 59, 48, 52, 61, 59,  // kick, snare, hat, shaker, crash, tom, bass, wind
    64, 64, 64, 64, 64, 64, 64,      // pads, strings
    68, 68, 64, 64, 64, 64, 64,      // lead and echo, bell and echo, pluck, counter, global
};

// MIDI note numbers; the module's notes are MIDI - 11 (C-4 = 60).
struct Chord {
  int bass;
  int fifth;
  std::array<int, 4> pad;
  std::array<int, 3> high;
  std::array<int, 5> arp;
};

const Chord kDm9{38, 45, {53, 57, 60, 64}, {69, 72, 76}, {62, 65, 69, 72, 76}};
const Chord kDm7{38, 45, {53, 57, 60, 62}, {65, 69, 74}, {62, 65, 69, 72, 74}};
const Chord kBbMaj7{34, 41, {53, 57, 58, 62}, {65, 69, 74}, {58, 62, 65, 69, 74}};
const Chord kGm7{43, 38, {53, 55, 58, 62}, {67, 70, 74}, {55, 58, 62, 65, 70}};
const Chord kGm9{43, 38, {53, 57, 58, 62}, {69, 70, 74}, {55, 58, 62, 65, 69}};
const Chord kA7sus{33, 40, {52, 55, 57, 62}, {64, 67, 74}, {57, 62, 64, 67, 69}};
const Chord kA7{33, 40, {52, 55, 57, 61}, {64, 67, 73}, {57, 61, 64, 67, 69}};
const Chord kCadd9{36, 43, {50, 52, 55, 60}, {64, 67, 74}, {60, 62, 64, 67, 72}};
const Chord kAm7{33, 40, {52, 55, 57, 60}, {64, 67, 72}, {57, 60, 64, 67, 72}};
const Chord kFmaj7{41, 36, {52, 53, 57, 60}, {64, 69, 72}, {53, 57, 60, 64, 69}};
const Chord kEbMaj7{39, 46, {50, 55, 58, 62}, {67, 70, 74}, {55, 58, 62, 63, 67}};

// Stereo places of the pad and string voices.
constexpr std::array<int, 4> kPadPan{72, 112, 148, 188};
constexpr std::array<int, 3> kStringPan{56, 128, 200};

struct Note {
  int row;
  int midi;  // 0: key off
  int volume;
};

class Score {
 public:
  Score() { module_.patterns.resize(kPatternCount); }

  XmModule& module() { return module_; }

  XmCell& cell(int pattern, int row, int channel) {
    XmPattern& p = module_.patterns[pattern];
    if (p.cells.empty()) {
      p.cells.resize(static_cast<size_t>(kRows * kChannels));
    }
    return p.cells[static_cast<size_t>(row * kChannels + channel)];
  }

  void note(int pattern, int row, int channel, int midi, int instrument, int volume) {
    if (row < 0 || row >= kRows) {
      return;
    }
    XmCell& c = cell(pattern, row, channel);
    c.note = static_cast<uint8_t>(midi - 11);
    c.instrument = static_cast<uint8_t>(instrument);
    c.volume = volumeByte(volume * kChannelGain[static_cast<size_t>(channel)] / 64);
  }

  // A new pitch for the sounding note without restarting it (instant tone portamento); a negative
  // volume leaves the volume alone.
  void glide(int pattern, int row, int channel, int midi, int volume) {
    XmCell& c = cell(pattern, row, channel);
    c.note = static_cast<uint8_t>(midi - 11);
    c.instrument = 0;
    c.volume = volume < 0 ? 0 : volumeByte(volume * kChannelGain[static_cast<size_t>(channel)] / 64);
    c.effect = kFxTonePorta;
    c.param = 0xff;
  }

  void off(int pattern, int row, int channel) {
    if (row >= 0 && row < kRows) {
      cell(pattern, row, channel).note = kNoteOff;
    }
  }

  void effect(int pattern, int row, int channel, uint8_t effect, uint8_t param) {
    if (row >= 0 && row < kRows) {
      XmCell& c = cell(pattern, row, channel);
      c.effect = effect;
      c.param = param;
    }
  }

  void volumeColumn(int pattern, int row, int channel, uint8_t value) {
    if (row >= 0 && row < kRows) {
      cell(pattern, row, channel).volume = value;
    }
  }

  static uint8_t volumeByte(int volume) {
    return static_cast<uint8_t>(0x10 + (volume < 0 ? 0 : (volume > 64 ? 64 : volume)));
  }

 private:
  XmModule module_;
};

// ---- Parts ---------------------------------------------------------------------------------------

// Pads: four voices; a voice whose pitch stays keeps sounding, one that moves glides there at once
// when legato (no new attack), or strikes anew.
void pads(Score& s, int p, int row, const Chord& c, int volume, bool legato, const Chord* previous = nullptr) {
  for (int v = 0; v < 4; ++v) {
    if (previous != nullptr && previous->pad[v] == c.pad[v]) {
      continue;
    }
    if (legato) {
      s.glide(p, row, chPad + v, c.pad[v], volume);
    } else {
      s.note(p, row, chPad + v, c.pad[v], kPad, volume);
      s.effect(p, row, chPad + v, kFxPanning, static_cast<uint8_t>(kPadPan[v]));
    }
  }
}

void strings(Score& s, int p, int row, const Chord& c, int volume, bool legato) {
  for (int v = 0; v < 3; ++v) {
    if (legato) {
      s.glide(p, row, chStrings + v, c.high[v], volume);
    } else {
      s.note(p, row, chStrings + v, c.high[v], kStrings, volume);
      s.effect(p, row, chStrings + v, kFxPanning, static_cast<uint8_t>(kStringPan[v]));
    }
  }
}

void stringsOff(Score& s, int p, int row) {
  for (int v = 0; v < 3; ++v) {
    s.off(p, row, chStrings + v);
  }
}

// One bar of drums from a 16-step figure: X accent, x normal, o soft, g ghost; odd steps swing late.
void drums(Score& s, int p, int bar, int channel, int instrument, const char* figure, int volume,
           int pitch = 60) {
  for (int step = 0; step < 16 && figure[step] != '\0'; ++step) {
    const char f = figure[step];
    if (f == '.') {
      continue;
    }
    const int v = f == 'X' ? volume : f == 'x' ? volume * 3 / 4 : f == 'o' ? volume / 2 : volume / 4;
    const int row = bar * 16 + step;
    s.note(p, row, channel, pitch, instrument, v);
    if (step % 2 == 1) {
      s.effect(p, row, channel, kFxExtended, 0xd1);  // one tick late: the swing
    }
  }
}

// One bar of bass from a figure: R root, O octave, 5 fifth, L low octave, - key off.
void bass(Score& s, int p, int bar, const Chord& c, const char* figure, int volume) {
  for (int step = 0; step < 16 && figure[step] != '\0'; ++step) {
    const char f = figure[step];
    const int row = bar * 16 + step;
    if (f == '-') {
      s.off(p, row, chBass);
    } else if (f != '.') {
      const int midi = f == 'O' ? c.bass + 12 : f == '5' ? c.fifth : f == 'L' ? c.bass - 12 : c.bass;
      s.note(p, row, chBass, midi, kBass, step == 0 ? volume : volume * 7 / 8);
      if (step % 2 == 1) {
        s.effect(p, row, chBass, kFxExtended, 0xd1);
      }
    }
  }
}

// An arpeggio over rows [from, to) every `every` rows, walking the chord's tones in `order`; with an
// end volume it grows (or falls) from volume to that over its rows.
void arpeggio(Score& s, int p, int from, int to, const Chord& c, int channel, int instrument, int every,
              const char* order, int volume, int transpose, int echoChannel = -1, int endVolume = -1) {
  const int length = static_cast<int>(std::strlen(order));
  int k = 0;
  const int startVolume = volume;
  for (int row = from; row < to; row += every, ++k) {
    const int tone = c.arp[static_cast<size_t>(order[k % length] - '0')] + transpose;
    if (endVolume >= 0) {
      volume = startVolume + (endVolume - startVolume) * (row - from) / (to - from);
    }
    s.note(p, row, channel, tone, instrument, volume);
    if (echoChannel >= 0 && row + 3 < kRows) {
      s.note(p, row + 3, echoChannel, tone, instrument, volume * 2 / 5);
      s.effect(p, row + 3, echoChannel, kFxPanning, k % 2 ? 60 : 196);
    }
  }
}

// A melody with a dotted-eighth echo three rows behind, quieter and thrown left and right.
void melody(Score& s, int p, int channel, int instrument, const std::vector<Note>& notes, int echoChannel = -1,
            int transpose = 0) {
  int k = 0;
  for (const Note& n : notes) {
    if (n.midi == 0) {
      s.off(p, n.row, channel);
    } else {
      s.note(p, n.row, channel, n.midi + transpose, instrument, n.volume);
    }
    if (echoChannel >= 0 && n.row + 3 < kRows) {
      if (n.midi == 0) {
        s.off(p, n.row + 3, echoChannel);
      } else {
        s.note(p, n.row + 3, echoChannel, n.midi + transpose, instrument, n.volume * 2 / 5);
        s.effect(p, n.row + 3, echoChannel, kFxPanning, k++ % 2 ? 64 : 192);
      }
    }
  }
}

void crash(Score& s, int p, int row, int volume) { s.note(p, row, chCrash, 60, kCrash, volume); }

// A fine volume slide of `amount` (1-15) a row over rows [from, to) of one channel, up (a swell out
// of a quiet note) or down (a fade); rows whose volume column is taken keep it.
void slideRows(Score& s, int p, int from, int to, int channel, bool up, int amount) {
  for (int row = from; row < to; ++row) {
    XmCell& c = s.cell(p, row, channel);
    if (c.volume == 0) {
      c.volume = static_cast<uint8_t>((up ? 0x90 : 0x80) + amount);
    }
  }
}

// The global volume slides down by `perTick` on every tick but the first of rows [from, to).
void globalFade(Score& s, int p, int from, int to, int perTick) {
  for (int row = from; row < to; ++row) {
    s.effect(p, row, chGlobal, kFxGlobalSlide, static_cast<uint8_t>(perTick));
  }
}

// A snare roll: sixteenths from `from`, thirty-seconds (retriggered every three ticks) from `fast`,
// rising from one volume to another.
void roll(Score& s, int p, int from, int fast, int to, int startVolume, int endVolume) {
  for (int row = from; row < to; ++row) {
    const int v = startVolume + (endVolume - startVolume) * (row - from) / (to - from);
    s.note(p, row, chSnare, 60, kSnare, v);
    if (row >= fast) {
      s.effect(p, row, chSnare, kFxExtended, 0x93);
    }
  }
}

// A rising wind: the note swells and slides up about an octave by the end (a slide of n moves the
// pitch 4n/64 of a semitone on each of the five ticks after a row's first).
void riser(Score& s, int p, int from, int to, int midi, int volume) {
  s.note(p, from, chWind, midi, kWind, volume);
  const int slide = (12 * 64 + 10 * (to - from)) / (20 * (to - from));
  for (int row = from + 1; row < to; ++row) {
    s.effect(p, row, chWind, kFxPortaUp, static_cast<uint8_t>(slide));
  }
  s.off(p, to, chWind);
}

void tomFill(Score& s, int p, const std::vector<Note>& hits) {
  for (const Note& n : hits) {
    s.note(p, n.row, chTom, n.midi, kTom, n.volume);
  }
}

// ---- The grooves ----------------------------------------------------------------------------------

const char* const kKickMain = "X......x..x.....";
const char* const kKickPulse = "X.......X.......";
const char* const kKickHalf = "X.........x.....";
const char* const kSnareMain = "....X.......X..g";
const char* const kSnareHalf = "........X.......";
const char* const kHatMain = "x.o.x.ogx.o.x.og";
const char* const kHatLight = "o...o...o...o...";
const char* const kShakerBeat = "..o...o...o..go.";

const char* const kBassGroove = "R.....R.O-..R.5.";
const char* const kBassPulse = "R.......R.....5.";
const char* const kBassLong = "R...............";

constexpr int kKickVolume = 64;
constexpr int kSnareVolume = 52;
constexpr int kHatVolume = 64;
constexpr int kShakerVolume = 34;
constexpr int kBassVolume = 54;
constexpr int kPadVolume = 30;
constexpr int kStringVolume = 26;
constexpr int kBellVolume = 34;
constexpr int kPluckVolume = 36;

void fullGroove(Score& s, int p, int bar) {
  drums(s, p, bar, chKick, kKick, kKickMain, kKickVolume);
  drums(s, p, bar, chSnare, kSnare, kSnareMain, kSnareVolume);
  drums(s, p, bar, chHat, kHat, kHatMain, kHatVolume);
  drums(s, p, bar, chShaker, kShaker, kShakerBeat, kShakerVolume);
}

// ---- The theme -----------------------------------------------------------------------------------

// Theme A over Dm9 | Bbmaj7 | Gm7 | A7sus4 - A7: a falling line that leans on the leading tone.
const std::vector<Note> kThemeA{
    {0, 74, 42},  {6, 76, 36},  {8, 77, 44},  {14, 76, 34}, {16, 74, 42}, {24, 69, 36}, {28, 72, 38},
    {32, 70, 42}, {38, 69, 34}, {40, 67, 40}, {44, 70, 34}, {46, 74, 38}, {48, 76, 44}, {56, 73, 42},
    {62, 0, 0},
};

// Theme B, higher, over Dm9 | Bbmaj7 | Fmaj7 | Cadd9: it breathes at rows 20-23 with the drums.
const std::vector<Note> kThemeB{
    {0, 81, 40},  {6, 79, 34},  {8, 77, 40},  {12, 76, 36}, {16, 77, 40}, {20, 0, 0},   {22, 72, 30},
    {24, 74, 44}, {32, 72, 38}, {38, 69, 32}, {40, 72, 36}, {44, 76, 38}, {48, 79, 42}, {56, 76, 36},
    {60, 74, 36},
};

// ---- Patterns ------------------------------------------------------------------------------------

// A hit: crash, kick and a low boom (the bass an octave down and a low tom) under the chord struck
// anew on pads and strings.
void hit(Score& s, int p, int row, const Chord& c, int volume) {
  crash(s, p, row, volume);
  s.note(p, row, chKick, 60, kKick, volume);
  s.note(p, row, chBass, c.bass - 12 >= 24 ? c.bass - 12 : c.bass, kBass, kBassVolume + 6);
  s.note(p, row, chTom, 45, kTom, volume * 3 / 4);
  for (int v = 0; v < 4; ++v) {
    s.note(p, row, chPad + v, c.pad[v], kPad, kPadVolume + 8);
    s.effect(p, row, chPad + v, kFxPanning, static_cast<uint8_t>(kPadPan[v]));
  }
  strings(s, p, row, c, kStringVolume + 6, false);
}

void intro(Score& s) {  // pattern 0, order 0
  const int p = 0;
  // The stripes fade in out of black: a pad chord and a breath of wind swell from silence.
  pads(s, p, 0, kDm9, 0, false);
  for (int v = 0; v < 4; ++v) {
    slideRows(s, p, 1, 24, chPad + v, true, 1);
  }
  riser(s, p, 0, 24, 55, 22);
  // Row 24, the tunnel: a deep note with a soft boom, and the bell arpeggio, which grows as the
  // rings brighten.
  s.note(p, 24, chBass, 26, kBass, 34);
  s.note(p, 24, chTom, 45, kTom, 30);
  crash(s, p, 24, 14);
  arpeggio(s, p, 24, 32, kDm9, chBell, kBell, 2, "0243", 12, 12, chBellEcho, 16);
  pads(s, p, 32, kBbMaj7, kPadVolume - 4, true, &kDm9);
  arpeggio(s, p, 32, 64, kBbMaj7, chBell, kBell, 2, "02431324", 16, 12, chBellEcho, 24);
  drums(s, p, 3, chShaker, kShaker, kShakerBeat, kShakerVolume - 12);
  s.off(p, 48, chBass);
  s.note(p, 52, chCounter, 81, kStrings, 14);
  s.note(p, 60, chCounter, 79, kStrings, 12);
}

void logoEntry(Score& s) {  // pattern 1, order 1
  const int p = 1;
  pads(s, p, 0, kDm9, kPadVolume - 4, true);
  pads(s, p, 16, kBbMaj7, kPadVolume - 2, true, &kDm9);
  pads(s, p, 32, kGm7, kPadVolume, true, &kBbMaj7);
  pads(s, p, 48, kA7sus, kPadVolume, true, &kGm7);
  s.glide(p, 56, chPad + 3, kA7.pad[3], kPadVolume);
  // The tunnel still brightening: the bells grow on.
  arpeggio(s, p, 0, 16, kDm9, chBell, kBell, 2, "02431324", 24, 12, chBellEcho, 28);
  arpeggio(s, p, 16, 32, kBbMaj7, chBell, kBell, 2, "03421324", 28, 12, chBellEcho, 30);
  arpeggio(s, p, 32, 48, kGm7, chBell, kBell, 2, "02431324", kBellVolume, 12, chBellEcho);
  arpeggio(s, p, 48, 56, kA7sus, chBell, kBell, 2, "0243", kBellVolume, 12, chBellEcho);
  arpeggio(s, p, 56, 64, kA7, chBell, kBell, 2, "4321", kBellVolume, 12, chBellEcho);
  s.note(p, 0, chCounter, 81, kStrings, 16);
  s.note(p, 16, chCounter, 77, kStrings, 16);
  s.off(p, 30, chCounter);
  drums(s, p, 0, chShaker, kShaker, kShakerBeat, kShakerVolume - 10);
  drums(s, p, 1, chShaker, kShaker, kShakerBeat, kShakerVolume - 6);
  // Row 32, the logo strips slide in: bass and kick enter softly and grow with the strips' weight;
  // the strips' overshoot on row 48 gets a crash.
  bass(s, p, 2, kGm7, kBassPulse, kBassVolume - 20);
  bass(s, p, 3, kA7sus, kBassPulse, kBassVolume - 10);
  const int kicks[4][2] = {{32, 26}, {40, 34}, {48, 48}, {56, 52}};
  for (const auto& k : kicks) {
    s.note(p, k[0], chKick, 60, kKick, k[1]);
  }
  crash(s, p, 48, 34);
  drums(s, p, 2, chShaker, kShaker, kShakerBeat, kShakerVolume);
  drums(s, p, 3, chHat, kHat, "o...o...o.o.o.oo", kHatVolume - 8);
  riser(s, p, 36, 56, 50, 24);
  // Row 56, the logo's middle strip: a tom fill and a snare roll into the groove.
  tomFill(s, p, {{56, 57, 36}, {58, 52, 38}, {60, 48, 42}, {61, 45, 44}, {62, 43, 46}, {63, 40, 48}});
  roll(s, p, 56, 60, 64, 12, 34);
}

void titleStatement(Score& s) {  // pattern 3, order 2
  const int p = 3;
  // The groove arrives as the middle strip settles.
  crash(s, p, 0, 44);
  pads(s, p, 0, kDm9, kPadVolume, true);
  pads(s, p, 16, kBbMaj7, kPadVolume, true, &kDm9);
  pads(s, p, 32, kGm7, kPadVolume, true, &kBbMaj7);
  pads(s, p, 48, kA7sus, kPadVolume, true, &kGm7);
  s.glide(p, 56, chPad + 3, kA7.pad[3], -1);
  fullGroove(s, p, 0);
  fullGroove(s, p, 1);
  drums(s, p, 2, chKick, kKick, "X......x", kKickVolume);
  drums(s, p, 2, chSnare, kSnare, "....X...", kSnareVolume);
  drums(s, p, 2, chHat, kHat, "x.o.x.og", kHatVolume);
  drums(s, p, 2, chShaker, kShaker, "..o...o.", kShakerVolume);
  bass(s, p, 0, kDm9, kBassGroove, kBassVolume);
  bass(s, p, 1, kBbMaj7, kBassGroove, kBassVolume);
  bass(s, p, 2, kGm7, "R.....R.-.......", kBassVolume);
  arpeggio(s, p, 0, 16, kDm9, chBell, kBell, 2, "02431324", kBellVolume - 4, 12, chBellEcho);
  arpeggio(s, p, 16, 32, kBbMaj7, chBell, kBell, 2, "02431324", kBellVolume - 6, 12, chBellEcho);
  arpeggio(s, p, 32, 40, kGm7, chBell, kBell, 2, "0243", kBellVolume - 8, 12, chBellEcho);
  // Row 16, the title: the lead's first words.
  melody(s, p, chLead, kLead,
         {{16, 74, 44}, {22, 76, 38}, {24, 77, 46}, {32, 76, 42}, {36, 74, 40}, {40, 69, 44}, {60, 0, 0}},
         chLeadEcho);
  // Row 40, everything fades with the picture: the groove stops, pads and lead slide down to
  // nothing, and only the wind is left.
  for (int v = 0; v < 4; ++v) {
    slideRows(s, p, 41, 64, chPad + v, false, 2);
  }
  slideRows(s, p, 41, 64, chLead, false, 2);
  s.note(p, 40, chKick, 60, kKick, 40);
  s.note(p, 40, chTom, 38, kTom, 30);
  riser(s, p, 44, 63, 48, 26);
  s.note(p, 63, chCrash, 60, kCrash, 0);
}

void discs(Score& s) {  // pattern 4, order 3: the kick falls every eight rows, where the streaks jump
  const int p = 4;
  const Chord* chords[4] = {&kBbMaj7, &kCadd9, &kAm7, &kDm7};
  // Rows 0-12, the discs fade up from black: everything enters quietly and grows to row 16.
  pads(s, p, 0, kBbMaj7, 6, false);
  for (int v = 0; v < 4; ++v) {
    slideRows(s, p, 1, 16, chPad + v, true, 1);
  }
  arpeggio(s, p, 0, 16, kBbMaj7, chPluck, kPluck, 1, "0123432102341234", 8, 0, -1, kPluckVolume);
  s.note(p, 0, chKick, 60, kKick, 24);
  s.note(p, 8, chKick, 60, kKick, 38);
  bass(s, p, 0, kBbMaj7, "R.......R.......", kBassVolume - 20);
  for (int bar = 1; bar < 4; ++bar) {
    const Chord& c = *chords[bar];
    pads(s, p, bar * 16, c, kPadVolume, true, chords[bar - 1]);
    drums(s, p, bar, chKick, kKick, kKickPulse, kKickVolume);
    drums(s, p, bar, chSnare, kSnare, bar < 3 ? "....x.......x..." : "....x.......x.gx", kSnareVolume - 10);
    drums(s, p, bar, chShaker, kShaker, kShakerBeat, kShakerVolume);
    bass(s, p, bar, c, bar < 3 ? kBassPulse : "R.......R...5.O.", kBassVolume);
    arpeggio(s, p, bar * 16, bar * 16 + 16, c, chPluck, kPluck, 1, bar < 3 ? "0123432102341234" : "4321023443210123",
             kPluckVolume, 0);
  }
  // Row 12, the poem: hats and a long string line under it.
  drums(s, p, 0, chHat, kHat, "............o.o.", kHatVolume - 12);
  for (int bar = 1; bar < 4; ++bar) {
    drums(s, p, bar, chHat, kHat, bar < 3 ? kHatLight : kHatMain, kHatVolume - 6);
  }
  melody(s, p, chCounter, kStrings, {{12, 77, 14}, {16, 79, 16}, {32, 76, 16}, {48, 77, 18}, {62, 0, 0}});
}

void theme(Score& s) {  // pattern 2, orders 4-6
  const int p = 2;
  s.effect(p, 0, chGlobal, kFxGlobalVolume, 0x40);  // full volume whenever the song comes back here
  // The downbeat hit; on the third pass it is the white flash that ends the trees.
  fullGroove(s, p, 0);
  bass(s, p, 0, kDm9, kBassGroove, kBassVolume);
  hit(s, p, 0, kDm9, 64);
  pads(s, p, 16, kBbMaj7, kPadVolume, true, &kDm9);
  bass(s, p, 1, kBbMaj7, "R.....R.O-......", kBassVolume);
  arpeggio(s, p, 0, 16, kDm9, chBell, kBell, 4, "0243", kBellVolume - 6, 12, chBellEcho);
  arpeggio(s, p, 16, 32, kBbMaj7, chBell, kBell, 4, "0243", kBellVolume - 6, 12, chBellEcho);
  // The theme steps back in the breakdown and comes forward again with the groove.
  std::vector<Note> lead = kThemeA;
  for (Note& note : lead) {
    note.volume = note.row >= 32 && note.row < 48 ? note.volume / 2 : note.volume;
  }
  melody(s, p, chLead, kLead, lead, chLeadEcho);
  // Rows 20-31: the groove goes to half time, and a tom fill leads into the breakdown (in the first
  // pass the discs are fading out).
  drums(s, p, 1, chKick, kKick, "X.........x.....", kKickVolume - 4);
  drums(s, p, 1, chSnare, kSnare, "....X...X.......", kSnareVolume);
  drums(s, p, 1, chHat, kHat, "x.o.x.o.x...x...", kHatVolume - 4);
  tomFill(s, p, {{28, 55, 34}, {29, 52, 36}, {30, 48, 40}, {31, 43, 44}});
  // Row 32, the breakdown (in the first pass the trees fade in): the drums leave, the strings swell
  // in, and the groove is rebuilt piece by piece, whole again by row 56.
  pads(s, p, 32, kGm7, kPadVolume - 12, true, &kBbMaj7);
  for (int v = 0; v < 4; ++v) {
    slideRows(s, p, 33, 48, chPad + v, true, 1);
  }
  pads(s, p, 48, kA7sus, kPadVolume, true, &kGm7);
  s.glide(p, 56, chPad + 3, kA7.pad[3], kPadVolume);
  strings(s, p, 32, kGm7, kStringVolume - 12, false);
  for (int v = 0; v < 3; ++v) {
    slideRows(s, p, 33, 48, chStrings + v, true, 1);
  }
  strings(s, p, 48, kA7sus, kStringVolume, true);
  s.glide(p, 56, chStrings + 2, kA7.high[2], kStringVolume);
  bass(s, p, 2, kGm7, kBassLong, kBassVolume - 16);
  bass(s, p, 3, kA7sus, "R.......R.....5.", kBassVolume);
  s.note(p, 56, chBass, kA7.bass + 12, kBass, kBassVolume - 8);
  drums(s, p, 2, chKick, kKick, "........X.......", kKickVolume - 24);
  // The last row before the downbeat is left empty, so the hit lands in a gap.
  drums(s, p, 3, chKick, kKick, "X.......X.....x.", kKickVolume - 4);
  drums(s, p, 3, chHat, kHat, "o.o.o.o.x.o.x.o.", kHatVolume - 4);
  drums(s, p, 3, chShaker, kShaker, kShakerBeat, kShakerVolume);
  roll(s, p, 52, 56, 56, 14, 34);
  drums(s, p, 3, chSnare, kSnare, "........X...x...", kSnareVolume);
  arpeggio(s, p, 32, 48, kGm7, chPluck, kPluck, 2, "01234321", kPluckVolume - 24, 12, -1, kPluckVolume);
  arpeggio(s, p, 48, 64, kA7, chPluck, kPluck, 2, "01234321", kPluckVolume, 12);
}

void flash(Score& s) {  // pattern 8, order 7: tension, then the white flash at row 44
  const int p = 8;
  // Rows 0-31, over the credits standing still: the band steps back, and the tension gathers.
  pads(s, p, 0, kGm9, kPadVolume - 8, true);
  pads(s, p, 16, kEbMaj7, kPadVolume - 6, true, &kGm9);
  pads(s, p, 32, kA7sus, kPadVolume + 2, true, &kEbMaj7);
  stringsOff(s, p, 0);
  for (int bar = 0; bar < 2; ++bar) {
    drums(s, p, bar, chHat, kHat, kHatMain, kHatVolume - 14 + 6 * bar);
    drums(s, p, bar, chShaker, kShaker, kShakerBeat, kShakerVolume - 10 + 6 * bar);
  }
  s.note(p, 0, chKick, 60, kKick, kKickVolume - 10);
  s.note(p, 16, chKick, 60, kKick, kKickVolume - 16);
  bass(s, p, 0, kGm9, kBassLong, kBassVolume - 12);
  bass(s, p, 1, kEbMaj7, kBassLong, kBassVolume - 6);
  bass(s, p, 2, kA7sus, "R...R...R...", kBassVolume);
  arpeggio(s, p, 0, 16, kGm9, chBell, kBell, 2, "02431324", kBellVolume - 12, 12, chBellEcho);
  arpeggio(s, p, 16, 32, kEbMaj7, chBell, kBell, 2, "02431324", kBellVolume - 10, 12, chBellEcho, kBellVolume);
  melody(s, p, chCounter, kStrings, {{0, 70, 14}, {16, 67, 16}, {31, 0, 0}});
  // The build, which stops a row short of the flash, so the hit lands in a gap.
  roll(s, p, 32, 40, 43, 14, 50);
  riser(s, p, 32, 43, 48, 36);
  for (int row = 32; row < 44; row += 4) {
    s.note(p, row, chKick, 60, kKick, kKickVolume - 12 + (row - 32));
  }
  tomFill(s, p, {{40, 52, 40}, {41, 48, 44}, {42, 45, 48}});
  // The white flash that opens the slab wave: the hit.
  hit(s, p, 44, kDm9, 64);
  melody(s, p, chLead, kLead, {{44, 81, 44}, {52, 79, 36}, {54, 77, 36}, {56, 76, 40}, {62, 74, 34}},
         chLeadEcho);
  drums(s, p, 3, chKick, kKick, kKickMain, kKickVolume);
  drums(s, p, 3, chSnare, kSnare, kSnareMain, kSnareVolume);
  drums(s, p, 3, chHat, kHat, kHatMain, kHatVolume);
  drums(s, p, 3, chShaker, kShaker, kShakerBeat, kShakerVolume);
  for (int row = 46; row < 48; ++row) {
    s.note(p, row, chHat, 60, kHat, kHatVolume / 2);
  }
  bass(s, p, 3, kBbMaj7, "R.....R.........", kBassVolume);
  s.note(p, 56, chBass, kCadd9.bass, kBass, kBassVolume);
  s.note(p, 62, chBass, kCadd9.fifth, kBass, kBassVolume - 8);
  pads(s, p, 48, kBbMaj7, kPadVolume, true, &kDm9);
  pads(s, p, 56, kCadd9, kPadVolume, true, &kBbMaj7);
  strings(s, p, 48, kBbMaj7, kStringVolume, true);
  strings(s, p, 56, kCadd9, kStringVolume, true);
}

void secondTheme(Score& s) {  // pattern 5, orders 8-9: the drums break at rows 20-23
  const int p = 5;
  crash(s, p, 0, 44);
  const Chord* chords[4] = {&kDm9, &kBbMaj7, &kFmaj7, &kCadd9};
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = *chords[bar];
    pads(s, p, bar * 16, c, kPadVolume, true, bar > 0 ? chords[bar - 1] : nullptr);
    fullGroove(s, p, bar);
    bass(s, p, bar, c, kBassGroove, kBassVolume);
    arpeggio(s, p, bar * 16, bar * 16 + 16, c, chPluck, kPluck, 1, "0123432102341234", kPluckVolume - 4, 0);
  }
  strings(s, p, 0, kDm9, kStringVolume, true);
  strings(s, p, 16, kBbMaj7, kStringVolume, true);
  strings(s, p, 32, kFmaj7, kStringVolume, true);
  strings(s, p, 48, kCadd9, kStringVolume, true);
  melody(s, p, chLead, kLead, kThemeB, chLeadEcho);
  // The break: rows 20-23 hold their breath, then everything lands on row 24.
  for (int row = 20; row < 24; ++row) {
    for (int ch : {chKick, chSnare, chHat, chShaker, chBass, chPluck}) {
      s.cell(p, row, ch) = XmCell{};
    }
  }
  s.off(p, 20, chBass);
  s.note(p, 22, chSnare, 60, kSnare, 20);
  s.note(p, 23, chSnare, 60, kSnare, 28);
  s.note(p, 20, chWind, 60, kWind, 28);
  s.off(p, 24, chWind);
  crash(s, p, 24, 52);
  s.note(p, 24, chTom, 40, kTom, 40);
}

void build(Score& s) {  // pattern 6, orders 10 and 13: a build to the dominant at row 56
  const int p = 6;
  const Chord* chords[3] = {&kGm7, &kEbMaj7, &kBbMaj7};
  // It starts low under the greetings and grows bar by bar into the finale.
  for (int bar = 0; bar < 3; ++bar) {
    const Chord& c = *chords[bar];
    pads(s, p, bar * 16, c, kPadVolume - 8 + 4 * bar, true, bar > 0 ? chords[bar - 1] : nullptr);
  }
  pads(s, p, 48, kA7sus, kPadVolume + 2, true, &kBbMaj7);
  for (int bar = 0; bar < 2; ++bar) {
    drums(s, p, bar, chKick, kKick, kKickHalf, kKickVolume - 12 + 6 * bar);
    drums(s, p, bar, chSnare, kSnare, kSnareHalf, kSnareVolume - 12 + 6 * bar);
    drums(s, p, bar, chHat, kHat, kHatMain, kHatVolume - 16 + 6 * bar);
    bass(s, p, bar, *chords[bar], "R.........R..5..", kBassVolume - 8 + 4 * bar);
  }
  bass(s, p, 2, kBbMaj7, "R...R...R...R...", kBassVolume);
  bass(s, p, 3, kA7sus, "R.R.R.R.", kBassVolume);
  arpeggio(s, p, 0, 16, kGm7, chBell, kBell, 2, "02431324", kBellVolume - 14, 12, chBellEcho, kBellVolume - 10);
  arpeggio(s, p, 16, 32, kEbMaj7, chBell, kBell, 2, "02431324", kBellVolume - 10, 12, chBellEcho, kBellVolume - 4);
  melody(s, p, chCounter, kStrings, {{0, 74, 16}, {8, 72, 14}, {16, 70, 16}, {24, 74, 16}, {32, 77, 18},
                                      {48, 76, 20}, {55, 0, 0}});
  for (int row = 32; row < 48; row += 4) {
    s.note(p, row, chKick, 60, kKick, kKickVolume - 8);
    s.note(p, row + 2, chHat, 60, kHat, kHatVolume);
  }
  for (int row = 48; row < 56; row += 2) {
    s.note(p, row, chKick, 60, kKick, kKickVolume - 4);
  }
  // Row 55 holds its breath before the finale's hit.
  roll(s, p, 40, 52, 55, 10, 52);
  riser(s, p, 32, 55, 43, 38);
  arpeggio(s, p, 32, 55, kBbMaj7, chPluck, kPluck, 1, "0123432102341234", kPluckVolume - 4, 0);
  // The finale: crash, kick and an A7 chord; the lead leads back to the theme.
  hit(s, p, 56, kA7, 64);
  melody(s, p, chLead, kLead, {{56, 69, 40}, {60, 73, 38}, {62, 76, 40}}, chLeadEcho);
  s.note(p, 60, chSnare, 60, kSnare, 30);
  s.note(p, 62, chSnare, 60, kSnare, 36);
  s.note(p, 63, chSnare, 60, kSnare, 40);
}

void finale(Score& s) {  // pattern 7, orders 11-12
  const int p = 7;
  // Rows 0-23: the finale theme with everything in it (the logo fading in, in the first pass).
  crash(s, p, 0, 56);
  pads(s, p, 0, kDm9, kPadVolume + 6, true);
  pads(s, p, 16, kBbMaj7, kPadVolume + 6, true, &kDm9);
  strings(s, p, 0, kDm9, kStringVolume + 8, true);
  strings(s, p, 16, kBbMaj7, kStringVolume + 8, true);
  fullGroove(s, p, 0);
  drums(s, p, 1, chKick, kKick, "X......x", kKickVolume);
  drums(s, p, 1, chSnare, kSnare, "....X..g", kSnareVolume);
  drums(s, p, 1, chHat, kHat, "x.o.x.og", kHatVolume);
  drums(s, p, 1, chShaker, kShaker, "..o...o.", kShakerVolume);
  bass(s, p, 0, kDm9, kBassGroove, kBassVolume);
  bass(s, p, 1, kBbMaj7, "R.....R.", kBassVolume);
  arpeggio(s, p, 0, 16, kDm9, chPluck, kPluck, 1, "0123432102341234", kPluckVolume - 4, 12);
  arpeggio(s, p, 16, 24, kBbMaj7, chPluck, kPluck, 1, "01234321", kPluckVolume - 4, 12);
  melody(s, p, chLead, kLead, {{0, 74, 54}, {6, 76, 48}, {8, 77, 56}, {14, 76, 46}, {16, 74, 54}, {22, 72, 46}},
         chLeadEcho);
  melody(s, p, chCounter, kStrings, {{0, 86, 24}, {8, 89, 24}, {16, 86, 24}, {23, 0, 0}});
  // Row 24, the last chord: struck, then the global volume takes it down to nothing by row 31. In
  // the second pass this is the end, as the picture dims, and the song is stopped on row 33 in
  // silence; in the first it is a breath before the climax.
  hit(s, p, 24, kDm9, 60);
  s.note(p, 24, chLead, 81, kLead, 44);
  s.note(p, 27, chLeadEcho, 81, kLead, 18);
  s.note(p, 24, chBell, 74, kBell, 32);
  s.note(p, 26, chBellEcho, 81, kBell, 20);
  globalFade(s, p, 24, 28, 1);
  globalFade(s, p, 28, 31, 3);
  for (int channel = 0; channel < chGlobal; ++channel) {
    s.effect(p, 31, channel, kFxExtended, 0xc0);  // cut: nothing rings on once the volume is back
  }
  // Rows 34-39: the volume back, a riser and a snare roll into the climax.
  s.effect(p, 34, chGlobal, kFxGlobalVolume, 0x40);
  riser(s, p, 34, 40, 52, 34);
  roll(s, p, 34, 37, 40, 10, 46);
  s.note(p, 36, chKick, 60, kKick, 40);
  s.note(p, 38, chKick, 60, kKick, 50);
  s.note(p, 36, chBass, kA7.bass, kBass, kBassVolume - 10);
  // Row 40, the climax, as the logo reaches full weight: the theme an octave up over everything.
  fullGroove(s, p, 2);
  fullGroove(s, p, 3);
  bass(s, p, 2, kBbMaj7, kBassGroove, kBassVolume);
  bass(s, p, 3, kA7sus, kBassGroove, kBassVolume);
  hit(s, p, 40, kBbMaj7, 64);
  strings(s, p, 48, kA7sus, kStringVolume + 10, true);
  s.glide(p, 56, chStrings + 2, kA7.high[2], kStringVolume + 10);
  pads(s, p, 48, kA7sus, kPadVolume + 8, true, &kBbMaj7);
  s.glide(p, 56, chPad + 3, kA7.pad[3], kPadVolume + 8);
  s.note(p, 56, chBass, kA7.bass + 12, kBass, kBassVolume - 4);
  arpeggio(s, p, 40, 48, kBbMaj7, chPluck, kPluck, 1, "01234321", kPluckVolume, 12);
  arpeggio(s, p, 48, 64, kA7, chPluck, kPluck, 1, "0123432102341234", kPluckVolume, 12);
  arpeggio(s, p, 40, 64, kBbMaj7, chBell, kBell, 4, "024313", kBellVolume - 4, 24, chBellEcho);
  melody(s, p, chLead, kLead,
         {{40, 82, 60}, {46, 81, 54}, {48, 79, 60}, {52, 77, 54}, {54, 76, 54}, {56, 73, 60}, {60, 76, 54},
          {62, 77, 56}},
         chLeadEcho);
  melody(s, p, chCounter, kStrings, {{40, 89, 26}, {48, 88, 26}, {56, 85, 26}, {63, 0, 0}});
  crash(s, p, 48, 44);
  crash(s, p, 56, 48);
  roll(s, p, 60, 62, 64, 20, 44);
}

// ---- After the demo ------------------------------------------------------------------------------

void bridge(Score& s) {  // pattern 9, orders 14-15
  const int p = 9;
  const Chord* chords[4] = {&kGm9, &kDm7, &kEbMaj7, &kA7sus};
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = *chords[bar];
    pads(s, p, bar * 16, c, kPadVolume, true, bar > 0 ? chords[bar - 1] : nullptr);
    drums(s, p, bar, chKick, kKick, kKickHalf, kKickVolume - 4);
    drums(s, p, bar, chSnare, kSnare, kSnareHalf, kSnareVolume);
    drums(s, p, bar, chHat, kHat, kHatMain, kHatVolume - 4);
    drums(s, p, bar, chShaker, kShaker, kShakerBeat, kShakerVolume);
    bass(s, p, bar, c, "R.........R..5..", kBassVolume);
    arpeggio(s, p, bar * 16, bar * 16 + 16, c, chBell, kBell, 2, "02431324", kBellVolume - 6, 12, chBellEcho);
  }
  s.glide(p, 56, chPad + 3, kA7.pad[3], kPadVolume);
  stringsOff(s, p, 0);
  melody(s, p, chLead, kLead,
         {{0, 74, 40}, {4, 79, 42}, {12, 77, 34}, {16, 77, 40}, {22, 76, 32}, {24, 74, 40}, {32, 75, 40},
          {36, 79, 40}, {40, 82, 44}, {48, 81, 42}, {56, 79, 36}, {60, 76, 34}, {62, 73, 34}},
         chLeadEcho);
}

void breakdown(Score& s) {  // pattern 10, order 16
  const int p = 10;
  const Chord* chords[4] = {&kBbMaj7, &kCadd9, &kDm9, &kDm9};
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = *chords[bar];
    pads(s, p, bar * 16, c, kPadVolume + 2, true, bar > 0 ? chords[bar - 1] : nullptr);
    arpeggio(s, p, bar * 16, bar * 16 + 16, c, chBell, kBell, 2, "02431324", kBellVolume, 12, chBellEcho);
  }
  s.off(p, 0, chBass);
  s.note(p, 0, chBass, kBbMaj7.bass, kBass, kBassVolume - 10);
  s.note(p, 16, chBass, kCadd9.bass, kBass, kBassVolume - 10);
  s.note(p, 32, chBass, kDm9.bass, kBass, kBassVolume - 10);
  s.off(p, 60, chBass);
  melody(s, p, chLead, kLead, {{0, 65, 34}, {8, 69, 32}, {16, 67, 34}, {24, 64, 30}, {32, 65, 34}, {40, 62, 32},
                               {56, 0, 0}},
         chLeadEcho);
  riser(s, p, 48, 64, 48, 30);
  roll(s, p, 56, 60, 64, 8, 34);
}

void lastChorus(Score& s) {  // pattern 11, order 17
  const int p = 11;
  crash(s, p, 0, 56);
  const Chord* chords[4] = {&kDm9, &kBbMaj7, &kGm7, &kA7sus};
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = *chords[bar];
    pads(s, p, bar * 16, c, kPadVolume + 2, true, bar > 0 ? chords[bar - 1] : nullptr);
    strings(s, p, bar * 16, c, kStringVolume, bar > 0);
    fullGroove(s, p, bar);
    bass(s, p, bar, c, kBassGroove, kBassVolume);
    arpeggio(s, p, bar * 16, bar * 16 + 16, c, chPluck, kPluck, 1, "0123432102341234", kPluckVolume - 6, 12);
  }
  s.glide(p, 56, chPad + 3, kA7.pad[3], kPadVolume);
  s.glide(p, 56, chStrings + 2, kA7.high[2], kStringVolume);
  melody(s, p, chLead, kLead, kThemeA, chLeadEcho);
  std::vector<Note> octave;
  for (const Note& n : kThemeA) {
    octave.push_back({n.row, n.midi ? n.midi + 12 : 0, 14});
  }
  melody(s, p, chCounter, kStrings, octave);
  crash(s, p, 32, 36);
}

void thinning(Score& s) {  // pattern 13, order 18
  const int p = 13;
  const Chord* chords[4] = {&kBbMaj7, &kCadd9, &kAm7, &kDm7};
  stringsOff(s, p, 0);
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = *chords[bar];
    pads(s, p, bar * 16, c, kPadVolume, true, bar > 0 ? chords[bar - 1] : nullptr);
    drums(s, p, bar, chKick, kKick, kKickPulse, kKickVolume - 8);
    drums(s, p, bar, chHat, kHat, kHatLight, kHatVolume);
    bass(s, p, bar, c, kBassPulse, kBassVolume - 4);
    arpeggio(s, p, bar * 16, bar * 16 + 16, c, chPluck, kPluck, 1, "0123432102341234", kPluckVolume - 2, 0);
  }
  melody(s, p, chLead, kLead, {{0, 74, 36}, {8, 72, 30}, {16, 76, 36}, {24, 74, 30}, {32, 72, 34}, {48, 74, 36},
                               {60, 0, 0}},
         chLeadEcho);
}

void outro(Score& s) {  // pattern 12, orders 19-22: each pass a little quieter (15 of 64)
  const int p = 12;
  const Chord* chords[4] = {&kDm9, &kBbMaj7, &kDm9, &kBbMaj7};
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = *chords[bar];
    pads(s, p, bar * 16, c, kPadVolume, true, bar > 0 ? chords[bar - 1] : nullptr);
    drums(s, p, bar, chKick, kKick, kKickPulse, kKickVolume - 14);
    drums(s, p, bar, chShaker, kShaker, kShakerBeat, kShakerVolume);
    bass(s, p, bar, c, kBassLong, kBassVolume - 8);
    arpeggio(s, p, bar * 16, bar * 16 + 16, c, chBell, kBell, 2, "02431324", kBellVolume - 2, 12, chBellEcho);
  }
  s.off(p, 0, chLead);
  s.note(p, 0, chCounter, 81, kStrings, 12);
  s.note(p, 32, chCounter, 77, kStrings, 12);
  for (int row : {8, 24, 40}) {
    s.effect(p, row, chGlobal, kFxGlobalSlide, 0x01);
  }
}

}  // namespace

XmModule composeSoundtrack() {
  Score s;
  XmModule& m = s.module();
  m.name = "";
  m.tracker = "velmora modgen";
  m.channels = kChannels;
  m.restart = 4;
  m.flags = 1;
  m.tempo = 6;
  m.bpm = 84;
  m.orders = {0, 1, 3, 4, 2, 2, 2, 8, 5, 5, 6, 7, 7, 6, 9, 9, 10, 11, 13, 12, 12, 12, 12};
  intro(s);
  logoEntry(s);
  titleStatement(s);
  discs(s);
  theme(s);
  flash(s);
  secondTheme(s);
  build(s);
  finale(s);
  bridge(s);
  breakdown(s);
  lastChorus(s);
  thinning(s);
  outro(s);
  m.instruments = makeInstruments();
  return m;
}

std::vector<uint8_t> soundtrackBytes() { return writeXm(composeSoundtrack()); }
