// Output files are written under a temporary name beside the final one and renamed only when
// every output of the run is complete, so an interrupted or failed run never leaves a file that
// looks finished, and never replaces an older one.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr int kMaxPathLength = 4096;

// A file being written. Its temporary name is unpredictable and the file is created exclusively,
// never through a link, so that nobody sharing the directory can plant something in its place.
struct OutputFile {
  char path[kMaxPathLength] = {};
  char temporary[kMaxPathLength] = {};
  int fd = -1;
};

// Creates "path.PID.XXXXXX.part" in path's directory, PID being this process's id, with the mode a
// plain create would give (0666 less the umask). Returns 0 or an errno (EISDIR when path is a
// directory).
int outputCreate(OutputFile* file, const char* path);

// Flushes the file to the disk and closes the descriptor, reporting what a delayed write failure
// shows there. Returns 0 or an errno.
int outputClose(OutputFile* file);

// Renames the closed temporary file onto path, then flushes path's folder to the disk, so that a
// crash afterwards finds either the older file or the whole new one under path. A link at path is
// replaced itself, never its target. Returns 0 or an errno.
int outputPublish(OutputFile* file);

// outputPublish, and on failure a "cannot write WHAT PATH: reason" message and outputDiscard.
bool outputPublishOrDiscard(OutputFile* file, const char* what, char* error, int errorSize);

// Closes the descriptor if open and removes the temporary file, if any. A temporary file that
// cannot be removed is noted for describeUnremoved.
void outputDiscard(OutputFile* file);

// Flushes a stream and then the file under it to the disk. Returns 0 or an errno.
int syncStream(FILE* stream);

// Flushes the folder holding path to the disk: what a rename or a create did there lasts. Returns 0
// or an errno.
int syncFolderOf(const char* path);

// Notes a temporary file or folder of this run that could not be removed (main thread only).
void noteUnremoved(const char* path, int errnoValue);

// "could not remove PATH (reason), ...": what this run leaves behind. False when nothing.
bool describeUnremoved(char* out, size_t size);

// Why path cannot be replaced by an output file ("a FIFO", "a directory", ...), or null when it
// can: it does not exist, it is a regular file, or a link to one or to nothing.
const char* unreplaceableKind(const char* path);

// The real path of path's directory and its last component: two outputs whose names agree here
// would be one file.
void outputIdentity(const char* path, char* out, size_t size);

// The mode a plain create gives a new file: 0666 less the umask, read once.
unsigned newFileMode();

// snprintf for messages.
void formatMessage(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// "prefix path: reason" in size bytes: when it does not fit, the middle of the path gives way to
// "...", never the reason.
void formatPathMessage(char* out, size_t size, const char* prefix, const char* path, const char* reason);

// One line naming the file and the reason, for "cannot write" messages.
void describeFileError(char* error, int errorSize, const char* what, const char* path, int errnoValue);
