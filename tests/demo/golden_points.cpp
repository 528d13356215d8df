// The golden points, the run of the whole demo that renders them, and the CRC32 of a picture.
#include <cstring>

#include "app/demo.h"
#include "app/frame_loop.h"
#include "platform/headless/headless.h"
#include "tests/demo/golden_frames.h"

// Runs the demo on the headless back end and keeps the picture of each frame the table names.
// captureGoldenFrames installs keepPoints as the present hook, and the hook walks the table with a
// single cursor while runDemo presents frames. The table must therefore stay in ascending frame
// order, or the cursor waits for a frame that has already gone by. The CRC code is independent of
// the run and works on any bytes, in one call or several chained ones.
const char* const kSceneNames[kSheetScenes] = {
    "opening: helix tunnel, logo and title", "orbiting discs, light streaks and poem",
    "trees and tower",                       "cloud floor and sky with credits",
    "slab wave and jelly ball",              "dented ball, scan lines and greetings",
    "cube lattice finale"};

// Frame k is drawn at song time k / 60 s.
const GoldenPoint kGoldenPoints[] = {
    {0, 180, "the stripes fading in (3.00 s)", 0x64628f39u},
    {0, 600, "the helix tunnel (10.00 s)", 0x8472d1bbu},
    {0, 1100, "the logo's side strips entering (18.33 s)", 0x69037836u},
    {0, 1400, "the middle strip (23.33 s)", 0x10372d80u},
    {0, 1700, "the music title (28.33 s)", 0x5e5b53eau},
    {0, 1950, "the tunnel fading out (32.50 s)", 0xe82f6b99u},
    {1, 2100, "the discs fading in (35.00 s)", 0x88e666aau},
    {1, 2313, "the streak centre before a jump (38.55 s)", 0x15f04265u},
    {1, 2314, "the streak centre after the jump (38.57 s)", 0xe550a97cu},
    {1, 2500, "the first poem lines (41.67 s)", 0xe157f596u},
    {1, 2800, "the second poem lines (46.67 s)", 0xe74b76b2u},
    {1, 3020, "the discs fading out (50.33 s)", 0x3c982929u},
    {2, 3100, "trees and tower fading in (51.67 s)", 0xfefcd819u},
    {2, 3520, "the first story line (58.67 s)", 0xf3a30598u},
    {2, 3900, "the trees fading out, the second line (65.00 s)", 0x4ad450e8u},
    {2, 4092, "the white flash rising (68.20 s)", 0x78fe4ef6u},
    {2, 4110, "the flash near white (68.50 s)", 0x4421c941u},
    {3, 4112, "the floor's first frame (68.53 s)", 0xcb2e7e81u},
    {3, 4400, "the credit lines, the first names fading in (73.33 s)", 0xfb4929d5u},
    {3, 5200, "all six names (86.67 s)", 0xa08f10aeu},
    {4, 5270, "the opening flash fading (87.83 s)", 0x57b3e28du},
    {4, 5600, "the wave spreading (93.33 s)", 0x37b7913du},
    {4, 6200, "the ball over the field (103.33 s)", 0xe67abc37u},
    {5, 6423, "the first frame, both smears (107.05 s)", 0x35cacde1u},
    {5, 6640, "a horizontal smear (110.67 s)", 0xab0405ecu},
    {5, 6735, "a vertical smear (112.25 s)", 0x3574c1dau},
    {5, 7200, "all ten greetings (120.00 s)", 0x8fd36950u},
    {6, 7500, "the logo and title fading in (125.00 s)", 0x9cc7ecb6u},
    {6, 8100, "the lattice at full weight (135.00 s)", 0x9e2beb5du},
    {6, 8520, "dimmed to half (142.00 s)", 0xcc481da2u},
    {6, 8610, "the fade to black (143.50 s)", 0x626a5e6au},
    {6, 8635, "nearly black, the last frames (143.92 s)", 0x542ab40bu},
};
const int kGoldenPointCount = int(sizeof kGoldenPoints / sizeof kGoldenPoints[0]);

// Counts the earlier points of the same scene: point 8 (frame 2314) follows points 6 and 7 of
// scene 1, so it gets column 2. A seventh point in one scene would get column 6, past the sheet's
// last.
int sheetColumn(int i) {
  int column = 0;
  for (int j = 0; j < i; ++j) {
    if (kGoldenPoints[j].scene == kGoldenPoints[i].scene) ++column;
  }
  return column;
}

