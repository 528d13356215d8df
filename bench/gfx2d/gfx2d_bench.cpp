// Pixel kernels on the 640 x 320 picture: every kernel table in one run, plus memset against
// clearImage and pixman's ADD composite against blitAdd.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx2d/blit.h"
#include "gfx2d/disc.h"
#include "gfx2d/image.h"
#include "gfx2d/kernels.h"
#include "gfx2d/line.h"
#include "gfx2d/noise.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 320;
constexpr int64_t kPixels = int64_t(kWidth) * kHeight;

uint32_t nextRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Uniform in [0, 1) in steps of 1e-5.
float unitRandom(uint32_t& state) { return float(nextRandom(state) % 100000) / 100000.0f; }

// A picture with random colour bytes and a fourth byte of 0, as the demo's images have.
void fillRandom(Image* image, uint32_t seed) {
  for (int64_t i = 0; i < int64_t(image->width) * image->height; ++i)
    image->pixels[i] = nextRandom(seed) & 0x00FFFFFF;
}

struct Pictures {
  Image src, dst;
  Pictures() {
    src.allocate(kWidth, kHeight);
    dst.allocate(kWidth, kHeight);
    fillRandom(&src, 1);
    fillRandom(&dst, 2);
  }
};

Pictures& pictures() {
  static Pictures p;
  return p;
}

