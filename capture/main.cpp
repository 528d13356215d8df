// velmora-capture: the demo rendered offline, frame-exact, to PNG frames, WAV and video.
#include <cstdio>
#include <cstring>

#include "capture/capture_run.h"
#include "capture/options.h"
#include "base/kernel_level.h"
#include "base/standard_descriptors.h"

int main(int argc, char** argv) {
  // Before any output file is opened: one on descriptor 2 would take the error messages.
  openClosedStandardDescriptors();
  // The release's version, as CMake's project() gives it, whatever else is on the line.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("velmora-capture %s\n", VELMORA_VERSION);
      return 0;
    }
  }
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
