// Span routines: the 8.8 accumulators, saturation, the SIMD forms against the scalar ones, and the
// form each kernel level picks.
#include "engine3d/spans.h"
#include "engine3d/kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "base/kernel_level.h"

namespace {

SpanState spanOf(uint32_t* dest, int count, int32_t b, int32_t g, int32_t r, int32_t sb, int32_t sg,
                 int32_t sr) {
  SpanState s;
  s.dest = dest;
  s.count = count;
  s.b = b;
  s.g = g;
  s.r = r;
  s.stepB = sb;
  s.stepG = sg;
  s.stepR = sr;
  return s;
}

}  // namespace

TEST(Spans, WriteStepsAndWraps) {
  uint32_t pixels[4] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
  // Red from 250.5 by 4 per pixel wraps past 255; blue falls from 1.5 by 1 and wraps below 0.
  spanWriteScalar(
      spanOf(pixels, 4, (1 << 16) + 0x8000, 7 << 16, (250 << 16) + 0x8000, -(1 << 16), 0, 4 << 16));
  EXPECT_EQ(pixels[0], 0x00FA0701u);
  EXPECT_EQ(pixels[1], 0x00FE0700u);
  EXPECT_EQ(pixels[2], 0x000207FFu);
  EXPECT_EQ(pixels[3], 0x000607FEu);
}

TEST(Spans, AddSaturatesAndKeepsTheFourthByte) {
  uint32_t pixels[2] = {0x7B646464, 0x00010203};
  spanAddScalar(spanOf(pixels, 2, 200 << 16, 10 << 16, 155 << 16, 0, 0, 0));
  EXPECT_EQ(pixels[0], 0x7BFF6EFFu);  // 100 + 200 and 100 + 155 saturate at 255
  EXPECT_EQ(pixels[1], 0x009C0CCBu);
}

TEST(Spans, FractionalStepsAccumulateIn8Point8) {
  // A step of 0.4 truncated to 8.8 is 102/256: after 10 pixels the accumulator is 1020/256.
  uint32_t pixels[11] = {};
  spanWriteScalar(spanOf(pixels, 11, 0, 0, 0x8000, 0, 0, int32_t(0.4 * 65536)));
  EXPECT_EQ(pixels[10] >> 16, uint32_t((128 + 10 * 102) >> 8));
  EXPECT_EQ(pixels[2] >> 16, 1u);
}

#if defined(__SSE2__)
namespace {

// A SIMD pair against the scalar forms on random spans of every tail length, at every alignment,
// with guard pixels around them.
void expectMatchesScalar(SpanRoutine write, SpanRoutine add) {
  std::mt19937 random(1234);
  constexpr int kGuard = 8;
  uint64_t checksum = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    int count = 1 + int(random() % 70);
    int offset = int(random() % 8);
    std::vector<uint32_t> reference(count + offset + 2 * kGuard), simd;
    for (uint32_t& p : reference) p = random();
    simd = reference;
    auto channel = [&] { return int32_t(random()) >> (random() % 12); };
    int32_t b = channel(), g = channel(), r = channel();
    int32_t sb = channel() >> 4, sg = channel() >> 4, sr = channel() >> 4;
    bool isAdd = (trial & 1) != 0;
    SpanState a = spanOf(reference.data() + kGuard + offset, count, b, g, r, sb, sg, sr);
    SpanState s = spanOf(simd.data() + kGuard + offset, count, b, g, r, sb, sg, sr);
    if (isAdd) {
      spanAddScalar(a);
      add(s);
    } else {
      spanWriteScalar(a);
      write(s);
    }
    ASSERT_EQ(reference, simd) << "trial " << trial << " count " << count
                               << (isAdd ? " add" : " write");
    for (uint32_t p : simd) checksum = checksum * 31 + p;
  }
  EXPECT_NE(checksum, 0u);
}

}  // namespace