void clearBench(benchmark::State& state, const PixelKernels* k) {
  Image& dst = pictures().dst;
  for (auto _ : state) {
    k->fillPixels(dst.pixels, 0x00102030, kPixels * 4);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void memsetBench(benchmark::State& state) {
  Image& dst = pictures().dst;
  for (auto _ : state) {
    std::memset(dst.pixels, 0x20, kPixels * 4);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void clearImageBench(benchmark::State& state) {
  Image& dst = pictures().dst;
  for (auto _ : state) {
    clearImage(&dst, 0x00102030);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void addRectBench(benchmark::State& state, const PixelKernels* k) {
  Pictures& p = pictures();
  for (auto _ : state) {
    k->addRect(p.src.pixels, p.src.pitch, p.dst.pixels, p.dst.pitch, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void blitAddBench(benchmark::State& state) {
  Pictures& p = pictures();
  for (auto _ : state) {
    blitAdd(&p.src, &p.dst, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

// pixman's saturating ADD on the same two images; a8r8g8b8 adds the fourth byte too, as blitAdd
// does. Checked once against blitAdd so that the two do the same work.
void pixmanAddBench(benchmark::State& state) {
  Pictures& p = pictures();
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, p.src.pixels,
                                                 p.src.pitch);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, p.dst.pixels,
                                                 p.dst.pitch);
  std::vector<uint32_t> before(p.dst.pixels, p.dst.pixels + kPixels);
  pixman_image_composite32(PIXMAN_OP_ADD, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
  std::vector<uint32_t> byPixman(p.dst.pixels, p.dst.pixels + kPixels);
  std::memcpy(p.dst.pixels, before.data(), kPixels * 4);
  blitAdd(&p.src, &p.dst, 0, 0, 0, 0, kWidth, kHeight);
  if (std::memcmp(byPixman.data(), p.dst.pixels, kPixels * 4) != 0)
    state.SkipWithError("pixman ADD and blitAdd disagree");
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_ADD, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

void addScaledRectBench(benchmark::State& state, const PixelKernels* k) {
  Pictures& p = pictures();
  for (auto _ : state) {
    // Half weight, so the picture does not saturate over the iterations.
    k->addScaledRect(p.src.pixels, p.src.pitch, p.dst.pixels, p.dst.pitch, kWidth, kHeight, 16383);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void addColourRectBench(benchmark::State& state, const PixelKernels* k) {
  Image& dst = pictures().dst;
  for (auto _ : state) {
    k->addColourRect(dst.pixels, dst.pitch, kWidth, kHeight, 0x00010203);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

// blurImage's two passes, through the given table.
void blurImageBench(benchmark::State& state, const PixelKernels* k) {
  static int16_t scratch[kBlurLineCapacity][4];
  Image& dst = pictures().dst;
  BlurCoefficients kc;
  kc.k[0] = kc.k[1] = kc.k[2] = 13106;  // 0.8, as every text glow uses
  for (auto _ : state) {
    k->blurLines(dst.pixels, 4, 4 * kWidth, kWidth, kHeight, kc, scratch);
    k->blurLines(dst.pixels, 4 * kWidth, 4, kHeight, kWidth, kc, scratch);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void rowNoiseBench(benchmark::State& state, const PixelKernels* k) {
  Image& dst = pictures().dst;
  float phase = 0;
  for (auto _ : state) {
    rowNoisePass(*k, &dst, phase, 0, 0, kWidth, kHeight, 1.0f);
    phase += 0.016f;  // the row kernels do the same work whatever the picture fades to
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

// The row loop alone, with a typical full-strength mul and add: the pass less its noise maths.
void noiseRowsBench(benchmark::State& state, const PixelKernels* k) {
  Image& dst = pictures().dst;
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) k->noiseRow(dst.pixels + y * kWidth, kWidth, 140, 30);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void discBench(benchmark::State& state, const PixelKernels* k, float radius) {
  Image& dst = pictures().dst;
  DiscRaster disc;
  planDisc(kWidth, kHeight, 320.0f, 160.0f, radius, 0x00C08040, &disc);
  for (auto _ : state) {
    planDisc(kWidth, kHeight, 320.0f, 160.0f, radius, 0x00C08040, &disc);
    k->discFill(dst.pixels, dst.pitch, disc);
    benchmark::ClobberMemory();
  }
  // Pixels visited: the clipped box.
  state.SetItemsProcessed(state.iterations() * int64_t(disc.x1 - disc.x0) * (disc.y1 - disc.y0));
}

// 2,000 discs the size of the opening's tunnel dots: radius 400 / z with z from 5 to 700, so most
// are a few pixels across; centres spread over the picture and 40 pixels around it.
struct DiscSpot {
  float x, y, radius;
};

const std::vector<DiscSpot>& tunnelDiscs() {
  static const std::vector<DiscSpot> discs = [] {
    std::vector<DiscSpot> out(2000);
    uint32_t seed = 777;
    for (DiscSpot& d : out) {
      const float x = unitRandom(seed) * (kWidth + 80.0f) - 40.0f;
      const float y = unitRandom(seed) * (kHeight + 80.0f) - 40.0f;
      d = DiscSpot{x, y, 400.0f / (5.0f + 695.0f * unitRandom(seed))};
    }
    return out;
  }();
  return discs;
}

// The tunnel's dots as drawDisc draws them, planning included: per-disc cost over pixel cost.
void tunnelDiscsBench(benchmark::State& state, const PixelKernels* k) {
  Image& dst = pictures().dst;
  for (auto _ : state) {
    for (const DiscSpot& d : tunnelDiscs()) {
      DiscRaster disc;
      if (planDisc(kWidth, kHeight, d.x, d.y, d.radius, 0x00C0C0C0, &disc))
        k->discFill(dst.pixels, dst.pitch, disc);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(tunnelDiscs().size()));
}

struct Segment {
  float x0, y0, x1, y1;
};

const std::vector<Segment>& randomLines() {
  static const std::vector<Segment> lines = [] {
    std::vector<Segment> out(1000);
    uint32_t seed = 12345;
    auto coordinate = [&](float extent) {
      return float(nextRandom(seed) % 100000) / 100000.0f * (extent + 80.0f) - 40.0f;
    };
    for (Segment& s : out) {
      s.x0 = coordinate(kWidth);
      s.y0 = coordinate(kHeight);
      s.x1 = coordinate(kWidth);
      s.y1 = coordinate(kHeight);
    }
    return out;
  }();
  return lines;
}

// 2,000 lines of 0 to 24 pixels in any direction, like the tunnel's ring segments; some cross the
// picture's edge.
const std::vector<Segment>& shortLines() {
  static const std::vector<Segment> lines = [] {
    std::vector<Segment> out(2000);
    uint32_t seed = 4242;
    for (Segment& s : out) {
      s.x0 = unitRandom(seed) * (kWidth + 20.0f) - 10.0f;
      s.y0 = unitRandom(seed) * (kHeight + 20.0f) - 10.0f;
      s.x1 = s.x0 + (unitRandom(seed) - 0.5f) * 48.0f;
      s.y1 = s.y0 + (unitRandom(seed) - 0.5f) * 48.0f;
    }
    return out;
  }();
  return lines;
}

// A list of lines, partly off the picture, clipped and walked as drawLine does.
void linesBench(benchmark::State& state, const PixelKernels* k,
                const std::vector<Segment>& (*lines)()) {
  Image& dst = pictures().dst;
  int64_t pairs = 0;
  for (auto _ : state) {
    for (const Segment& s : lines()) {
      LineWalk walk;
      if (!planLine(dst.clip, s.x0, s.y0, s.x1, s.y1, 0x00FFC080, &walk)) continue;
      k->lineWalk(dst.pixels, dst.pitch, walk);
      pairs += walk.count;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(2 * pairs);  // pixels touched
}

int registerAll() {
  std::vector<const PixelKernels*> tables = {pixelKernelsAt(KernelLevel::Scalar)};
  if (pixelKernelsAt(KernelLevel::Sse2)) tables.push_back(pixelKernelsAt(KernelLevel::Sse2));
  if (pixelKernelsAt(KernelLevel::Avx2)) tables.push_back(pixelKernelsAt(KernelLevel::Avx2));
  benchmark::RegisterBenchmark("clear/memset", memsetBench);
  benchmark::RegisterBenchmark("clear/clearImage", clearImageBench);
  benchmark::RegisterBenchmark("blitAdd/pixman", pixmanAddBench);
  benchmark::RegisterBenchmark("blitAdd/blitAdd", blitAddBench);
  for (const PixelKernels* k : tables) {
    std::string n = k->name;
    benchmark::RegisterBenchmark(("fillPixels/" + n).c_str(), clearBench, k);
    benchmark::RegisterBenchmark(("addRect/" + n).c_str(), addRectBench, k);
    benchmark::RegisterBenchmark(("addScaledRect/" + n).c_str(), addScaledRectBench, k);
    benchmark::RegisterBenchmark(("addColourRect/" + n).c_str(), addColourRectBench, k);
    benchmark::RegisterBenchmark(("blurImage/" + n).c_str(), blurImageBench, k);
    benchmark::RegisterBenchmark(("rowNoisePass/" + n).c_str(), rowNoiseBench, k);
    benchmark::RegisterBenchmark(("noiseRows/" + n).c_str(), noiseRowsBench, k);
    for (float r : {10.0f, 50.0f, 300.0f})
      benchmark::RegisterBenchmark(("disc" + std::to_string(int(r)) + "/" + n).c_str(), discBench,
                                   k, r);
    benchmark::RegisterBenchmark(("tunnelDiscs2000/" + n).c_str(), tunnelDiscsBench, k);
    benchmark::RegisterBenchmark(("lines1000/" + n).c_str(), linesBench, k, randomLines);
    benchmark::RegisterBenchmark(("shortLines2000/" + n).c_str(), linesBench, k, shortLines);
  }
  return 0;
}

const int registered = registerAll();

}  // namespace
