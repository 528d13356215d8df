// The clock log: one flushed line a frame into the file VELMORA_CLOCK_LOG names, if any.
#include "app/clock_log.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::FILE* logFile = nullptr;
char logBuffer[4096];  // the file's buffer, so that writing allocates nothing

}  // namespace

void clockLogOpen() {
  clockLogClose();
  const char* path = std::getenv("VELMORA_CLOCK_LOG");
  if (path == nullptr || *path == '\0') return;
  logFile = std::fopen(path, "w");
  if (logFile == nullptr) {
    std::fprintf(stderr, "velmora: the clock log %s cannot be written\n", path);
    return;
  }
  std::setvbuf(logFile, logBuffer, _IOFBF, sizeof logBuffer);
}

void clockLogFrame(double timerSeconds, float songSeconds, double heardSeconds) {
  if (logFile == nullptr) return;
  std::fprintf(logFile, "timer %.6f song %.6f heard %.6f\n", timerSeconds, double(songSeconds),
               heardSeconds);
  std::fflush(logFile);
}

void clockLogClose() {
  if (logFile != nullptr) std::fclose(logFile);
  logFile = nullptr;
}
