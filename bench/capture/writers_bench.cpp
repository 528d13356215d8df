// Cost of writing one frame: PNG, H.264 and FFV1, on a frame shaped like the demo's (black bars,
// a picture of gradients and a moving disc under a per-row flicker), against the 60 fps of real time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "capture/png_writer.h"
#include "capture/video_writer.h"
#include "capture/yuv.h"

namespace {

// Measures the capture writers and the colour conversion on synthetic screens, drawn before timing
// starts so that their cost stays out. The PNG and video benchmarks work in a scratch directory,
// report failures through the benchmark state and remove their output after the loop. The
// conversion benchmarks stay in memory and separate a screen reused every time, a large rotating
// set, and enlarged output. Picture rows run from 80 up to but not including 400, leaving equal
// black bars above and below.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::vector<uint32_t> demoLikeScreen(int frame) {
  std::vector<uint32_t> screen(static_cast<size_t>(kWidth) * kHeight, 0);
  uint32_t noise = 12345u + static_cast<uint32_t>(frame) * 7919u;
  for (int y = 80; y < 400; ++y) {
    noise = noise * 1664525u + 1013904223u;
    // The top four bits give 0..15, one value for a whole row, and seeding by frame number changes
    // it from frame to frame.
    int grain = static_cast<int>(noise >> 28);
    for (int x = 0; x < kWidth; ++x) {
      // The disc's centre starts at x = 320, moves one pixel a frame and returns after 200 frames.
      int dx = x - 320 - frame % 200, dy = y - 240;
      int disc = dx * dx + dy * dy < 60 * 60 ? 90 : 0;
      // Channels stay below 256 before the mask: the largest red is at x = 578 inside the disc,
      // 144 + 90 + 15 = 249.
      int r = (x / 4 + disc + grain) & 255;
      int g = ((y - 80) / 2 + disc / 2 + grain) & 255;
      int b = (64 + disc + grain) & 255;
      screen[static_cast<size_t>(y) * kWidth + x] = static_cast<uint32_t>((r << 16) | (g << 8) | b);
    }
  }
  return screen;
}

std::string scratchDirectory() {
  // mkdtemp overwrites the X's in place, so this has to be a writable array; the returned string
  // copies it before it goes out of scope.
  char pattern[] = "/tmp/velmora-capture-bench-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made ? made : ".";
}

void BM_PngFrame(benchmark::State& state) {
  std::string dir = scratchDirectory();
  std::vector<uint32_t> screen = demoLikeScreen(0);
  char error[256];
  PngWriter writer;
  if (!pngWriterOpen(&writer, dir.c_str(), kWidth, kHeight, static_cast<int>(state.range(0)), error,
                     sizeof error)) {
    state.SkipWithError(error);
    return;
  }
  // Numbers the frames across iterations. The name index wraps while the time runs on: k = 10
  // rewrites name 2 with time 10/60 s.
  int64_t k = 0;
  for (auto _ : state) {
    // A handful of names, rewritten: the file system's cost stays that of a few files.
    if (!pngWriteFrame(&writer, k % 8, k / 60.0, screen.data(), kWidth * 4, error, sizeof error)) {
      state.SkipWithError(error);
      break;
    }
    ++k;
  }
  // Reached after a failed write too, since break leaves only the loop.
  pngWriterAbort(&writer);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
  std::string command = "rm -rf '" + dir + "'";
  if (std::system(command.c_str()) != 0) state.SkipWithError("cleanup failed");
}
BENCHMARK(BM_PngFrame)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertToYuv420(benchmark::State& state) {
  std::vector<uint32_t> screen = demoLikeScreen(0);
  std::vector<uint8_t> y(kWidth * kHeight), u(kWidth * kHeight / 4), v(kWidth * kHeight / 4);
  for (auto _ : state) {
    convertToYuv420(screen.data(), kWidth * 4, kWidth, kHeight, y.data(), kWidth, u.data(),
                    kWidth / 2, v.data(), kWidth / 2);
    benchmark::DoNotOptimize(y.data());
    benchmark::DoNotOptimize(u.data());
  }
}
BENCHMARK(BM_ConvertToYuv420)->Unit(benchmark::kMicrosecond);

