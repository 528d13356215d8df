// The 32-bit targets' 128-bit product against the compiler's own 128-bit integers.
#include "base/wide_multiply.h"

#include <gtest/gtest.h>

#include <random>

namespace {

#if defined(__SIZEOF_INT128__)
void expectProduct(uint64_t a, uint64_t b) {
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  const WideProduct w = wideMultiplyPortable(a, b);
  ASSERT_EQ(w.high, static_cast<uint64_t>(p >> 64)) << std::hex << a << " * " << b;
  ASSERT_EQ(w.low, static_cast<uint64_t>(p)) << std::hex << a << " * " << b;
}

// The carries between the four partial products are where a hand-made product goes wrong: the
// edges of each half, all-ones words, and the reduction's 53-bit mantissas times 64-bit windows.
TEST(WideMultiply, PortableFormEqualsTheCompilersProduct) {
  const uint64_t edges[] = {0,
                            1,
                            2,
                            0xFFFFFFFFu,
                            0x100000000u,
                            0x100000001u,
                            0x7FFFFFFFFFFFFFFFu,
                            0x8000000000000000u,
                            0xFFFFFFFF00000000u,
                            0xFFFFFFFFFFFFFFFFu,
                            0x001FFFFFFFFFFFFFu,
                            0xA2F9836E4E441529u};
  for (uint64_t a : edges)
    for (uint64_t b : edges) expectProduct(a, b);
  std::mt19937_64 random(29);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t a = random(), b = random();
    // Also with the mantissa's form: 53 bits with the top one set.
    expectProduct(a, b);
    expectProduct((a >> 11) | (uint64_t(1) << 52), b);
  }
}
#endif

}  // namespace
