// Prints what the frames are on this platform, for comparing one build with another: the CRC32 of
// each golden frame, one over every frame's picture (as demo_speed --checksum computes it), and the
// median and worst render time of the frames of the first 30 s.
//   golden_print [--kernels scalar|sse2|auto]   natively, or under node as golden_print.js
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/demo.h"
#include "audio/offline.h"
#include "base/kernel_level.h"
#include "platform/headless/headless.h"
#include "tests/demo/golden_frames.h"
#include "tests/support/crc32.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimedFrames = 30 * kGoldenFps;

struct Run {
  int next = 0;          // the next golden point
  uint32_t pointCrc[kMaxGoldenPoints]{};
  uint32_t wholeCrc = 0;  // over the 640 x 320 picture of every frame, row by row
  int64_t frames = 0;
  int64_t clockFrame = -1;
  Clock::time_point frameStart;    // the frame's clock reading, then the end of its sound
  float renderMs[kTimedFrames]{};  // from there to the end of its present
};

Run run;

double readClock(int64_t frame, void* user) {
  Run* r = static_cast<Run*>(user);
  // The back end reads the clock again for the frame it presents; only the first reading starts it.
  if (frame != r->clockFrame) {
    r->clockFrame = frame;
    r->frameStart = Clock::now();
  }
  return double(frame) / kGoldenFps;
}

void soundRendered(const int16_t*, int, void* user) {
  static_cast<Run*>(user)->frameStart = Clock::now();
}

bool framePresented(const HeadlessFrame& frame, void* user) {
  Run* r = static_cast<Run*>(user);
  if (frame.index < kTimedFrames) {
    r->renderMs[frame.index] =
        std::chrono::duration<float, std::milli>(Clock::now() - r->frameStart).count();
  }
  const uint8_t* picture = frame.pixels + int64_t(frame.pitch) * 80;
  while (r->next < kGoldenPointCount && kGoldenPoints[r->next].frame == frame.index) {
    r->pointCrc[r->next++] = pictureCrc(reinterpret_cast<const uint32_t*>(picture));
  }
  for (int y = 0; y < kFrameHeight; ++y) {
    r->wholeCrc =
        crc32Update(r->wholeCrc, picture + int64_t(frame.pitch) * y, size_t(kFrameWidth) * 4);
  }
  r->frames = frame.index + 1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  KernelLevel level = bestKernelLevel();
  if (argc > 3 || (argc > 1 && (std::strcmp(argv[1], "--kernels") != 0 || argc != 3 ||
                                !kernelLevelFromOption(argv[2], &level)))) {
    std::fprintf(stderr, "usage: golden_print [--kernels scalar|sse2|auto]\n");
    return 2;
  }
  forceKernelLevel(level);
  headlessSetFrameClock(readClock, &run);
  headlessSetPresentHook(framePresented, &run);
  offlineAudioSetSink(soundRendered, &run);
  if (runDemo() != 0 || run.next != kGoldenPointCount) {
    std::fprintf(stderr, "golden_print: the demo ended before its last golden frame\n");
    return 1;
  }
  for (int i = 0; i < kGoldenPointCount; ++i) {
    std::printf("frame %lld %08x\n", static_cast<long long>(kGoldenPoints[i].frame),
                run.pointCrc[i]);
  }
  std::printf("whole demo, %lld frames %08x\n", static_cast<long long>(run.frames), run.wholeCrc);
  const int timed = run.frames < kTimedFrames ? int(run.frames) : kTimedFrames;
  std::sort(run.renderMs, run.renderMs + timed);
  std::printf("render time over the first 30 s: median %.2f ms, worst %.2f ms", run.renderMs[timed / 2],
              run.renderMs[timed - 1]);
  std::printf(" (%d frames, %s kernels)\n", timed, kernelLevelName(level));
  return 0;
}
