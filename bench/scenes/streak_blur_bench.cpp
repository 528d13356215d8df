// The streak blur on the full 640 x 320 picture, scalar against SSE2 and AVX2, centre where the scene puts it.
#include <benchmark/benchmark.h>

#include <random>

#include "base/kernel_level.h"
#include "scenes/kernels.h"

namespace {

// Blurs one noise picture in place again and again through the chosen level's kernel; the fixed
// seed gives every level the same starting pixels.
void streakBench(benchmark::State& state, KernelLevel level) {
  const SceneKernels* kernels = sceneKernelsAt(level);
  if (kernels == nullptr) {
    // SkipWithError does not leave the function, so the return keeps the null table from being
    // used.
    state.SkipWithError("this machine has no such level");
    return;
  }
  Image picture;
  picture.allocate(640, 320);
  std::mt19937 random(7);
  for (int32_t i = 0; i < 640 * 320; ++i) picture.pixels[i] = random() & 0x00FFFFFF;
  // Centre (380, 180), off the picture's middle at (320, 160).
  StreakParams p = makeStreakParams(640, 320, 320.0f + 60.0f, 160.0f + 20.0f, 0.97f, 0.975f);
  for (auto _ : state) {
    kernels->streakBlur(picture.pixels, picture.pitch, 640, 320, p);
    benchmark::DoNotOptimize(picture.pixels[0]);
  }
  // Counts 204,800 pixels per iteration.
  state.SetItemsProcessed(state.iterations() * 640 * 320);
}

}  // namespace

BENCHMARK_CAPTURE(streakBench, scalar, KernelLevel::Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(streakBench, sse2, KernelLevel::Sse2)->Unit(benchmark::kMicrosecond);
// Registered regardless of the processor; an absent level shows as an error.
BENCHMARK_CAPTURE(streakBench, avx2, KernelLevel::Avx2)->Unit(benchmark::kMicrosecond);
