// One capture run: window arithmetic, outputs opened before the demo starts, the present hook and
// the sound sink that feed them, and the ending of the run one frame after the window.
#include "capture/capture_run.h"

#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/demo.h"
#include "shared/globals.h"
#include "app/timeline.h"
#include "audio/offline.h"
#include "capture/irregular_clock.h"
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
  // On the irregular clock frame indexes say nothing of song time: the window is [from, to).
  bool irregular = false;
  double from = 0.0;
  double to = 0.0;
  IrregularClock clock;

  bool png = false;
  bool wav = false;
  bool video = false;
  PngWriter pngWriter;
  WavWriter wavWriter;
  VideoWriter videoWriter;

  Progress progress;
  int64_t framesRendered = 0;
  int64_t framesWritten = 0;  // frames of the window presented, whether or not a file wants them
  int64_t samplesWritten = 0;  // sound frames of the window handed to the files
  bool failed = false;
  char error[512] = {};
};

void fail(Capture* c, const char* message) {
  if (c->failed) return;
  c->failed = true;
  formatMessage(c->error, sizeof c->error, "%s", message);
}

bool onPresent(const HeadlessFrame& frame, void* user) {
  auto* c = static_cast<Capture*>(user);
  ++c->framesRendered;
  // The headless display opens at 32 bits, the first depth the screen asks for.
  if (frame.bitsPerPixel != 32) fail(c, "the headless display is not 32 bits deep");
  bool inWindow = c->irregular ? frame.time >= c->from && frame.time < c->to
                                : frame.index >= c->firstFrame && frame.index < c->endFrame;
  if (inWindow && !c->failed) {
    int pitch = frame.pitch;
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(frame.pixels);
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
  bool windowOpen = c->irregular ? frame.time < c->to : frame.index < c->endFrame;
  return windowOpen && !c->failed && !interruptRequested;
}

void onSound(const int16_t* interleaved, int frames, void* user) {
  auto* c = static_cast<Capture*>(user);
  // The position counts from the song's start and moves on after the sink returns.
  int64_t start = offlineAudioPosition();
  int64_t end = start + frames;
  int64_t from = start > c->firstSample ? start : c->firstSample;
  int64_t to = end < c->endSample ? end : c->endSample;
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
  c.irregular = options.irregular;
  if (c.irregular) {
    c.from = options.from;
    c.to = options.to < demoLength ? options.to : demoLength;
    c.firstSample = std::llround(c.from * kCaptureSampleRate);
    c.endSample = std::llround(c.to * kCaptureSampleRate);
  }

  // Before the first temporary file exists, so that an interrupt always finds it to remove.
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onInterrupt);
  if (!openOutputs(&c)) {
    abortOutputs(&c);
    std::fprintf(stderr, "velmora-capture: %s\n", c.error);
    return 1;
  }

  if (c.irregular) {
    irregularClockStart(&c.clock, options.irregularSeed);
    headlessSetFrameClock(irregularClockRead, &c.clock);
  } else {
    headlessSetFrameRate(fps);
  }
  headlessSetPresentHook(onPresent, &c);
  offlineAudioSetSink(onSound, &c);
  int64_t framesToRender = c.endFrame < demoEndFrame ? c.endFrame + 1 : demoEndFrame;
  // How many frames an irregular run takes is known only at its end: no bar.
  progressStart(&c.progress, stderr, !c.irregular && isatty(STDERR_FILENO) != 0, fps,
                framesToRender);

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
  } else if ((!c.irregular && c.framesWritten != c.endFrame - c.firstFrame) ||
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
  if (code == 0 && c.irregular) {
    std::fprintf(stderr, "velmora-capture: rendered %lld frames on the irregular clock (seed %llu, %d stalls)",
                 static_cast<long long>(c.framesRendered),
                 static_cast<unsigned long long>(options.irregularSeed), c.clock.stalls);
    if (options.pngDir) {
      std::fprintf(stderr, "; wrote %lld frames%s", static_cast<long long>(c.framesWritten),
                   options.wavPath ? " and their sound" : "");
    } else if (options.wavPath) {
      std::fprintf(stderr, "; wrote the sound");
    }
    if (options.pngDir || options.wavPath) std::fprintf(stderr, " (%.3f s to %.3f s)", c.from, c.to);
    std::fprintf(stderr, "\n");
  } else if (code == 0) {
    WrittenWindow written{c.firstFrame, c.framesWritten, options.pngDir || options.videoPath,
                          options.wavPath || options.videoPath};
    progressFinish(&c.progress, c.framesRendered, written);
  }
  return code;
}
