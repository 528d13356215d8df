// CRC-32, four bytes a step through four tables (slicing by four), the pictures being large.
#include "tests/support/crc32.h"

namespace {

struct Tables {
  uint32_t t[4][256];
};

Tables makeTables() {
  Tables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables.t[0][i] = c;
  }
  // t[k][i]: the byte i followed by k zero bytes.
  for (int k = 1; k < 4; ++k) {
    for (int i = 0; i < 256; ++i) {
      const uint32_t c = tables.t[k - 1][i];
      tables.t[k][i] = tables.t[0][c & 0xff] ^ (c >> 8);
    }
  }
  return tables;
}

const Tables kTables = makeTables();

}  // namespace

uint32_t crc32Update(uint32_t crc, const void* bytes, size_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  const auto& t = kTables.t;
  uint32_t c = ~crc;
  for (; count >= 4; count -= 4, p += 4) {
    c ^= uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    c = t[3][c & 0xff] ^ t[2][(c >> 8) & 0xff] ^ t[1][(c >> 16) & 0xff] ^ t[0][c >> 24];
  }
  for (; count > 0; --count, ++p) c = t[0][(c ^ *p) & 0xff] ^ (c >> 8);
  return ~c;
}
