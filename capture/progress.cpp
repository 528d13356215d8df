// Progress reporting for the capture tool: a one-line bar redrawn in place, then a summary.
#include "capture/progress.h"

#include <cinttypes>
#include <cstring>

namespace {

// Times a capture and turns frame counts into text. progressStart sets the clock, the first
// progressFrame call ends set-up and restarts it, and later calls redraw the bar when enough time
// has passed. progressFinish clears a drawn bar and prints the summary. Both formatters work only
// from their arguments, so they can be used without a Progress.
constexpr int kBarWidth = 24;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Frame 1799 of 9000 after 20 s: 1800 are done, 1800 * 24 / 9000 rounds down to 4 marks, the rate
// is 90 fps and the remaining 7200 frames take 80 s, shown as 1:20.
void formatProgressLine(char* out, size_t size, int64_t frameIndex, int64_t totalFrames, int fps,
                        double elapsedSeconds) {
  int64_t done = frameIndex + 1;
  // Keeps the division for the bar away from zero.
  if (totalFrames < 1) totalFrames = 1;
  // Holds the bar at 24 marks and the time left at zero or more when the index runs past the
  // total.
  if (done > totalFrames) done = totalFrames;
  char bar[kBarWidth + 1];
  int filled = static_cast<int>(done * kBarWidth / totalFrames);
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '-';
  bar[kBarWidth] = '\0';
  double rate = elapsedSeconds > 0.0 ? done / elapsedSeconds : 0.0;
  // Stays as it is while there is no rate to estimate from.
  char left[32] = "--:--";
  if (rate > 0.0) {
    long secondsLeft = static_cast<long>((totalFrames - done) / rate + 0.5);
    std::snprintf(left, sizeof left, "%ld:%02ld", secondsLeft / 60, secondsLeft % 60);
  }
  std::snprintf(out, size, "[%s] frame %" PRId64 "/%" PRId64 "  %7.2f s  %6.0f fps  %s left", bar,
                frameIndex, totalFrames, static_cast<double>(frameIndex) / fps, rate, left);
}

void formatSummaryLine(char* out, size_t size, int64_t framesRendered, const WrittenWindow& written,
                       int fps, double setupSeconds, double elapsedSeconds) {
  double rate = elapsedSeconds > 0.0 ? framesRendered / elapsedSeconds : 0.0;
  int n = std::snprintf(out, size,
                        "rendered %" PRId64 " frames in %.2f s after %.2f s of set-up: %.0f frames "
                        "per second, %.1fx real time",
                        framesRendered, elapsedSeconds, setupSeconds, rate, rate / fps);
  // With the first part cut off, out + n would lie outside the buffer and size - n would wrap
  // around.
  if (n < 0 || static_cast<size_t>(n) >= size) return;
  double from = static_cast<double>(written.first) / fps;
  // The end is exclusive: 60 frames from frame 120 at 60 fps cover 2.000 s to 3.000 s.
  double to = static_cast<double>(written.first + written.count) / fps;
  if (written.frames) {
    std::snprintf(out + n, size - n, "; wrote %" PRId64 " frames%s (%.3f s to %.3f s)", written.count,
                  written.sound ? " and their sound" : "", from, to);
  } else if (written.sound) {
    std::snprintf(out + n, size - n, "; wrote the sound of %.3f s to %.3f s", from, to);
  } else {
    std::snprintf(out + n, size - n, "; wrote nothing");
  }
}

void progressStart(Progress* progress, FILE* out, bool terminal, int fps, int64_t totalFrames) {
  *progress = Progress{};
  progress->out = out;
  progress->terminal = terminal;
  progress->fps = fps;
  progress->totalFrames = totalFrames;
  progress->start = std::chrono::steady_clock::now();
  progress->lastDraw = progress->start;
}

void progressFrame(Progress* progress, int64_t frameIndex) {
  auto now = std::chrono::steady_clock::now();
  // Moving start here keeps set-up out of the frame rate. It happens before the terminal check
  // because the summary needs it too.
  if (!progress->rendering) {
    progress->rendering = true;
    progress->setupSeconds = std::chrono::duration<double>(now - progress->start).count();
    progress->start = now;
  }
  if (!progress->terminal) return;
  // Measured from the last redraw, so at 600 fps about one frame in 60 draws the bar.
  if (now - progress->lastDraw < kRedrawInterval) return;
  progress->lastDraw = now;
  char line[160];
  formatProgressLine(line, sizeof line, frameIndex, progress->totalFrames, progress->fps,
                     secondsSince(progress->start));
  // The carriage return goes back to the start of the line, and the escape sequence erases what a
  // longer earlier text left behind it.
  std::fprintf(progress->out, "\r%s\x1b[K", line);
  std::fflush(progress->out);
  progress->drawn = true;
}

void progressFinish(Progress* progress, int64_t framesRendered, const WrittenWindow& written) {
  // Skipped when no bar was drawn, so output sent to a file gets no escape codes.
  if (progress->drawn) std::fprintf(progress->out, "\r\x1b[K");
  char line[256];
  formatSummaryLine(line, sizeof line, framesRendered, written, progress->fps, progress->setupSeconds,
                    secondsSince(progress->start));
  std::fprintf(progress->out, "velmora-capture: %s\n", line);
  std::fflush(progress->out);
}