namespace {

// Slicing by eight: table[k][b] is the CRC of byte b followed by k zero bytes, so eight bytes take
// eight look-ups. The whole-demo checksum reads about 7 GB.
struct CrcTables {
  uint32_t table[8][256];
  CrcTables() {
    for (uint32_t b = 0; b < 256; ++b) {
      uint32_t crc = b;
      // The subtraction gives all ones when the low bit is set and zero otherwise, so the
      // reflected CRC-32 polynomial is applied without a branch. For b = 128, seven plain shifts
      // leave 1 and the eighth step gives 0xEDB88320.
      for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1u)));
      table[0][b] = crc;
    }
    for (uint32_t b = 0; b < 256; ++b) {
      for (int k = 1; k < 8; ++k) {
        // Feeds one more zero byte through the CRC. It looks up arbitrary entries of table[0], so
        // that row has to be complete before this loop starts.
        table[k][b] = table[k - 1][b] >> 8 ^ table[0][table[k - 1][b] & 0xff];
      }
    }
  }
};

const CrcTables crcTables;

}  // namespace

uint32_t crc32Update(uint32_t crc, const uint8_t* bytes, size_t count) {
  const uint32_t(*t)[256] = crcTables.table;
  // Undoes the complement of the previous call's return, which is what lets calls chain; a
  // starting 0 becomes the all-ones register. With count 0 the crc comes back unchanged.
  crc = ~crc;
  for (; count >= 8; count -= 8, bytes += 8) {
    // Built from single bytes, so neither the machine's byte order nor the pointer's alignment
    // matters. The 32-bit register only reaches the first four of the eight bytes.
    uint32_t low = crc ^ (uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                          uint32_t(bytes[3]) << 24);
    // The table index is the number of bytes still to follow in the group: seven after the first
    // byte, none after the last.
    crc = t[7][low & 0xff] ^ t[6][low >> 8 & 0xff] ^ t[5][low >> 16 & 0xff] ^ t[4][low >> 24] ^
          t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
  }
  for (; count > 0; --count, ++bytes) crc = crc >> 8 ^ t[0][(crc ^ *bytes) & 0xff];
  return ~crc;
}

// The top byte of each word counts too, so a picture matches a kept CRC only if that byte is the
// same, as with the 0 readPng leaves there.
uint32_t pictureCrc(const uint32_t* pixels) {
  // The words' bytes in memory order (blue, green, red, 0 on x86-64), as the screen holds them.
  return crc32Update(0, reinterpret_cast<const uint8_t*>(pixels),
                     size_t(kFrameWidth) * kFrameHeight * 4);
}

namespace {

struct Capture {
  uint32_t (*frames)[kFrameWidth * kFrameHeight];
  // Both the index of the point awaited and the number already kept.
  int next = 0;
};

bool keepPoints(const HeadlessFrame& frame, void* user) {
  Capture* capture = static_cast<Capture*>(user);
  // A loop rather than a test, so that points sharing a frame would each get their copy.
  while (capture->next < kGoldenPointCount && kGoldenPoints[capture->next].frame == frame.index) {
    // The picture sits at rows 80..399 of the 32-bit screen.
    uint32_t* out = capture->frames[capture->next];
    for (int y = 0; y < kFrameHeight; ++y) {
      // Copied row by row because pitch, in bytes, need not equal the picture's 2560.
      std::memcpy(out + y * kFrameWidth, frame.pixels + (80 + y) * frame.pitch, kFrameWidth * 4);
    }
    ++capture->next;
  }
  // Turns false on the last point's frame, 8635, as nothing after it is needed.
  return capture->next < kGoldenPointCount;
}

}  // namespace

bool captureGoldenFrames(uint32_t (*frames)[kFrameWidth * kFrameHeight]) {
  Capture capture{frames};
  headlessSetFrameRate(kGoldenFps);
  headlessSetPresentHook(keepPoints, &capture);
  int result = runDemo();
  // The hook holds a pointer to the local capture, so it must be removed before returning.
  headlessSetPresentHook(nullptr, nullptr);
  return result == 0 && capture.next == kGoldenPointCount;
}
