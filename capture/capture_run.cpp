// One capture run: window arithmetic, outputs opened before the demo starts, the present hook and
// the sound sink that feed them, and the ending of the run one frame after the window.
#include "capture/capture_run.h"

#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/demo.h"
#include "app/globals.h"
#include "app/timeline.h"
#include "audio/offline.h"
#include "capture/png_writer.h"
#include "capture/progress.h"
#include "capture/video_writer.h"
#include "capture/wav_writer.h"
#include "platform/headless/headless.h"
#include "platform/xp.h"

namespace {

volatile std::sig_atomic_t interruptRequested = 0;

void onInterrupt(int) { interruptRequested = 1; }

struct Capture {
  const CaptureOptions* options = nullptr;
  int64_t firstFrame = 0;   // frames [firstFrame, endFrame) are written
  int64_t endFrame = 0;
  int64_t firstSample = 0;  // and sound samples [firstSample, endSample)
  int64_t endSample = 0;

  bool png = false;
  bool wav = false;
  bool video = false;
  PngWriter pngWriter;
  WavWriter wavWriter;
  VideoWriter videoWriter;
  uint32_t* converted = nullptr;  // a 24-bit display's frame as 0x00RRGGBB words

  Progress progress;
  int64_t framesRendered = 0;
  int64_t framesWritten = 0;  // frames of the window presented, whether or not a file wants them
  int64_t lastFrameSeen = -1;
  int64_t samplesSeen = 0;     // sound frames the sink has had since the song started
  int64_t samplesWritten = 0;  // of those, inside the window
  bool failed = false;
  char error[512] = {};
};

void fail(Capture* c, const char* message) {
  if (c->failed) return;
  c->failed = true;
  formatMessage(c->error, sizeof c->error, "%s", message);
}

// Keeps the screen as 0x00RRGGBB words whatever depth the display was opened at.
const uint32_t* screenPixels(Capture* c, const HeadlessFrame& frame, int* pitch) {
  if (frame.bitsPerPixel == 32) {
    *pitch = frame.pitch;
    return reinterpret_cast<const uint32_t*>(frame.pixels);
  }
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* src = frame.pixels + static_cast<ptrdiff_t>(frame.pitch) * y;
    uint32_t* dst = c->converted + static_cast<size_t>(y) * frame.width;
    for (int x = 0; x < frame.width; ++x) {
      dst[x] = uint32_t{src[3 * x]} | (uint32_t{src[3 * x + 1]} << 8) | (uint32_t{src[3 * x + 2]} << 16);
    }
  }
  *pitch = frame.width * 4;
  return c->converted;
}

bool onPresent(const HeadlessFrame& frame, void* user) {
  auto* c = static_cast<Capture*>(user);
  ++c->framesRendered;
  c->lastFrameSeen = frame.index;
  if (frame.index >= c->firstFrame && frame.index < c->endFrame && !c->failed) {
    int pitch = 0;
    const uint32_t* pixels = screenPixels(c, frame, &pitch);
    char error[512];
    if (c->png && !pngWriteFrame(&c->pngWriter, frame.index, frame.time, pixels, pitch, error,
                                    sizeof error)) {
      fail(c, error);
    }
    if (c->video) {
      videoWriteFrame(&c->videoWriter, pixels, pitch);
      if (videoFailed(&c->videoWriter, error, sizeof error)) fail(c, error);
    }
    ++c->framesWritten;
  }
  progressFrame(&c->progress, frame.index);
  // The frame after the window is drawn but not written: reading the clock for it is what renders
  // the sound of the window's last frame.
  return frame.index < c->endFrame && !c->failed && !interruptRequested;
}

void onSound(const int16_t* interleaved, int frames, void* user) {
  auto* c = static_cast<Capture*>(user);
  // The position counts from the song's start and moves on after the sink returns.
  int64_t start = offlineAudioPosition();
  c->samplesSeen = start + frames;
  int64_t from = start > c->firstSample ? start : c->firstSample;
  int64_t to = c->samplesSeen < c->endSample ? c->samplesSeen : c->endSample;
  if (from >= to || c->failed) return;
  const int16_t* window = interleaved + 2 * (from - start);
  int n = static_cast<int>(to - from);
  if (c->wav) wavWrite(&c->wavWriter, window, n);
  if (c->video) videoWriteAudio(&c->videoWriter, window, n);
  c->samplesWritten += n;
}

void abortOutputs(Capture* c) {
  if (c->wav) wavAbort(&c->wavWriter);
  if (c->video) videoAbort(&c->videoWriter);
  if (c->png) pngWriterClose(&c->pngWriter);
  c->wav = c->video = c->png = false;
}