// The picture's rows of screens the processor has not just drawn, as capture_overhead hands them
// over: 256 screens in turn (300 MB), each converted into one of six pictures.
void BM_ConvertToYuv420FromMemory(benchmark::State& state) {
  std::vector<std::vector<uint32_t>> screens;
  for (int k = 0; k < 256; ++k) screens.push_back(demoLikeScreen(k));
  // One buffer holds all three planes, 460,800 bytes: Y at 0, U at 307,200 and V at 384,000.
  std::vector<std::vector<uint8_t>> pictures(6, std::vector<uint8_t>(kWidth * kHeight * 3 / 2));
  const int top = 80, rows = 320;
  size_t k = 0;
  for (auto _ : state) {
    const uint32_t* screen = screens[k % screens.size()].data() + top * kWidth;
    uint8_t* y = pictures[k % pictures.size()].data();
    uint8_t* u = y + kWidth * kHeight;
    uint8_t* v = u + kWidth * kHeight / 4;
    // The caller offsets source and planes itself. Chroma has half the rows and half the width, so
    // 80 luma rows become 40 * 640 / 2 = 12,800 bytes; top must be even for the planes to line up.
    convertToYuv420(screen, kWidth * 4, kWidth, rows, y + top * kWidth, kWidth,
                    u + top / 2 * kWidth / 2, kWidth / 2, v + top / 2 * kWidth / 2, kWidth / 2);
    benchmark::DoNotOptimize(y);
    ++k;
  }
}
BENCHMARK(BM_ConvertToYuv420FromMemory)->Unit(benchmark::kMicrosecond);

// The picture's rows at --scale N, converted at the screen's size into the enlarged planes.
void BM_ConvertScaledToYuv420(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0)), w = kWidth * scale, h = kHeight * scale;
  std::vector<uint32_t> screen = demoLikeScreen(0);
  std::vector<uint8_t> y(size_t(w) * h), u(y.size() / 4), v(y.size() / 4);
  ScaledYuv420 converter;
  scaledYuv420Init(&converter, kWidth, scale);
  for (auto _ : state) {
    // Here the screen and planes are passed from their starts, and the row range 80..400 is given
    // in unscaled rows.
    convertScaledToYuv420(&converter, screen.data(), kWidth * 4, 80, 400, y.data(), w, u.data(),
                          w / 2, v.data(), w / 2);
    benchmark::DoNotOptimize(y.data());
    benchmark::DoNotOptimize(u.data());
  }
}
BENCHMARK(BM_ConvertScaledToYuv420)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// Whole-file encoding of 600 frames (10 s at 60 fps) with their sound; real time shows the threads.
void BM_VideoTenSeconds(benchmark::State& state) {
  VideoKind kind = state.range(0) == 0 ? VideoKind::Mp4 : VideoKind::Mkv;
  std::string dir = scratchDirectory();
  std::string path = dir + (kind == VideoKind::Mp4 ? "/bench.mp4" : "/bench.mkv");
  std::vector<std::vector<uint32_t>> screens;
  // Thirty screens repeat 20 times over the 600 frames, so the disc jumps back every half second.
  for (int k = 0; k < 30; ++k) screens.push_back(demoLikeScreen(k));
  // 735 sample pairs a frame make 44,100 a second at 60 fps.
  std::vector<int16_t> sound(735 * 2);
  // The subtraction is unsigned and wraps below 1000; narrowing to 16 bits brings back the
  // negative value, so i = 0 gives -1000. The range is -1000..999.
  for (size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<int16_t>((i * 37) % 2000 - 1000);
  const int frames = 600;
  char error[256];
  for (auto _ : state) {
    VideoWriter writer;
    if (!videoOpen(&writer, path.c_str(), kind, 60, kWidth, kHeight, 1, error, sizeof error)) {
      state.SkipWithError(error);
      break;
    }
    for (int k = 0; k < frames; ++k) {
      videoWriteFrame(&writer, screens[k % screens.size()].data(), kWidth * 4);
      videoWriteAudio(&writer, sound.data(), 735);
    }
    // Finish comes before publish, and a failed finish is followed by an abort. Each break still
    // reaches the cleanup below.
    if (!videoFinish(&writer, error, sizeof error)) {
      videoAbort(&writer);
      state.SkipWithError(error);
      break;
    }
    if (!videoPublish(&writer, error, sizeof error)) {
      state.SkipWithError(error);
      break;
    }
  }
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                                      benchmark::Counter::kIsRate);
  // Each iteration encodes 600 / 60 = 10 s of video, so 1.0 means just keeping up with playback.
  state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames / 60.0,
                                                     benchmark::Counter::kIsRate);
  // The file goes first because rmdir removes only an empty directory.
  unlink(path.c_str());
  rmdir(dir.c_str());
}
BENCHMARK(BM_VideoTenSeconds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
