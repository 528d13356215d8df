// Output files are written under a temporary name beside the final one and renamed only when
// complete, so an interrupted run never leaves a file that looks finished.
#pragma once

#include <cstddef>

constexpr int kMaxPathLength = 4096;

// path + ".part"; false when it does not fit in size bytes.
bool temporaryPathFor(const char* path, char* out, size_t size);

// Whether path can become an output file: it must not name a directory. Returns 0 or an errno.
int checkOutputPath(const char* path);

// Renames the finished temporary file onto path. False (errno set) when the rename fails.
bool publishFile(const char* temporaryPath, const char* path);

// snprintf for messages, where cutting a long path short is acceptable.
void formatMessage(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// One line naming the file and the reason, for "cannot write" messages.
void describeFileError(char* error, int errorSize, const char* what, const char* path, int errnoValue);
