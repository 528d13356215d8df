// The sound layer: memory file callbacks and the eight operations the demo calls on the music player.
#pragma once

#include <cstdint>

// A file handle of the callbacks: the address of a heap-allocated memory stream, 0 for none.
using MemHandle = uintptr_t;

using FileOpenCallback = MemHandle (*)(const char* name);
using FileCloseCallback = void (*)(MemHandle handle);
using FileReadCallback = int (*)(void* buffer, int size, MemHandle handle);
using FileSeekCallback = MemHandle (*)(MemHandle handle, int position, signed char mode);
using FileTellCallback = int (*)(MemHandle handle);

// Every memory stream spans this many bytes from the address given as its name.
constexpr int kMemWindowSize = 100000;

// Opens a stream over the window that starts at name. The caller vouches for kMemWindowSize readable
// bytes there, except for the embedded module: past its end the window reads as zeros, since the
// module is shorter than the window. Returns 0 when name is null or the allocation fails.
MemHandle memOpen(const char* name);
// Destroys and frees the stream; a zero handle does nothing.
void memClose(MemHandle handle);
// Reads up to size bytes into buffer; returns the count read, smaller than size at the window's end.
int memRead(void* buffer, int size, MemHandle handle);
// Moves to position from the origin mode (0 start, 1 current position, 2 end of the window). A target
// outside the window leaves the position unchanged. Returns the handle, which is never 0.
MemHandle memSeek(MemHandle handle, int position, signed char mode);
// The current position from the start of the window.
int memTell(MemHandle handle);

// A loaded module; the player renders it at the rate given to FSOUND_Init.
struct Song;

// The one mixing rate of the demo's sound, in frames a second, on every output.
constexpr int kMixRate = 44100;

// Installs the callbacks through which every later file access, the module load included, goes.
void FSOUND_File_SetCallbacks(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                              FileSeekCallback seek, FileTellCallback tell);
// Opens the audio output at mixRate (kMixRate) stereo. The player mixes every channel of a module, so
// maxChannels and flags change nothing. False when no output can be opened.
bool FSOUND_Init(int mixRate, int maxChannels, unsigned flags);
// Loads a module through the installed callbacks from the stream opened on name. Null when the callbacks
// are missing, the stream does not open or the bytes are not a module the player accepts. Every
// setting that changes the sound is pinned, and the song plays once and then falls silent.
Song* FMUSIC_LoadSong(const char* name);
// Starts the song from its first order at once (from the start again if it played before).
bool FMUSIC_PlaySong(Song* song);
// The row (0-63 in our module) within the pattern being heard; 0 before the song has played.
// Safe to call from any thread at any rate: it reads a value the output publishes atomically.
int FMUSIC_GetRow(Song* song);
// Stops the song; repeated calls are harmless. A sounding song fades to silence over a few
// milliseconds rather than stepping to zero. On return the output no longer touches it.
bool FMUSIC_StopSong(Song* song);
// Stops (with the same fade) and releases the song; null does nothing.
bool FMUSIC_FreeSong(Song* song);
// Shuts the audio output down. Songs still loaded stay valid but no longer play.
void FSOUND_Close();

// Gives the output its turn, with the driver's clock at songSeconds since the song started: the
// offline output renders up to that instant, the page's tops up what is queued ahead of its audio
// clock, a device with a thread of its own needs nothing. The driver calls it on every turn of its
// loop, drawing or held.
void musicPump(double songSeconds);
// The song time, in seconds from its start, of the sound being heard now, while song plays; -1 when
// it does not play (not started here, stopped, ended) or the output cannot tell.
double musicHeardSeconds(Song* song);