namespace {

// A list form against the scalar list form: random lists of spans on rows of one picture, some
// rows left out, with random steps shared by the list.
void expectListMatchesScalar(SpanListRoutine write, SpanListRoutine add) {
  std::mt19937 random(99);
  constexpr int kWidth = 96, kRows = 80;
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<uint32_t> reference(kWidth * kRows), simd;
    for (uint32_t& p : reference) p = random();
    simd = reference;
    auto channel = [&] { return int32_t(random()) >> (random() % 12); };
    SpanRow rowsA[kRows], rowsB[kRows];
    int32_t n = 0;
    for (int y = 0; y < kRows; ++y) {
      if (random() % 4 == 0) continue;
      int count = 1 + int(random() % 40);
      int x = int(random() % (kWidth - count + 1));
      rowsA[n] = {reference.data() + y * kWidth + x, count, channel(), channel(), channel()};
      rowsB[n] = rowsA[n];
      rowsB[n].dest = simd.data() + y * kWidth + x;
      ++n;
    }
    SpanList a, b;
    a.rows = rowsA;
    b.rows = rowsB;
    a.count = b.count = n;
    a.stepB = b.stepB = channel() >> 4;
    a.stepG = b.stepG = channel() >> 4;
    a.stepR = b.stepR = channel() >> 4;
    const bool isAdd = (trial & 1) != 0;
    (isAdd ? spanListAddScalar : spanListWriteScalar)(a);
    (isAdd ? add : write)(b);
    ASSERT_EQ(reference, simd) << "trial " << trial << (isAdd ? " add" : " write");
  }
}

}  // namespace

TEST(Spans, Sse2MatchesScalar) {
  expectMatchesScalar(spanWriteSse2, spanAddSse2);
  expectListMatchesScalar(spanListWriteSse2, spanListAddSse2);
}
#endif

#if defined(__x86_64__) && defined(__SSE2__)
TEST(Spans, Avx2MatchesScalar) {
  if (bestKernelLevel() < KernelLevel::Avx2) GTEST_SKIP() << "no AVX2 on this processor";
  expectMatchesScalar(spanWriteAvx2, spanAddAvx2);
  expectListMatchesScalar(spanListWriteAvx2, spanListAddAvx2);
}
#endif

// The renderer takes its kernels from the engine's table, so a forced level must reach them; a
// level without a form of its own takes the one below.
TEST(Spans, KernelLevelPicksTheForm) {
  struct Form {
    KernelLevel level;
    SpanRoutine write, add;
    SpanListRoutine listWrite, listAdd;
    decltype(RenderKernels::cullFaces) cull;
    decltype(RenderKernels::lightBatch) light;
    decltype(RenderKernels::vertexTerms) terms;
  } forms[] = {
    {KernelLevel::Scalar, spanWriteScalar, spanAddScalar, spanListWriteScalar, spanListAddScalar,
     cullFacesPlain, lightBatchPlain, vertexTermsScalar},
#if defined(__SSE2__)
    {KernelLevel::Sse2, spanWriteSse2, spanAddSse2, spanListWriteSse2, spanListAddSse2,
     cullFacesPlain, lightBatchPlain, vertexTermsSse2},
#endif
#if defined(__x86_64__) && defined(__SSE2__)
    {KernelLevel::Avx2, spanWriteAvx2, spanAddAvx2, spanListWriteAvx2, spanListAddAvx2,
     cullFacesAvx2, lightBatchAvx2, vertexTermsSse2},
#endif
  };
  for (const Form& form : forms) {
    if (!forceKernelLevel(form.level)) continue;
    SCOPED_TRACE(kernelLevelName(form.level));
    const RenderKernels& k = renderKernels();
    EXPECT_EQ(&k, renderKernelsAt(form.level));
    EXPECT_EQ(k.spanWrite, form.write);
    EXPECT_EQ(k.spanAdd, form.add);
    EXPECT_EQ(k.spanListWrite, form.listWrite);
    EXPECT_EQ(k.spanListAdd, form.listAdd);
    EXPECT_EQ(k.cullFaces, form.cull);
    EXPECT_EQ(k.lightBatch, form.light);
    EXPECT_EQ(k.vertexTerms, form.terms);
  }
  EXPECT_TRUE(forceKernelLevel(bestKernelLevel()));
}
