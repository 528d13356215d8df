// The soundtrack: a slow, swung D-minor piece whose sections land where the picture changes.
//
// Order table 0 1 3 4 2 2 2 8 5 5 6 7 7 | 6 9 9 10 11 13 12 12 12 12. A pattern is four bars of 4/4
// (16 rows a bar, 11.424 s); the demo hears orders 0-12 and stops at order 12, row 32.
//   0 intro: pads swell from silence; at row 24 the bell arpeggio and a deep bass note arrive
//   1 the arpeggio goes on; bass, kick and hats enter at row 32; a fill from row 56
//   3 first groove; the lead's first statement at row 16; from row 40 everything fades out
//   4 half-time pulse, a kick every eight rows under a pluck arpeggio (room for the poem)
//   2 the theme with full groove, strings from row 32 after a tom fill; played three times
//   8 tension, a snare roll and riser from row 32, the flash at row 44 and a new lead line
//   5 second theme, high; the drums break at rows 20-23 and come back at row 24; twice
//   6 a long build to a dominant hit at row 56
//   7 finale theme; a stop at row 24 on a ringing tonic chord, the groove back from row 48; twice
// After the demo: 6 again, a bridge (9, twice), a breakdown (10), the last chorus (11), a thinning
// (13), and an outro (12, four times) whose global volume falls a little on every pass.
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

