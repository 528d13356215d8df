// Times the frames of the first 30 s of song time on the headless back end, each from the end of
// its sound to the end of its present, and prints their median and worst: natively, and under node
// for the WebAssembly build, beside the figures the page measures.
//   frame_times [--kernels scalar|sse2|avx2|auto]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/demo.h"
#include "audio/offline.h"
#include "base/kernel_level.h"
#include "platform/headless/headless.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFps = 60;
constexpr int kTimedFrames = 30 * kFps;

struct Times {
  int64_t clockFrame = -1;
  Clock::time_point frameStart;  // the frame's clock reading, then the end of its sound
  float ms[kTimedFrames]{};
  int count = 0;
};

Times times;

double readClock(int64_t frame, void* user) {
  Times* t = static_cast<Times*>(user);
  // The back end reads the clock again for the frame it presents; only the first reading starts it.
  if (frame != t->clockFrame) {
    t->clockFrame = frame;
    t->frameStart = Clock::now();
  }
  return double(frame) / kFps;
}

void soundRendered(const int16_t*, int, void* user) {
  static_cast<Times*>(user)->frameStart = Clock::now();
}

// Ends the run after the last timed frame.
bool framePresented(const HeadlessFrame&, void* user) {
  Times* t = static_cast<Times*>(user);
  const auto elapsed = Clock::now() - t->frameStart;
  t->ms[t->count++] = std::chrono::duration<float, std::milli>(elapsed).count();
  return t->count < kTimedFrames;
}

}  // namespace

int main(int argc, char** argv) {
  KernelLevel level = bestKernelLevel();
  if (argc > 1 && (argc != 3 || std::strcmp(argv[1], "--kernels") != 0 ||
                   !kernelLevelFromOption(argv[2], &level))) {
    std::fprintf(stderr, "usage: frame_times [--kernels scalar|sse2|avx2|auto]\n");
    return 2;
  }
  forceKernelLevel(level);
  headlessSetFrameClock(readClock, &times);
  headlessSetPresentHook(framePresented, &times);
  offlineAudioSetSink(soundRendered, &times);
  if (runDemo() != 0 || times.count != kTimedFrames) {
    std::fprintf(stderr, "frame_times: the demo ended before 30 s of song time\n");
    return 1;
  }
  std::sort(times.ms, times.ms + kTimedFrames);
  std::printf("render time over the first 30 s: median %.2f ms, worst %.2f ms",
              times.ms[kTimedFrames / 2], times.ms[kTimedFrames - 1]);
  std::printf(" (%d frames, %s kernels)\n", kTimedFrames, kernelLevelName(level));
  return 0;
}
