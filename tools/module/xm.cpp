// Writes an XM module byte by byte, little-endian, in the layout every XM player reads.
#include "tools/module/xm.h"

namespace {

// Appends fields at the end of bytes, low byte first, so u16(0x0104) stores 04 then 01. text
// always fills exactly length bytes, cutting a longer string and padding a shorter one, which
// keeps the fixed-size fields aligned.
struct Writer {
  std::vector<uint8_t> bytes;
  void u8(unsigned v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void u16(unsigned v) {
    u8(v & 0xff);
    u8(v >> 8 & 0xff);
  }
  void u32(uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  }
  void text(const std::string& s, size_t length, char pad) {
    for (size_t i = 0; i < length; ++i) {
      u8(i < s.size() ? static_cast<unsigned char>(s[i]) : static_cast<unsigned char>(pad));
    }
  }
  void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

// These sizes are written into the file, so they must match what writeXm emits. This one counts
// from its own field: 4 bytes, eight 16-bit values and the 256-byte order table.
constexpr uint32_t kHeaderSize = 276;
constexpr uint32_t kPatternHeaderSize = 9;
// Covers everything from the size field through the 22 reserved bytes; the sample header follows
// separately.
constexpr uint32_t kInstrumentHeaderSize = 263;
constexpr uint32_t kSampleHeaderSize = 40;

// Stores each cell as a flag byte followed by its nonzero fields in fixed order. Note 49 with
// instrument 1 has mask 3 and packs to 0x83, 49, 1; an empty cell among others still takes one
// byte, 0x80, to hold its place.
std::vector<uint8_t> packPattern(const XmPattern& pattern) {
  std::vector<uint8_t> packed;
  bool any = false;
  for (const XmCell& cell : pattern.cells) {
    const unsigned mask = (cell.note ? 1u : 0u) | (cell.instrument ? 2u : 0u) | (cell.volume ? 4u : 0u) |
                          (cell.effect ? 8u : 0u) | (cell.param ? 16u : 0u);
    any = any || mask != 0;
    if (mask == 31) {
      // A full cell is stored as it stands (its note byte has the top bit clear).
      packed.insert(packed.end(), {cell.note, cell.instrument, cell.volume, cell.effect, cell.param});
      continue;
    }
    packed.push_back(static_cast<uint8_t>(0x80 | mask));
    if (mask & 1) packed.push_back(cell.note);
    if (mask & 2) packed.push_back(cell.instrument);
    if (mask & 4) packed.push_back(cell.volume);
    if (mask & 8) packed.push_back(cell.effect);
    if (mask & 16) packed.push_back(cell.param);
  }
  // A pattern with nothing in it is stored without data, as trackers do.
  return any ? packed : std::vector<uint8_t>{};
}

}  // namespace

// Emits the header, then all patterns, then each instrument followed by its one sample. Values are
// narrowed to their field widths, so the caller must keep them in range; orders may hold at most
// 256 entries, the room in the table.
std::vector<uint8_t> writeXm(const XmModule& module) {
  Writer w;
  w.text("Extended Module: ", 17, ' ');
  w.text(module.name, 20, ' ');
  w.u8(0x1a);
  w.text(module.tracker, 20, ' ');
  w.u16(0x0104);
  w.u32(kHeaderSize);
  w.u16(static_cast<unsigned>(module.orders.size()));
  w.u16(static_cast<unsigned>(module.restart));
  w.u16(static_cast<unsigned>(module.channels));
  w.u16(static_cast<unsigned>(module.patterns.size()));
  w.u16(static_cast<unsigned>(module.instruments.size()));
  w.u16(static_cast<unsigned>(module.flags));
  w.u16(static_cast<unsigned>(module.tempo));
  w.u16(static_cast<unsigned>(module.bpm));
  for (size_t i = 0; i < 256; ++i) {
    w.u8(i < module.orders.size() ? module.orders[i] : 0);
  }

  for (const XmPattern& pattern : module.patterns) {
    // Packed first because the data size precedes the data. An empty pattern still records its row
    // count, with size 0.
    const std::vector<uint8_t> packed = packPattern(pattern);
    w.u32(kPatternHeaderSize);
    w.u8(0);  // packing type
    w.u16(static_cast<unsigned>(pattern.rows));
    w.u16(static_cast<unsigned>(packed.size()));
    w.bytes.insert(w.bytes.end(), packed.begin(), packed.end());
  }

  for (const XmInstrument& instrument : module.instruments) {
    const XmSample& sample = instrument.sample;
    const XmEnvelope& envelope = instrument.volumeEnvelope;
    w.u32(kInstrumentHeaderSize);
    w.text(instrument.name, 22, '\0');
    w.u8(0);   // type
    w.u16(1);  // one sample
    w.u32(kSampleHeaderSize);
    w.zeros(96);  // every note plays sample 0
    // The table has room for 12 tick and value pairs whatever the envelope uses; the point count
    // written below tells how many count.
    for (size_t i = 0; i < 12; ++i) {
      w.u16(i < envelope.points.size() ? envelope.points[i].tick : 0);
      w.u16(i < envelope.points.size() ? envelope.points[i].value : 0);
    }
    w.zeros(48);  // panning envelope, unused
    w.u8(static_cast<unsigned>(envelope.points.size()));
    w.u8(0);  // panning points
    // A sustain of -1 is written as index 0, and the flag byte below then leaves bit 2 clear so
    // that the index is ignored. Sustain 2 gives index 2 and flags 3.
    w.u8(envelope.sustain < 0 ? 0 : static_cast<unsigned>(envelope.sustain));
    w.u8(0);  // volume loop start
    w.u8(0);  // volume loop end
    w.zeros(3);  // panning sustain and loop
    w.u8((envelope.points.empty() ? 0u : 1u) | (envelope.sustain >= 0 ? 2u : 0u));
    w.u8(0);  // panning envelope off
    w.u8(instrument.vibratoType);
    w.u8(instrument.vibratoSweep);
    w.u8(instrument.vibratoDepth);
    w.u8(instrument.vibratoRate);
    w.u16(instrument.fadeout);
    w.zeros(22);  // reserved

    w.u32(static_cast<uint32_t>(sample.data.size()));
    // A loop length of 0 means no loop: start and loop type are then written as 0 too.
    w.u32(sample.loopLength ? sample.loopStart : 0);
    w.u32(sample.loopLength);
    w.u8(sample.volume);
    w.u8(static_cast<uint8_t>(sample.finetune));
    w.u8(sample.loopLength ? 1 : 0);  // forward loop, 8-bit
    w.u8(sample.panning);
    w.u8(static_cast<uint8_t>(sample.relativeNote));
    w.u8(0);
    w.text(instrument.name, 22, '\0');

    // Samples are stored as differences, restarting from 0 for each instrument. Values 10, 12, 9
    // become 10, 2, 253; a jump from 127 to -127 is stored as 2, and adding modulo 256 restores
    // it.
    int8_t previous = 0;
    for (int8_t value : sample.data) {
      w.u8(static_cast<uint8_t>(value - previous));
      previous = value;
    }
  }
  return w.bytes;
}
