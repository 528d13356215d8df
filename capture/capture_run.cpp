// One capture run: window arithmetic, outputs opened before the demo starts, the present hook and
// the sound sink that feed them, and the ending of the run one frame after the window.
#include "capture/capture_run.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/demo.h"
#include "audio/music.h"
#include "shared/globals.h"
#include "app/timeline.h"
#include "audio/offline.h"
#include "capture/irregular_clock.h"
#include "capture/leftovers.h"
#include "capture/png_writer.h"
#include "capture/progress.h"
#include "capture/video_writer.h"
#include "capture/wav_writer.h"
#include "platform/headless/headless.h"
#include "platform/xp.h"

namespace {

// The first of the signals below to arrive; the run ends after the frame being drawn, removes what
// it wrote and exits with 128 + the signal's number, as a shell reports a process it killed.
volatile std::sig_atomic_t interruptRequested = 0;

// The frame loop presents the picture centred on the screen; the bars above and below stay as the
// display was opened, black.
constexpr int kPictureTop = (kScreenHeight - kPictureHeight) / 2;

constexpr int kInterruptSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

void onInterrupt(int signal) {
  if (interruptRequested == 0) interruptRequested = signal;
}

void catchInterrupts() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kInterruptSignals) sigaction(signal, &action, nullptr);
}

// Publishing is not interrupted half way: a signal that arrives meanwhile waits until it is done.
void holdInterrupts(bool hold, sigset_t* previous) {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kInterruptSignals) sigaddset(&set, signal);
  if (hold) {
    pthread_sigmask(SIG_BLOCK, &set, previous);
  } else {
    pthread_sigmask(SIG_SETMASK, previous, nullptr);
  }
}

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

  // The rows of the screen that go to the files: the whole screen, or with --picture the
  // picture's rows alone.
  int firstRow = 0;
  int rows = kScreenHeight;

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
    const uint32_t* pixels =
        reinterpret_cast<const uint32_t*>(frame.pixels + static_cast<ptrdiff_t>(pitch) * c->firstRow);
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

// Says which of its own temporary files and folders the run could not remove, if any.
void reportUnremoved() {
  char unremoved[1024];
  if (describeUnremoved(unremoved, sizeof unremoved)) {
    std::fprintf(stderr, "velmora-capture: %s\n", unremoved);
  }
}

void abortOutputs(Capture* c) {
  if (c->wav) wavAbort(&c->wavWriter);
  if (c->video) videoAbort(&c->videoWriter);
  if (c->png) pngWriterAbort(&c->pngWriter);
  c->wav = c->video = c->png = false;
}

// Before any work: every file output names nothing but a regular file (or a link to one, or
// nothing), and no two outputs name the same file.
bool checkOutputPaths(const CaptureOptions& o, char* error, size_t size) {
  struct Named {
    const char* option;
    const char* path;
  };
  const Named outputs[] = {{"--png", o.pngDir}, {"--wav", o.wavPath}, {"--video", o.videoPath}};
  constexpr int kOutputs = sizeof outputs / sizeof outputs[0];
  static char identity[kOutputs][2 * kMaxPathLength];
  for (int i = 0; i < kOutputs; ++i) {
    if (!outputs[i].path) continue;
    // The PNG folder is a folder: its own open says what is wrong with it.
    const char* kind = i == 0 ? nullptr : unreplaceableKind(outputs[i].path);
    if (kind) {
      char reason[128];
      formatMessage(reason, sizeof reason, "%s, not a regular file; outputs replace only regular files",
                    kind);
      formatPathMessage(error, size, outputs[i].option, outputs[i].path, reason);
      return false;
    }
    outputIdentity(outputs[i].path, identity[i], sizeof identity[i]);
    for (int j = 0; j < i; ++j) {
      if (outputs[j].path && std::strcmp(identity[i], identity[j]) == 0) {
        char prefix[64];
        formatMessage(prefix, sizeof prefix, "%s and %s both name", outputs[j].option, outputs[i].option);
        formatPathMessage(error, size, prefix, outputs[i].path, "give each output a file of its own");
        return false;
      }
    }
  }
  return true;
}

