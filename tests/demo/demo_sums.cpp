// Not a test itself: one run of the whole demo at 60 fps on the headless back end, printing the
// golden frames' CRC32s against the kept ones, a CRC32 over every frame's picture (the checksum
// demo_speed --checksum prints) and one over the soundtrack. Built for other platforms too, so
// that their output can be set beside this platform's line by line, at every kernel level.
//   demo_sums [--kernels scalar|sse2|avx2|auto] [SOUND.raw]
//     SOUND.raw receives the soundtrack: 44.1 kHz stereo 16-bit little-endian
#include <cstdio>
#include <cstring>

#include "app/demo.h"
#include "audio/offline.h"
#include "base/kernel_level.h"
#include "platform/headless/headless.h"
#include "tests/demo/golden_frames.h"

namespace {

struct Sums {
  uint32_t golden[kMaxGoldenPoints] = {};
  int goldenSeen = 0;
  int64_t frames = 0;
  uint32_t pictures = 0;
  int64_t soundFrames = 0;
  uint32_t sound = 0;
  FILE* soundFile = nullptr;
  bool soundWritten = true;
};

Sums sums;

bool framePresented(const HeadlessFrame& frame, void* user) {
  Sums* s = static_cast<Sums*>(user);
  // The picture sits at rows 80..399 of the 32-bit screen.
  const uint8_t* rows = frame.pixels + int64_t(frame.pitch) * 80;
  uint32_t crc = 0;
  for (int y = 0; y < kFrameHeight; ++y) {
    const uint8_t* row = rows + int64_t(frame.pitch) * y;
    crc = crc32Update(crc, row, kFrameWidth * 4);
    s->pictures = crc32Update(s->pictures, row, kFrameWidth * 4);
  }
  while (s->goldenSeen < kGoldenPointCount && kGoldenPoints[s->goldenSeen].frame == frame.index) {
    s->golden[s->goldenSeen++] = crc;
  }
  ++s->frames;
  return true;
}

void soundRendered(const int16_t* interleaved, int frames, void* user) {
  Sums* s = static_cast<Sums*>(user);
  // Little-endian bytes whatever the machine, so that files from two platforms compare.
  uint8_t bytes[4096];
  for (int done = 0; done < 2 * frames;) {
    int n = 0;
    for (; done < 2 * frames && n < int(sizeof bytes); ++done, n += 2) {
      bytes[n] = uint8_t(uint16_t(interleaved[done]));
      bytes[n + 1] = uint8_t(uint16_t(interleaved[done]) >> 8);
    }
    s->sound = crc32Update(s->sound, bytes, size_t(n));
    if (s->soundFile != nullptr && std::fwrite(bytes, 1, size_t(n), s->soundFile) != size_t(n)) {
      s->soundWritten = false;
    }
  }
  s->soundFrames += frames;
}

}  // namespace

int main(int argc, char** argv) {
  KernelLevel level = bestKernelLevel();
  const char* soundPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--kernels") == 0 && i + 1 < argc &&
        kernelLevelFromOption(argv[i + 1], &level)) {
      ++i;
    } else if (soundPath == nullptr && argv[i][0] != '-') {
      soundPath = argv[i];
    } else {
      std::fprintf(stderr, "usage: demo_sums [--kernels scalar|sse2|avx2|auto] [SOUND.raw]\n");
      return 2;
    }
  }
  forceKernelLevel(level);
  if (soundPath != nullptr && (sums.soundFile = std::fopen(soundPath, "wb")) == nullptr) {
    std::fprintf(stderr, "demo_sums: cannot write %s\n", soundPath);
    return 1;
  }
  headlessSetFrameRate(kGoldenFps);
  headlessSetPresentHook(framePresented, &sums);
  offlineAudioSetSink(soundRendered, &sums);
  int result = runDemo();
  headlessSetPresentHook(nullptr, nullptr);
  offlineAudioSetSink(nullptr, nullptr);
  if (sums.soundFile != nullptr && std::fclose(sums.soundFile) != 0) sums.soundWritten = false;
  if (result != 0 || sums.goldenSeen != kGoldenPointCount) {
    std::fprintf(stderr, "demo_sums: the run ended after %lld frames, before the last golden one\n",
                 static_cast<long long>(sums.frames));
    return 1;
  }
  if (!sums.soundWritten) {
    std::fprintf(stderr, "demo_sums: could not write all of %s\n", soundPath);
    return 1;
  }

  int differ = 0;
  for (int i = 0; i < kGoldenPointCount; ++i) {
    const GoldenPoint& point = kGoldenPoints[i];
    bool same = sums.golden[i] == point.crc;
    differ += same ? 0 : 1;
    std::printf("frame %5lld  %08x  %s", static_cast<long long>(point.frame), sums.golden[i],
                same ? "as kept" : "DIFFERS");
    if (!same) std::printf(" from %08x (%s)", point.crc, point.what);
    std::printf("\n");
  }
  std::printf("whole demo: %lld frames at %d fps, CRC32 of every picture %08x\n",
              static_cast<long long>(sums.frames), kGoldenFps, sums.pictures);
  std::printf("soundtrack: %lld sample frames, CRC32 %08x\n",
              static_cast<long long>(sums.soundFrames), sums.sound);
  // The level goes to standard error: every level must print the same lines.
  std::fprintf(stderr, "demo_sums: %s kernels\n", kernelLevelName(kernelLevel()));
  if (differ > 0) {
    std::printf("%d of %d golden frames differ from the kept CRCs\n", differ, kGoldenPointCount);
  }
  return differ > 0 ? 1 : 0;
}
