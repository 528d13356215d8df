// Writes the soundtrack as a RIFF WAVE file: the mixing rate, 16-bit, stereo, little-endian PCM.
#pragma once

#include <cstdint>
#include <cstdio>

#include "audio/music.h"
#include "capture/output_file.h"

constexpr int kWavChannels = 2;

struct WavWriter {
  OutputFile output;
  FILE* file = nullptr;  // over output's descriptor
  int64_t framesWritten = 0;  // sample frames: one left and one right sample each
  bool failed = false;
  int failedErrno = 0;
};

// Creates the temporary file and writes a header with sizes to be filled in by wavFinish.
bool wavOpen(WavWriter* writer, const char* path, char* error, int errorSize);

// Appends frames interleaved left/right sample pairs. A write failure is remembered and reported
// by wavFinish.
void wavWrite(WavWriter* writer, const int16_t* interleaved, int frames);

// Fills in the sizes and closes the file, still under its temporary name.
bool wavFinish(WavWriter* writer, char* error, int errorSize);

// Renames the finished file onto its final name.
bool wavPublish(WavWriter* writer, char* error, int errorSize);

// Closes and removes the temporary file, if any; also after wavFinish.
void wavAbort(WavWriter* writer);
