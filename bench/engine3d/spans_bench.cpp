// Span routines, scalar against SIMD, on spans of typical lengths.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine3d/spans.h"
#include "base/kernel_level.h"

namespace {

template <SpanRoutine routine>
void BM_Span(benchmark::State& state) {
  const int count = int(state.range(0));
  std::vector<uint32_t> row(640, 0x00204060);
  SpanState span;
  // Starting three pixels in puts dest 12 bytes past the row's start, so a row on a 16-byte
  // boundary gives the SIMD routines an unaligned first pixel; 3 + 300 still fits in 640.
  span.dest = row.data() + 3;
  span.count = count;
  span.b = 20 << 16;
  span.g = 40 << 16;
  span.r = 60 << 16;
  // In units of 1 << 16 blue gains a quarter per pixel: 299 steps take it from 20 to 94.75.
  span.stepB = 1 << 14;
  span.stepG = 1 << 15;
  span.stepR = -(1 << 14);
  for (auto _ : state) {
    routine(span);
    benchmark::ClobberMemory();
  }
  state.counters["pixels/s"] =
      benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_TEMPLATE(BM_Span, spanWriteScalar)->Arg(16)->Arg(300);
BENCHMARK_TEMPLATE(BM_Span, spanAddScalar)->Arg(16)->Arg(300);
#if defined(__SSE2__)
BENCHMARK_TEMPLATE(BM_Span, spanWriteSse2)->Arg(16)->Arg(300);
BENCHMARK_TEMPLATE(BM_Span, spanAddSse2)->Arg(16)->Arg(300);
#endif
#if defined(__x86_64__) && defined(__SSE2__)
template <SpanRoutine routine>
void BM_SpanAvx2(benchmark::State& state) {
  // Tested before the routine runs, since an AVX2 instruction on a processor without it raises an
  // illegal instruction fault.
  if (bestKernelLevel() < KernelLevel::Avx2) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  BM_Span<routine>(state);
}
BENCHMARK_TEMPLATE(BM_SpanAvx2, spanWriteAvx2)->Arg(16)->Arg(300);
BENCHMARK_TEMPLATE(BM_SpanAvx2, spanAddAvx2)->Arg(16)->Arg(300);
#endif

}  // namespace
