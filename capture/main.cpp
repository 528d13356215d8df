// velmora-capture: the demo rendered offline, frame-exact, to PNG frames, WAV and video.
#include <cstdio>

#include "capture/capture_run.h"
#include "capture/options.h"
#include "base/kernel_level.h"
#include "base/standard_descriptors.h"

int main(int argc, char** argv) {
  // Before any output file is opened: one on descriptor 2 would take the error messages.
  openClosedStandardDescriptors();
  CaptureOptions options;
  char error[512];
  if (!parseCaptureOptions(argc, argv, &options, error, sizeof error)) {
    std::fprintf(stderr, "velmora-capture: %s\n", error);
    return 2;
  }
  if (options.help) {
    std::fputs(captureUsage(), stdout);
    return 0;
  }
  forceKernelLevel(options.kernels);
  return runCapture(options);
}
