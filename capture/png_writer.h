// Writes frames as DIR/frame-%06d.png: the whole screen, 8-bit RGB, through libpng.
#pragma once

#include <cstdint>

#include "capture/output_file.h"

// The private folder's name begins so, then the writer's process id, a '-' and six random letters.
constexpr char kPngStagingPrefix[] = ".velmora-capture-";

// Frames go to a private folder inside dir (created exclusively, readable by us alone) and are moved
// into dir only when the run publishes its outputs.
struct PngWriter {
  char dir[kMaxPathLength] = {};
  char staging[kMaxPathLength] = {};  // dir/.velmora-capture-PID-XXXXXX
  int dirFd = -1;
  int stagingFd = -1;
  bool madeDir = false;  // dir did not exist before: removed again when the run fails
  int width = 0;
  int height = 0;
  int scale = 1;
  uint8_t* row = nullptr;  // one upscaled RGB row, made at open
  int64_t framesWritten = 0;
};

// Makes dir if it does not exist (its parent must) and the private folder in it, so that a bad
// directory fails before any frame is rendered.
bool pngWriterOpen(PngWriter* writer, const char* dir, int width, int height, int scale, char* error,
                   int errorSize);

// Writes frame frameIndex of a width x height 0x00RRGGBB screen (pitch in bytes), scaled. The
// clock reading it was drawn at goes into the file as the text "Song time" ("1.250000 s").
bool pngWriteFrame(PngWriter* writer, int64_t frameIndex, double songTime, const uint32_t* pixels,
                   int pitch, char* error, int errorSize);

// Moves every frame written into dir, replacing older frames of the same names, and removes the
// private folder.
bool pngWriterPublish(PngWriter* writer, char* error, int errorSize);

// Removes the frames written and the private folder, and dir itself when the writer made it.
void pngWriterAbort(PngWriter* writer);

// One PNG file from 0x00RRGGBB pixels, written to a temporary file and renamed; row must hold
// width * scale * 3 bytes. songTime, when not null, is stored as the text "Song time".
bool writePngFile(const char* path, const uint32_t* pixels, int width, int height, int pitch,
                  int scale, uint8_t* row, const char* songTime, char* error, int errorSize);

// writePngFile unscaled and without a song time, for programs that write a picture now and then
// (the golden-frame test, the frame-writing programs, the asset preview): the row buffer is
// allocated for the call.
bool writePngPicture(const char* path, const uint32_t* pixels, int width, int height, int pitch,
                     char* error, int errorSize);
