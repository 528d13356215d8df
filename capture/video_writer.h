// Writes picture and soundtrack into one file through FFmpeg's libraries: H.264 + AAC in .mp4, or
// FFV1 + FLAC in .mkv (lossless both ways).
#pragma once

#include <cstdint>

#include "capture/options.h"
#include "capture/output_file.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;

struct VideoWriter {
  VideoKind kind = VideoKind::None;
  char path[kMaxPathLength] = {};
  char temporary[kMaxPathLength] = {};
  int width = 0;   // of the screen; the file's frames are width * scale by height * scale
  int height = 0;
  int scale = 1;
  AVFormatContext* format = nullptr;
  AVCodecContext* videoCodec = nullptr;
  AVCodecContext* audioCodec = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* picture = nullptr;   // in the video encoder's pixel format
  AVFrame* upscaled = nullptr;  // BGR0 at the file's size, when H.264 needs scale > 1
  SwsContext* convert = nullptr;
  AVFrame* sound = nullptr;     // one audio encoder frame, filled a chunk at a time
  int soundFill = 0;            // samples already in sound
  AVPacket* packet = nullptr;
  int64_t framesWritten = 0;
  int64_t samplesWritten = 0;   // sample frames handed to the audio encoder
  bool failed = false;
  char error[256] = {};
};

// Picks the codecs for kind, creates the temporary file and writes the container header, so that
// a missing encoder or an unwritable path fails before any frame is rendered.
bool videoOpen(VideoWriter* writer, const char* path, VideoKind kind, int fps, int width, int height,
               int scale, char* error, int errorSize);

// Encodes one width x height 0x00RRGGBB screen (pitch in bytes). Failures are remembered in
// writer->failed and writer->error and end nothing by themselves.
void videoWriteFrame(VideoWriter* writer, const uint32_t* pixels, int pitch);

// Encodes frames interleaved left/right 16-bit sample pairs at 44.1 kHz.
void videoWriteAudio(VideoWriter* writer, const int16_t* interleaved, int frames);

// Flushes both encoders, writes the trailer, closes and renames the file onto its final name.
bool videoFinish(VideoWriter* writer, char* error, int errorSize);

// Frees everything and removes the temporary file.
void videoAbort(VideoWriter* writer);