bool openOutputs(Capture* c) {
  const CaptureOptions& o = *c->options;
  char error[512];
  if (o.pngDir) {
    c->png = pngWriterOpen(&c->pngWriter, o.pngDir, kScreenWidth, kScreenHeight, o.scale, error,
                           sizeof error);
    if (!c->png) fail(c, error);
  }
  if (o.wavPath && !c->failed) {
    c->wav = wavOpen(&c->wavWriter, o.wavPath, error, sizeof error);
    if (!c->wav) fail(c, error);
  }
  if (o.videoPath && !c->failed) {
    c->video = videoOpen(&c->videoWriter, o.videoPath, o.videoKind, o.fps, kScreenWidth,
                         kScreenHeight, o.scale, error, sizeof error);
    if (!c->video) fail(c, error);
  }
  return !c->failed;
}

bool finishOutputs(Capture* c) {
  char error[512];
  if (c->png) pngWriterClose(&c->pngWriter);
  if (c->wav && !wavFinish(&c->wavWriter, error, sizeof error)) fail(c, error);
  if (c->video && !videoFinish(&c->videoWriter, error, sizeof error)) fail(c, error);
  c->wav = c->video = c->png = false;
  return !c->failed;
}

}  // namespace

int64_t sampleAtFrame(int64_t frame, int fps) {
  return std::llround(static_cast<double>(frame) / fps * kCaptureSampleRate);
}

int runCapture(const CaptureOptions& options) {
  // The hook and the sink reach it through their user pointers until the demo returns.
  static Capture c;
  c.options = &options;
  const int fps = options.fps;
  // The demo ends when song time reaches the last row's end: the frame at that time draws nothing.
  const double demoLength = timeline.rows[timeline.count - 1].end;
  const int64_t demoEndFrame = firstFrameAtOrAfter(demoLength, fps);
  c.firstFrame = firstFrameAtOrAfter(options.from, fps);
  c.endFrame = firstFrameAtOrAfter(options.to, fps);
  if (c.endFrame > demoEndFrame) c.endFrame = demoEndFrame;
  if (c.firstFrame >= c.endFrame) {
    std::fprintf(stderr, "velmora-capture: --from %g lies at or past the end of the demo (%g s)\n",
                 options.from, demoLength);
    return 2;
  }
  c.firstSample = sampleAtFrame(c.firstFrame, fps);
  c.endSample = sampleAtFrame(c.endFrame, fps);

  // Before the first temporary file exists, so that an interrupt always finds it to remove.
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onInterrupt);
  c.converted = static_cast<uint32_t*>(std::malloc(size_t{kScreenWidth} * kScreenHeight * 4));
  if (!c.converted || !openOutputs(&c)) {
    abortOutputs(&c);
    std::fprintf(stderr, "velmora-capture: %s\n", c.failed ? c.error : "out of memory");
    return 1;
  }

  headlessSetFrameRate(fps);
  headlessSetPresentHook(onPresent, &c);
  offlineAudioSetSink(onSound, &c);
  int64_t framesToRender = c.endFrame < demoEndFrame ? c.endFrame + 1 : demoEndFrame;
  progressStart(&c.progress, stderr, isatty(STDERR_FILENO) != 0, fps, framesToRender);

  int demoResult = xp_main(runDemo);

  headlessSetPresentHook(nullptr, nullptr);
  offlineAudioSetSink(nullptr, nullptr);
  int code = 0;
  if (interruptRequested) {
    abortOutputs(&c);
    std::fprintf(stderr, "%svelmora-capture: interrupted; unfinished files were removed\n",
                 c.progress.drawn ? "\n" : "");
    code = 130;
  } else if (demoResult != 0) {
    abortOutputs(&c);
    std::fprintf(stderr, "velmora-capture: the demo failed to start (result %d)\n", demoResult);
    code = 1;
  } else if (c.failed) {
    abortOutputs(&c);
    std::fprintf(stderr, "velmora-capture: %s\n", c.error);
    code = 1;
  } else if (c.framesWritten != c.endFrame - c.firstFrame ||
             c.samplesWritten != c.endSample - c.firstSample) {
    // The demo ended before the window did: what was written would not be what was asked for.
    abortOutputs(&c);
    std::fprintf(stderr,
                 "velmora-capture: the demo ended early: %lld of %lld frames and %lld of %lld "
                 "sound samples arrived\n",
                 static_cast<long long>(c.framesWritten), static_cast<long long>(c.endFrame - c.firstFrame),
                 static_cast<long long>(c.samplesWritten),
                 static_cast<long long>(c.endSample - c.firstSample));
    code = 1;
  } else if (!finishOutputs(&c)) {
    std::fprintf(stderr, "velmora-capture: %s\n", c.error);
    code = 1;
  }
  if (code == 0) {
    WrittenWindow written{c.firstFrame, c.framesWritten, options.pngDir || options.videoPath,
                          options.wavPath || options.videoPath};
    progressFinish(&c.progress, c.framesRendered, written);
  }
  std::free(c.converted);
  c.converted = nullptr;
  return code;
}
