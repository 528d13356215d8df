// Writes picture and soundtrack into one video file on a thread of its own, so that rendering the
// next frames overlaps encoding the last ones: .mp4 (H.264 + AAC) or .mkv (FFV1 + FLAC).
#pragma once

#include <cstdint>

#include "capture/options.h"
#include "capture/video_encoder.h"

struct VideoWriterState;

// All calls come from one thread; the encoding happens on the writer's own.
struct VideoWriter {
  VideoWriterState* state = nullptr;
};

// Opens the encoders and the temporary file and writes the header before returning, so that a
// missing encoder or an unwritable path fails before any frame is rendered; then starts the thread.
bool videoOpen(VideoWriter* writer, const char* path, VideoKind kind, int fps, int width, int height,
               int scale, char* error, int errorSize, const VideoChapter* chapters = nullptr,
               int chapterCount = 0);

// Declares that only rows [first, end) of the screens can differ from the first screen's (the
// letterbox bars never change), so that the rest is converted only at the start.
// Before the first frame.
void videoSetChangingRows(VideoWriter* writer, int first, int end);

// Converts one width x height 0x00RRGGBB screen (pitch in bytes) into the queue, in the encoder's
// pixel format; waits while the queue is full.
void videoWriteFrame(VideoWriter* writer, const uint32_t* pixels, int pitch);

// Copies frames interleaved left/right 16-bit sample pairs at 44.1 kHz into the queue.
void videoWriteAudio(VideoWriter* writer, const int16_t* interleaved, int frames);

// True once encoding or writing has failed; the message goes to error.
bool videoFailed(VideoWriter* writer, char* error, int errorSize);

// Encodes what is queued, flushes, writes the trailer and closes the file, still under its
// temporary name. Then either videoPublish or videoAbort.
bool videoFinish(VideoWriter* writer, char* error, int errorSize);

// Renames the finished file onto its final name and frees the writer.
bool videoPublish(VideoWriter* writer, char* error, int errorSize);

// Drops what is queued, stops the threads, removes the temporary file and frees the writer; at any
// point after a successful videoOpen.
void videoAbort(VideoWriter* writer);
