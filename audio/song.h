// One module in the player (libopenmpt), loaded through the file callbacks, its sound settings pinned.
#pragma once

#include <cstdint>

#include "audio/music.h"

struct openmpt_module;

struct FileCallbacks {
  FileOpenCallback open = nullptr;
  FileCloseCallback close = nullptr;
  FileReadCallback read = nullptr;
  FileSeekCallback seek = nullptr;
  FileTellCallback tell = nullptr;
};

struct Song {
  openmpt_module* module = nullptr;
  int mixRate = kMixRate;
  bool rendered = false;  // touched only by the thread that renders
};

// Opens name through callbacks, loads the module with pinned settings and closes the stream again.
// Null on any failure (a missing callback, a stream that does not open, bytes the player rejects).
Song* songLoad(const FileCallbacks& callbacks, const char* name, int mixRate);
void songDestroy(Song* song);
// Renders frames stereo frames into interleaved (2 * frames values); past the song's end, silence.
// Returns the frames the player delivered (fewer than frames once the song has ended).
int songRender(Song* song, int16_t* interleaved, int frames);
// Back to the first order, row 0, if anything was rendered since the load or the last rewind.
void songRewind(Song* song);
// The row of the last frame rendered (0 before any).
int songRow(Song* song);
