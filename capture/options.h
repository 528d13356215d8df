// The capture tool's command line: what to write, at which frame rate, over which song-time window.
#pragma once

#include <cstdint>

#include "base/kernel_level.h"

enum class VideoKind { None, Mp4, Mkv };

struct CaptureOptions {
  int fps = 60;
  double from = 0.0;        // seconds of song time, inclusive
  double to = 1.0e9;        // seconds of song time, exclusive; past the demo's end means "to the end"
  bool toGiven = false;
  const char* pngDir = nullptr;  // the strings point into argv
  const char* wavPath = nullptr;
  const char* videoPath = nullptr;
  VideoKind videoKind = VideoKind::None;
  int scale = 1;
  bool picture = false;  // --picture: the 640 x 320 picture alone, without the screen's black bars
  bool irregular = false;  // --irregular-clock: seeded random frame steps instead of --fps
  uint64_t irregularSeed = 0;
  KernelLevel kernels = bestKernelLevel();  // --kernels: every level draws the same frames
  bool help = false;
};

constexpr int kMaxFps = 1000;
constexpr int kMaxScale = 8;

// Parses argv[1..argc-1]. On failure returns false with a one-line message (no trailing newline)
// in error; with --help it returns true and sets help, whatever else was given.
bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options, char* error,
                         int errorSize);

// The text --help prints.
const char* captureUsage();

// .mp4 or .mkv (any case) at the end of path; None for anything else.
VideoKind videoKindFromPath(const char* path);

// The frame the virtual clock shows at song time t: the smallest k with k / fps >= t, computed
// with the clock's own double division so that the window picks exactly the frames it should.
int64_t firstFrameAtOrAfter(double t, int fps);