// One chapter per scene that shows in the file's frames, titled as the README lists the scenes,
// timed from the file's first frame and cut to its last.
int sceneChapters(const Capture& c, VideoChapter* out) {
  const int fps = c.options->fps;
  const double first = static_cast<double>(c.firstFrame) / fps;
  const double end = static_cast<double>(c.endFrame) / fps;
  auto milliseconds = [&](double t) {
    double clipped = t < first ? first : t > end ? end : t;
    return static_cast<int64_t>((clipped - first) * 1000.0 + 0.5);
  };
  // From the rows' ends alone: the table's run starts are filled only when the demo starts.
  int count = 0;
  float runStart = 0.0f;
  for (int32_t row = 0; row < timeline.count; ++row) {
    const TimelineEntry& entry = timeline.rows[row];
    if (row > 0 && timeline.rows[row - 1].function != entry.function) runStart = rowStart(timeline, row);
    bool lastOfRun = row + 1 == timeline.count || timeline.rows[row + 1].function != entry.function;
    if (!lastOfRun) continue;
    int64_t startMs = milliseconds(runStart);
    int64_t endMs = milliseconds(entry.end);
    if (endMs > startMs) out[count++] = VideoChapter{startMs, endMs, sceneTitle(entry.function)};
  }
  return count;
}

bool openOutputs(Capture* c) {
  const CaptureOptions& o = *c->options;
  char error[512];
  if (o.pngDir) {
    c->png = pngWriterOpen(&c->pngWriter, o.pngDir, kScreenWidth, c->rows, o.scale, error,
                           sizeof error);
    if (!c->png) fail(c, error);
  }
  if (o.wavPath && !c->failed) {
    c->wav = wavOpen(&c->wavWriter, o.wavPath, error, sizeof error);
    if (!c->wav) fail(c, error);
  }
  if (o.videoPath && !c->failed) {
    VideoChapter chapters[kTimelineRows];
    int chapterCount = sceneChapters(*c, chapters);
    c->video = videoOpen(&c->videoWriter, o.videoPath, o.videoKind, o.fps, kScreenWidth, c->rows,
                         o.scale, error, sizeof error, chapters, chapterCount);
    if (c->video && !o.picture) {
      videoSetChangingRows(&c->videoWriter, kPictureTop, kPictureTop + kPictureHeight);
    }
    if (!c->video) fail(c, error);
  }
  return !c->failed;
}

// Completes every file under its temporary name; on any failure removes them all.
bool finishOutputs(Capture* c) {
  char error[512];
  if (c->wav && !wavFinish(&c->wavWriter, error, sizeof error)) fail(c, error);
  if (c->video && !c->failed && !videoFinish(&c->videoWriter, error, sizeof error)) fail(c, error);
  if (c->failed) abortOutputs(c);
  return !c->failed;
}

// Renames every finished output into place, unless an interrupt came first: then none. Returns the
// exit code.
int publishOutputs(Capture* c) {
  sigset_t previous;
  holdInterrupts(true, &previous);
  int code = 0;
  char error[512];
  if (interruptRequested) {
    code = 128 + interruptRequested;
  } else {
    // A writer that fails to publish has removed its own files; those not yet published go below.
    if (c->png) {
      c->png = false;
      if (!pngWriterPublish(&c->pngWriter, error, sizeof error)) fail(c, error);
    }
    if (c->wav && !c->failed) {
      c->wav = false;
      if (!wavPublish(&c->wavWriter, error, sizeof error)) fail(c, error);
    }
    if (c->video && !c->failed) {
      c->video = false;
      if (!videoPublish(&c->videoWriter, error, sizeof error)) fail(c, error);
    }
    if (c->failed) code = 1;
  }
  abortOutputs(c);
  holdInterrupts(false, &previous);
  return code;
}

}  // namespace

int64_t sampleAtFrame(int64_t frame, int fps) {
  return std::llround(static_cast<double>(frame) / fps * kMixRate);
}

