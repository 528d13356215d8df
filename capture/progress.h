// The progress bar on a terminal and the summary line at the end of a capture.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

struct Progress {
  FILE* out = nullptr;
  bool terminal = false;   // the bar is drawn only on a terminal; the summary always
  int fps = 60;
  int64_t totalFrames = 0;  // frames the run renders, written or not
  // From progressStart to the first frame the demo sets itself up; rendering is timed from there.
  std::chrono::steady_clock::time_point start{};
  std::chrono::steady_clock::time_point lastDraw{};
  bool rendering = false;
  double setupSeconds = 0.0;
  bool drawn = false;
};

void progressStart(Progress* progress, FILE* out, bool terminal, int fps, int64_t totalFrames);

// After frame frameIndex (counted from song time 0) has been rendered; redraws the bar a few
// times a second at most.
void progressFrame(Progress* progress, int64_t frameIndex);

// What a run wrote: the window of frames [first, first + count), as frames, as sound, or both.
struct WrittenWindow {
  int64_t first = 0;
  int64_t count = 0;
  bool frames = false;
  bool sound = false;
};

// Clears the bar and prints the summary line.
void progressFinish(Progress* progress, int64_t framesRendered, const WrittenWindow& written);

// The bar's text, without the leading carriage return: frame, song time, speed, time left.
void formatProgressLine(char* out, size_t size, int64_t frameIndex, int64_t totalFrames, int fps,
                        double elapsedSeconds);

// "rendered N frames in S s after U s of set-up: F frames per second, R x real time; wrote W
// frames and their sound (A s to B s)".
void formatSummaryLine(char* out, size_t size, int64_t framesRendered, const WrittenWindow& written,
                       int fps, double setupSeconds, double elapsedSeconds);
