// A timedemo: the whole demo at 60 fps on the headless back end with no output, timed frame by
// frame. Prints frames per second overall and the median and worst frame of every timeline row,
// beside the floor of a frame (clearing and presenting the 640 x 320 picture).
//   demo_speed            one run of the 144 s (8,640 frames)
//   demo_speed --checksum the same, and a CRC32 of all the frames' pictures, to show that a change
//                         meant to be faster leaves every frame's bytes as they were
//   --kernels L           the pixel kernels: scalar, sse2, avx2 or auto (the default, the best
//                         this machine runs under VELMORA_KERNELS); the checksum is the same at
//                         every level
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/demo.h"
#include "app/frame_loop.h"
#include "shared/globals.h"
#include "app/timeline.h"
#include "audio/offline.h"
#include "base/kernel_level.h"
#include "platform/headless/headless.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFps = 60;
constexpr int kMaxFrames = 145 * kFps;

// Each frame: the clock reading starts it, the sound for it is rendered, then the scene draws and
// the picture is presented. The picture's time runs from the last piece of sound to the present.
struct FrameTimes {
  int64_t clockFrame = -1;
  Clock::time_point frameStart;
  Clock::time_point soundDone;
  int count = 0;
  float picture[kMaxFrames];  // seconds
  float sound[kMaxFrames];
  int8_t row[kMaxFrames];
  bool checksum = false;
  uLong crc = 0;  // over the 640 x 320 picture of every frame, row by row
};

FrameTimes times;

double readClock(int64_t frame, void* user) {
  FrameTimes* t = static_cast<FrameTimes*>(user);
  // The back end reads the clock again for the frame it presents; only the first reading starts
  // a frame.
  if (frame != t->clockFrame) {
    t->clockFrame = frame;
    t->frameStart = t->soundDone = Clock::now();
  }
  return double(frame) / kFps;
}

void soundRendered(const int16_t*, int, void* user) {
  static_cast<FrameTimes*>(user)->soundDone = Clock::now();
}

bool framePresented(const HeadlessFrame& frame, void* user) {
  FrameTimes* t = static_cast<FrameTimes*>(user);
  Clock::time_point now = Clock::now();
  if (t->count < kMaxFrames) {
    t->picture[t->count] = std::chrono::duration<float>(now - t->soundDone).count();
    t->sound[t->count] = std::chrono::duration<float>(t->soundDone - t->frameStart).count();
    t->row[t->count] = int8_t(currentRow);
    ++t->count;
  }
  // After the frame's time is taken: reading the display costs the next frame nothing but cache.
  if (t->checksum) {
    const uint8_t* row = frame.pixels + int64_t(frame.pitch) * 80;
    const uInt rowBytes = uInt(frame.width) * uInt(frame.bitsPerPixel / 8);
    for (int y = 0; y < 320; ++y, row += frame.pitch) t->crc = crc32(t->crc, row, rowBytes);
  }
  return true;
}

double median(std::vector<float> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (double(v[n / 2 - 1]) + v[n / 2]);
}

// The least a frame can cost: clearing the picture and presenting it on the screen.
double frameFloor() {
  constexpr int kRepeats = 2000;
  std::vector<float> samples(kRepeats);
  for (int i = 0; i < kRepeats; ++i) {
    Clock::time_point start = Clock::now();
    clearImage(&picture, 0);
    screen.present(&picture, picture.clip, Vec2{0.0f, 80.0f});
    samples[i] = std::chrono::duration<float>(Clock::now() - start).count();
  }
  return median(samples);
}

}  // namespace

int main(int argc, char** argv) {
  KernelLevel level = bestKernelLevel();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--checksum") == 0) {
      times.checksum = true;
    } else if (std::strcmp(argv[i], "--kernels") == 0 && i + 1 < argc &&
               kernelLevelFromOption(argv[i + 1], &level)) {
      ++i;
    } else {
      std::fprintf(stderr, "usage: demo_speed [--checksum] [--kernels scalar|sse2|avx2|auto]\n");
      return 2;
    }
  }
  forceKernelLevel(level);
  headlessSetFrameClock(readClock, &times);
  offlineAudioSetSink(soundRendered, &times);
  headlessSetPresentHook(framePresented, &times);
  if (runDemo() != 0) return 1;
  headlessSetPresentHook(nullptr, nullptr);
  offlineAudioSetSink(nullptr, nullptr);

  double pictureTotal = 0.0, soundTotal = 0.0;
  for (int i = 0; i < times.count; ++i) {
    pictureTotal += times.picture[i];
    soundTotal += times.sound[i];
  }
  double floor = frameFloor();

  std::printf("%d frames at %d fps of song time, %s kernels\n", times.count, kFps,
              kernelLevelName(kernelLevel()));
  std::printf("picture (scene + present): %.3f s, %.0f frames per second\n", pictureTotal,
              times.count / pictureTotal);
  std::printf("with the sound rendered:   %.3f s, %.0f frames per second\n",
              pictureTotal + soundTotal, times.count / (pictureTotal + soundTotal));
  std::printf("floor (clear + present of 640 x 320): %.3f ms, %.0f frames per second\n\n",
              floor * 1e3, 1.0 / floor);
  if (times.checksum) std::printf("CRC32 of every frame's picture: %08lx\n\n", times.crc);
  std::printf("row  scene        variant  frames  median ms  worst ms  median/floor\n");
  for (int r = 0; r < timeline.count; ++r) {
    std::vector<float> rowTimes;
    for (int i = 0; i < times.count; ++i) {
      if (times.row[i] == r) rowTimes.push_back(times.picture[i]);
    }
    if (rowTimes.empty()) continue;
    double worst = *std::max_element(rowTimes.begin(), rowTimes.end());
    double mid = median(rowTimes);
    std::printf("%3d  %-12s %7d  %6zu  %9.3f  %8.3f  %12.1f\n", r, sceneName(timeline.rows[r].function),
                int(timeline.rows[r].variant), rowTimes.size(), mid * 1e3, worst * 1e3,
                mid / floor);
  }
  return 0;
}
