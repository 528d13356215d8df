// A standard XM module in memory (patterns, instruments with one 8-bit sample each) and its writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Effect numbers as the format stores them (letters count on from 10).
enum XmEffect : uint8_t {
  kFxPortaUp = 0x1,
  kFxPortaDown = 0x2,
  kFxTonePorta = 0x3,
  kFxVibrato = 0x4,
  kFxPanning = 0x8,
  kFxVolumeSlide = 0xA,
  kFxSetVolume = 0xC,
  kFxExtended = 0xE,    // high nibble of the parameter picks the sub-effect
  kFxGlobalVolume = 16,  // G
  kFxGlobalSlide = 17,   // H
};

constexpr uint8_t kNoteOff = 97;

struct XmCell {
  uint8_t note = 0;        // 1..96, 97 key off, 0 none
  uint8_t instrument = 0;  // 1-based, 0 none
  uint8_t volume = 0;      // volume column: 0x10 + volume, or a volume-column effect; 0 none
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct XmPattern {
  int rows = 64;
  std::vector<XmCell> cells;  // rows x channels, row-major; empty: a pattern with nothing in it
};

struct XmEnvelopePoint {
  uint16_t tick = 0;
  uint16_t value = 0;  // 0..64
};

struct XmEnvelope {
  std::vector<XmEnvelopePoint> points;  // at most 12; none: envelope off
  int sustain = -1;                     // point index, -1 none
};

struct XmSample {
  std::vector<int8_t> data;
  uint32_t loopStart = 0;
  uint32_t loopLength = 0;  // 0: no loop
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relativeNote = 0;
};

struct XmInstrument {
  std::string name;
  XmSample sample;
  XmEnvelope volumeEnvelope;
  uint8_t vibratoType = 0;  // 0 sine
  uint8_t vibratoSweep = 0;
  uint8_t vibratoDepth = 0;
  uint8_t vibratoRate = 0;
  uint16_t fadeout = 0;
};

struct XmModule {
  std::string name;     // up to 20 characters, padded with blanks
  std::string tracker;  // up to 20 characters
  int channels = 0;
  int restart = 0;
  int flags = 1;  // linear frequency table
  int tempo = 6;
  int bpm = 125;
  std::vector<uint8_t> orders;
  std::vector<XmPattern> patterns;
  std::vector<XmInstrument> instruments;
};

// The file's bytes: version 0x0104, header size 276, packed patterns, delta-coded 8-bit samples.
std::vector<uint8_t> writeXm(const XmModule& module);