int runCapture(const CaptureOptions& options) {
  // The hook and the sink reach it through their user pointers until the demo returns.
  static Capture c;
  c.options = &options;
  c.firstRow = options.picture ? kPictureTop : 0;
  c.rows = options.picture ? kPictureHeight : kScreenHeight;
  const int fps = options.fps;
  // The demo ends when song time reaches the last row's end: the frame at that time draws nothing.
  const double demoLength = timeline.rows[timeline.count - 1].end;
  const int64_t demoEndFrame = firstFrameAtOrAfter(demoLength, fps);
  c.firstFrame = firstFrameAtOrAfter(options.from, fps);
  c.endFrame = firstFrameAtOrAfter(options.to, fps);
  if (c.endFrame > demoEndFrame) c.endFrame = demoEndFrame;
  if (options.from >= demoLength) {
    std::fprintf(stderr, "velmora-capture: --from %g lies at or past the end of the demo (%g s)\n",
                 options.from, demoLength);
    return 2;
  }
  // On the irregular clock, whether a frame falls in the window is known only when it is drawn.
  if (!options.irregular && c.firstFrame >= c.endFrame) {
    std::fprintf(stderr,
                 "velmora-capture: no frame lies between --from %g and the end of the demo (%g s) at "
                 "%d fps\n",
                 options.from, demoLength, fps);
    return 2;
  }
  c.firstSample = sampleAtFrame(c.firstFrame, fps);
  c.endSample = sampleAtFrame(c.endFrame, fps);
  c.irregular = options.irregular;
  if (c.irregular) {
    c.from = options.from;
    c.to = options.to < demoLength ? options.to : demoLength;
    c.firstSample = std::llround(c.from * kMixRate);
    c.endSample = std::llround(c.to * kMixRate);
  }
  char error[512];
  if (!checkOutputPaths(options, error, sizeof error)) {
    std::fprintf(stderr, "velmora-capture: %s\n", error);
    return 2;
  }

  // Only a dead run's files: its process id is in their names, and a live run's are left alone.
  const char* files[2];
  int fileCount = 0;
  if (options.wavPath) files[fileCount++] = options.wavPath;
  if (options.videoPath) files[fileCount++] = options.videoPath;
  char removed[1024];
  char notRemoved[1024];
  removeLeftovers(files, fileCount, options.pngDir, removed, sizeof removed, notRemoved,
                  sizeof notRemoved);
  if (removed[0]) std::fprintf(stderr, "velmora-capture: %s\n", removed);
  if (notRemoved[0]) std::fprintf(stderr, "velmora-capture: %s\n", notRemoved);

  // Before the first temporary file exists, so that an interrupt always finds it to remove.
  catchInterrupts();
  if (!openOutputs(&c)) {
    abortOutputs(&c);
    std::fprintf(stderr, "velmora-capture: %s\n", c.error);
    reportUnremoved();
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
    code = 128 + interruptRequested;
  } else if (demoResult != 0) {
    abortOutputs(&c);
    std::fprintf(stderr, "velmora-capture: the demo failed to start (result %d)\n", demoResult);
    code = 1;
  } else if (c.failed) {
    abortOutputs(&c);
    std::fprintf(stderr, "velmora-capture: %s\n", c.error);
    code = 1;
  } else if (c.irregular && c.framesWritten == 0) {
    abortOutputs(&c);
    std::fprintf(stderr,
                 "velmora-capture: no frame was drawn between --from %g and --to %g on the irregular "
                 "clock (seed %llu)\n",
                 c.from, c.to, static_cast<unsigned long long>(options.irregularSeed));
    code = 2;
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
  } else {
    code = publishOutputs(&c);
    if (code == 1) std::fprintf(stderr, "velmora-capture: %s\n", c.error);
  }
  if (code > 128) {
    char unremoved[1024];
    bool left = describeUnremoved(unremoved, sizeof unremoved);
    std::fprintf(stderr, "%svelmora-capture: interrupted by %s; %s\n", c.progress.drawn ? "\n" : "",
                 strsignal(code - 128), left ? unremoved : "unfinished files were removed");
  } else {
    reportUnremoved();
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
