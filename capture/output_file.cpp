// Temporary names and the final rename for the capture tool's output files.
#include "capture/output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

bool temporaryPathFor(const char* path, char* out, size_t size) {
  int n = std::snprintf(out, size, "%s.part", path);
  return n > 0 && static_cast<size_t>(n) < size;
}

int checkOutputPath(const char* path) {
  struct stat st {};
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
  return 0;
}

bool publishFile(const char* temporaryPath, const char* path) {
  return std::rename(temporaryPath, path) == 0;
}

void formatMessage(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, size, format, args);
  va_end(args);
}

void describeFileError(char* error, int errorSize, const char* what, const char* path, int errnoValue) {
  formatMessage(error, static_cast<size_t>(errorSize), "cannot write %s %s: %s", what, path,
                std::strerror(errnoValue));
}