// The mix: each channel's note volumes are scaled by gain / 64.
constexpr std::array<int, kChannels> kChannelGain{
    64, 64, 64, 64, 56, 56, 64, 56,  // kick, snare, hat, shaker, crash, tom, bass, wind
    64, 64, 64, 64, 64, 64, 64,      // pads, strings
    54, 54, 64, 64, 64, 64, 64,      // lead and echo, bell and echo, pluck, counter, global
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

// An arpeggio over rows [from, to) every `every` rows, walking the chord's tones in `order`.
void arpeggio(Score& s, int p, int from, int to, const Chord& c, int channel, int instrument, int every,
              const char* order, int volume, int transpose, int echoChannel = -1) {
  const int length = static_cast<int>(std::strlen(order));
  int k = 0;
  for (int row = from; row < to; row += every, ++k) {
    const int tone = c.arp[static_cast<size_t>(order[k % length] - '0')] + transpose;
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
constexpr int kPadVolume = 12;
constexpr int kStringVolume = 12;
constexpr int kBellVolume = 28;
constexpr int kPluckVolume = 26;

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

void intro(Score& s) {  // pattern 0, order 0
  const int p = 0;
  pads(s, p, 0, kDm9, 0, false);
  for (int row = 1; row < 24; ++row) {
    for (int v = 0; v < 4; ++v) {
      s.volumeColumn(p, row, chPad + v, 0x91);  // fine slide up: one step a row, out of silence
    }
  }
  pads(s, p, 32, kBbMaj7, kPadVolume + 6, true, &kDm9);
  riser(s, p, 0, 24, 55, 30);
  // The tunnel: a deep note and the bell arpeggio.
  s.note(p, 24, chBass, 26, kBass, 40);
  crash(s, p, 24, 18);
  s.note(p, 24, chTom, 45, kTom, 34);
  arpeggio(s, p, 24, 32, kDm9, chBell, kBell, 2, "0243", kBellVolume - 6, 12, chBellEcho);
  arpeggio(s, p, 32, 64, kBbMaj7, chBell, kBell, 2, "02431324", kBellVolume, 12, chBellEcho);
  drums(s, p, 2, chShaker, kShaker, kShakerBeat, kShakerVolume - 6);
  drums(s, p, 3, chShaker, kShaker, kShakerBeat, kShakerVolume - 4);
  s.off(p, 48, chBass);
  s.note(p, 52, chCounter, 81, kStrings, 14);
  s.note(p, 60, chCounter, 79, kStrings, 12);
}

void logoEntry(Score& s) {  // pattern 1, order 1
  const int p = 1;
  pads(s, p, 0, kDm9, kPadVolume + 4, true);
  pads(s, p, 16, kBbMaj7, kPadVolume + 4, true, &kDm9);
  pads(s, p, 32, kGm7, kPadVolume, true, &kBbMaj7);
  pads(s, p, 48, kA7sus, kPadVolume, true, &kGm7);
  s.glide(p, 56, chPad + 3, kA7.pad[3], kPadVolume);
  arpeggio(s, p, 0, 16, kDm9, chBell, kBell, 2, "02431324", kBellVolume, 12, chBellEcho);
  arpeggio(s, p, 16, 32, kBbMaj7, chBell, kBell, 2, "02431324", kBellVolume, 12, chBellEcho);
  arpeggio(s, p, 32, 48, kGm7, chBell, kBell, 2, "02431324", kBellVolume, 12, chBellEcho);
  arpeggio(s, p, 48, 56, kA7sus, chBell, kBell, 2, "0243", kBellVolume, 12, chBellEcho);
  arpeggio(s, p, 56, 64, kA7, chBell, kBell, 2, "4321", kBellVolume, 12, chBellEcho);
  s.note(p, 0, chCounter, 81, kStrings, 14);
  s.note(p, 16, chCounter, 77, kStrings, 14);
  s.off(p, 30, chCounter);
  // The logo strips: bass, kick and hats arrive.
  crash(s, p, 32, 28);
  bass(s, p, 2, kGm7, kBassPulse, kBassVolume - 6);
  bass(s, p, 3, kA7sus, kBassPulse, kBassVolume - 6);
  drums(s, p, 2, chKick, kKick, kKickPulse, kKickVolume - 10);
  drums(s, p, 3, chKick, kKick, "X.......X.......", kKickVolume - 8);
  drums(s, p, 2, chHat, kHat, kHatLight, kHatVolume);
  drums(s, p, 3, chHat, kHat, "o...o...", kHatVolume);
  drums(s, p, 0, chShaker, kShaker, kShakerBeat, kShakerVolume - 4);
  drums(s, p, 1, chShaker, kShaker, kShakerBeat, kShakerVolume - 4);
  drums(s, p, 2, chShaker, kShaker, kShakerBeat, kShakerVolume);
  drums(s, p, 3, chShaker, kShaker, kShakerBeat, kShakerVolume);
  // The logo's middle: a fill into the groove.
  tomFill(s, p, {{56, 57, 36}, {58, 52, 38}, {60, 48, 42}, {61, 45, 44}, {62, 43, 46}, {63, 40, 48}});
  roll(s, p, 56, 60, 64, 10, 30);
  riser(s, p, 48, 63, 50, 26);
}

void titleStatement(Score& s) {  // pattern 3, order 2
  const int p = 3;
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
  // The title: the lead's first words.
  melody(s, p, chLead, kLead,
         {{16, 74, 40}, {22, 76, 34}, {24, 77, 42}, {32, 76, 38}, {36, 74, 36}, {40, 69, 40}, {60, 0, 0}},
         chLeadEcho);
  // Everything fades out: the groove stops at row 40, pads and lead slide down, and the wind rises.
  for (int row = 41; row < 64; ++row) {
    for (int v = 0; v < 4; ++v) {
      s.volumeColumn(p, row, chPad + v, 0x81);
    }
    s.volumeColumn(p, row, chLead, 0x82);
  }
  s.note(p, 40, chKick, 60, kKick, 40);
  s.note(p, 40, chTom, 38, kTom, 30);
  riser(s, p, 44, 63, 48, 34);
  s.note(p, 63, chCrash, 60, kCrash, 0);
}

void discs(Score& s) {  // pattern 4, order 3: the kick falls every eight rows, where the streaks jump
  const int p = 4;
  const Chord* chords[4] = {&kBbMaj7, &kCadd9, &kAm7, &kDm7};
  crash(s, p, 0, 48);
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = *chords[bar];
    pads(s, p, bar * 16, c, kPadVolume, bar > 0, bar > 0 ? chords[bar - 1] : nullptr);
    drums(s, p, bar, chKick, kKick, kKickPulse, kKickVolume);
    drums(s, p, bar, chSnare, kSnare, "....x.......x...", kSnareVolume - 10);
    drums(s, p, bar, chHat, kHat, kHatMain, kHatVolume - 4);
    drums(s, p, bar, chShaker, kShaker, kShakerBeat, kShakerVolume);
    bass(s, p, bar, c, kBassPulse, kBassVolume);
    arpeggio(s, p, bar * 16, bar * 16 + 16, c, chPluck, kPluck, 1, "0123432102341234", kPluckVolume, 0);
  }
  // Long, quiet string notes under the poem.
  melody(s, p, chCounter, kStrings, {{16, 79, 12}, {32, 76, 12}, {48, 77, 14}, {62, 0, 0}});
}

void theme(Score& s) {  // pattern 2, orders 4-6
  const int p = 2;
  s.effect(p, 0, chGlobal, kFxGlobalVolume, 0x40);  // full volume whenever the song comes back here
  crash(s, p, 0, 46);
  const Chord* chords[4] = {&kDm9, &kBbMaj7, &kGm7, &kA7sus};
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = *chords[bar];
    pads(s, p, bar * 16, c, kPadVolume, true, bar > 0 ? chords[bar - 1] : nullptr);
    fullGroove(s, p, bar);
    bass(s, p, bar, c, kBassGroove, kBassVolume);
  }
  s.glide(p, 56, chPad + 3, kA7.pad[3], kPadVolume);
  s.note(p, 56, chBass, kA7.bass + 12, kBass, kBassVolume - 8);
  arpeggio(s, p, 0, 16, kDm9, chBell, kBell, 4, "0243", kBellVolume - 8, 12, chBellEcho);
  arpeggio(s, p, 16, 32, kBbMaj7, chBell, kBell, 4, "0243", kBellVolume - 8, 12, chBellEcho);
  melody(s, p, chLead, kLead, kThemeA, chLeadEcho);
  // A tom fill, then the strings and a lighter crash at row 32 (the trees).
  tomFill(s, p, {{28, 55, 34}, {29, 52, 36}, {30, 48, 40}, {31, 43, 44}});
  s.note(p, 28, chSnare, 60, kSnare, 0);
  stringsOff(s, p, 0);
  strings(s, p, 32, kGm7, kStringVolume, false);
  strings(s, p, 48, kA7sus, kStringVolume, true);
  s.glide(p, 56, chStrings + 2, kA7.high[2], kStringVolume);
  crash(s, p, 32, 30);
  arpeggio(s, p, 32, 48, kGm7, chPluck, kPluck, 2, "01234321", kPluckVolume - 4, 12);
  arpeggio(s, p, 48, 64, kA7, chPluck, kPluck, 2, "01234321", kPluckVolume - 4, 12);
}

void flash(Score& s) {  // pattern 8, order 7: tension, then the white flash at row 44
  const int p = 8;
  pads(s, p, 0, kGm9, kPadVolume, true);
  pads(s, p, 16, kEbMaj7, kPadVolume, true, &kGm9);
  pads(s, p, 32, kA7sus, kPadVolume + 2, true, &kEbMaj7);
  stringsOff(s, p, 0);
  for (int bar = 0; bar < 2; ++bar) {
    drums(s, p, bar, chHat, kHat, kHatMain, kHatVolume - 2);
    drums(s, p, bar, chShaker, kShaker, kShakerBeat, kShakerVolume);
  }
  s.note(p, 0, chKick, 60, kKick, kKickVolume);
  s.note(p, 16, chKick, 60, kKick, kKickVolume - 10);
  bass(s, p, 0, kGm9, kBassLong, kBassVolume);
  bass(s, p, 1, kEbMaj7, kBassLong, kBassVolume);
  bass(s, p, 2, kA7sus, "R...R...R...", kBassVolume);
  arpeggio(s, p, 0, 16, kGm9, chBell, kBell, 2, "02431324", kBellVolume - 2, 12, chBellEcho);
  arpeggio(s, p, 16, 32, kEbMaj7, chBell, kBell, 2, "02431324", kBellVolume - 2, 12, chBellEcho);
  melody(s, p, chCounter, kStrings, {{0, 70, 16}, {16, 67, 16}, {31, 0, 0}});
  // The build.
  roll(s, p, 32, 40, 44, 14, 50);
  riser(s, p, 32, 44, 48, 36);
  for (int row = 32; row < 44; row += 4) {
    s.note(p, row, chKick, 60, kKick, kKickVolume - 12 + (row - 32));
  }
  tomFill(s, p, {{40, 52, 40}, {41, 48, 44}, {42, 45, 48}, {43, 40, 52}});
  // The flash.
  crash(s, p, 44, 64);
  s.note(p, 44, chKick, 60, kKick, 64);
  s.note(p, 44, chBass, 26, kBass, kBassVolume + 6);
  pads(s, p, 44, kDm9, kPadVolume + 4, false);
  strings(s, p, 44, kDm9, kStringVolume + 2, false);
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
  for (int bar = 0; bar < 3; ++bar) {
    const Chord& c = *chords[bar];
    pads(s, p, bar * 16, c, kPadVolume, true, bar > 0 ? chords[bar - 1] : nullptr);
  }
  pads(s, p, 48, kA7sus, kPadVolume + 2, true, &kBbMaj7);
  for (int bar = 0; bar < 2; ++bar) {
    drums(s, p, bar, chKick, kKick, kKickHalf, kKickVolume - 4);
    drums(s, p, bar, chSnare, kSnare, kSnareHalf, kSnareVolume);
    drums(s, p, bar, chHat, kHat, kHatMain, kHatVolume - 4);
    bass(s, p, bar, *chords[bar], "R.........R..5..", kBassVolume);
  }
  bass(s, p, 2, kBbMaj7, "R...R...R...R...", kBassVolume);
  bass(s, p, 3, kA7sus, "R.R.R.R.", kBassVolume);
  arpeggio(s, p, 0, 16, kGm7, chBell, kBell, 2, "02431324", kBellVolume - 4, 12, chBellEcho);
  arpeggio(s, p, 16, 32, kEbMaj7, chBell, kBell, 2, "02431324", kBellVolume - 4, 12, chBellEcho);
  melody(s, p, chCounter, kStrings, {{0, 74, 16}, {8, 72, 14}, {16, 70, 16}, {24, 74, 16}, {32, 77, 18},
                                      {48, 76, 20}, {55, 0, 0}});
  for (int row = 32; row < 48; row += 4) {
    s.note(p, row, chKick, 60, kKick, kKickVolume - 8);
    s.note(p, row + 2, chHat, 60, kHat, kHatVolume);
  }
  for (int row = 48; row < 56; row += 2) {
    s.note(p, row, chKick, 60, kKick, kKickVolume - 4);
  }
  roll(s, p, 40, 52, 56, 10, 52);
  riser(s, p, 32, 56, 43, 38);
  arpeggio(s, p, 32, 56, kBbMaj7, chPluck, kPluck, 1, "0123432102341234", kPluckVolume - 4, 0);
  // The finale: crash, kick and an A7 chord; the lead leads back to the theme.
  crash(s, p, 56, 64);
  s.note(p, 56, chKick, 60, kKick, 64);
  s.note(p, 56, chBass, kA7.bass, kBass, kBassVolume + 4);
  for (int v = 0; v < 4; ++v) {
    s.note(p, 56, chPad + v, kA7.pad[v], kPad, kPadVolume + 4);
    s.effect(p, 56, chPad + v, kFxPanning, static_cast<uint8_t>(kPadPan[v]));
  }
  strings(s, p, 56, kA7, kStringVolume + 2, false);
  melody(s, p, chLead, kLead, {{56, 69, 40}, {60, 73, 38}, {62, 76, 40}}, chLeadEcho);
  s.note(p, 60, chSnare, 60, kSnare, 30);
  s.note(p, 62, chSnare, 60, kSnare, 36);
  s.note(p, 63, chSnare, 60, kSnare, 40);
}

void finale(Score& s) {  // pattern 7, orders 11-12: a stop on row 24, the groove back from row 48
  const int p = 7;
  crash(s, p, 0, 56);
  pads(s, p, 0, kDm9, kPadVolume + 2, true);
  pads(s, p, 16, kBbMaj7, kPadVolume + 2, true, &kDm9);
  strings(s, p, 0, kDm9, kStringVolume + 2, true);
  strings(s, p, 16, kBbMaj7, kStringVolume + 2, true);
  fullGroove(s, p, 0);
  drums(s, p, 1, chKick, kKick, "X......x", kKickVolume);
  drums(s, p, 1, chSnare, kSnare, "....X..g", kSnareVolume);
  drums(s, p, 1, chHat, kHat, "x.o.x.og", kHatVolume);
  drums(s, p, 1, chShaker, kShaker, "..o...o.", kShakerVolume);
  bass(s, p, 0, kDm9, kBassGroove, kBassVolume);
  bass(s, p, 1, kBbMaj7, "R.....R.", kBassVolume);
  melody(s, p, chLead, kLead, {{0, 74, 44}, {6, 76, 38}, {8, 77, 46}, {14, 76, 36}, {16, 74, 44}, {22, 72, 36}},
         chLeadEcho);
  melody(s, p, chCounter, kStrings, {{0, 86, 14}, {8, 89, 14}, {16, 86, 14}, {23, 0, 0}});
  // The stop: one tonic chord, struck and left to ring.
  crash(s, p, 24, 60);
  s.note(p, 24, chKick, 60, kKick, 62);
  s.note(p, 24, chBass, 26, kBass, kBassVolume + 6);
  s.off(p, 40, chBass);
  for (int v = 0; v < 4; ++v) {
    s.note(p, 24, chPad + v, kDm9.pad[v], kPad, kPadVolume + 4);
    s.effect(p, 24, chPad + v, kFxPanning, static_cast<uint8_t>(kPadPan[v]));
  }
  strings(s, p, 24, kDm9, kStringVolume + 2, false);
  s.note(p, 24, chLead, 81, kLead, 40);
  s.note(p, 27, chLeadEcho, 81, kLead, 16);
  s.note(p, 24, chBell, 74, kBell, 30);
  s.note(p, 30, chBell, 81, kBell, 20);
  for (int row = 25; row < 40; ++row) {
    s.volumeColumn(p, row, chLead, 0x81);
  }
  s.off(p, 40, chLead);
  // The way back.
  pads(s, p, 40, kGm7, kPadVolume, true, &kDm9);
  pads(s, p, 48, kA7sus, kPadVolume, true, &kGm7);
  s.glide(p, 56, chPad + 3, kA7.pad[3], kPadVolume);
  strings(s, p, 40, kGm7, kStringVolume, true);
  strings(s, p, 48, kA7sus, kStringVolume, true);
  s.glide(p, 56, chStrings + 2, kA7.high[2], kStringVolume);
  arpeggio(s, p, 40, 48, kGm7, chBell, kBell, 2, "0243", kBellVolume - 6, 12, chBellEcho);
  drums(s, p, 2, chShaker, kShaker, "........o...o.go", kShakerVolume);
  fullGroove(s, p, 3);
  bass(s, p, 3, kA7sus, kBassGroove, kBassVolume);
  s.note(p, 56, chBass, kA7.bass + 12, kBass, kBassVolume - 8);
  tomFill(s, p, {{44, 52, 30}, {45, 48, 34}, {46, 45, 38}, {47, 40, 42}});
  crash(s, p, 48, 40);
  melody(s, p, chLead, kLead, {{48, 76, 42}, {54, 74, 36}, {56, 73, 42}, {62, 69, 34}}, chLeadEcho);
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
