// The per-frame present of the 640 x 320 picture into a 640 x 480 surface: 32-bit kernels, 24-bit path.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gfx2d/image.h"
#include "platform/copy_rect.h"

namespace {

using CopyKernel = void (*)(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t);

// Times one copy kernel on a picture cleared to a single colour. Clearing and allocation happen
// before the loop, so an iteration is one kernel call. bytesPerPixel describes the destination
// only and must match what the kernel writes.
void presentWith(benchmark::State& state, CopyKernel kernel, int bytesPerPixel) {
  Image picture;
  picture.allocate(640, 320);
  clearImage(&picture, 0x00336699);
  std::vector<uint8_t> surface(size_t(640) * bytesPerPixel * 480);
  // Skips the 80 rows above the picture, (480 - 320) / 2; at 4 bytes a pixel that is 204,800
  // bytes.
  uint8_t* destination = surface.data() + 640 * bytesPerPixel * 80;
  for (auto _ : state) {
    kernel(reinterpret_cast<const uint8_t*>(picture.pixels), picture.pitch, destination,
           640 * bytesPerPixel, 640, 320);
    benchmark::ClobberMemory();
  }
  // Counts the source's 4 bytes a pixel, 819,200 an iteration, even when the 24-bit path writes
  // 614,400, so its rate compares directly with the plain copy's.
  state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 320 * 4);
}

void BM_Present32Scalar(benchmark::State& state) { presentWith(state, copyRectScalar, 4); }
#if defined(__SSE2__)
void BM_Present32Sse2(benchmark::State& state) { presentWith(state, copyRectSse2, 4); }
BENCHMARK(BM_Present32Sse2);
#endif
void BM_Present24(benchmark::State& state) { presentWith(state, copyRectTo24, 3); }

// The yardstick: one plain copy of the same bytes.
void BM_PlainCopy(benchmark::State& state) {
  std::vector<uint8_t> from(size_t(640) * 4 * 320, 0x66), to(size_t(640) * 4 * 480);
  for (auto _ : state) {
    std::memcpy(to.data() + 640 * 4 * 80, from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 320 * 4);
}
BENCHMARK(BM_PlainCopy);
void BM_Present32(benchmark::State& state) { presentWith(state, copyRect, 4); }
BENCHMARK(BM_Present32);

BENCHMARK(BM_Present32Scalar);
BENCHMARK(BM_Present24);

}  // namespace
