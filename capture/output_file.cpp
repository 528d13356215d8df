// Temporary files, the checks on output paths, and the final rename for the capture tool's outputs.
#include "capture/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

unsigned newFileMode() {
  // umask can only be read by setting it; this runs on the first output's creation, before the
  // video writer starts its threads.
  static const unsigned mode = [] {
    mode_t mask = umask(0);
    umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
  }();
  return mode;
}

int outputCreate(OutputFile* file, const char* path) {
  *file = OutputFile{};
  static const char kSuffix[] = ".part";
  if (std::snprintf(file->path, sizeof file->path, "%s", path) >= kMaxPathLength) return ENAMETOOLONG;
  // The rename at the end would fail; better now, before anything is rendered.
  struct stat st {};
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
  char pattern[kMaxPathLength];
  // The process id tells a later run whether the writer is gone and the file a leftover.
  if (std::snprintf(pattern, sizeof pattern, "%s.%ld.XXXXXX%s", path, static_cast<long>(getpid()),
                    kSuffix) >= kMaxPathLength) {
    return ENAMETOOLONG;
  }
  // O_CREAT | O_EXCL underneath: an existing name, a link included, is never opened.
  int fd = mkostemps(pattern, static_cast<int>(sizeof kSuffix - 1), O_CLOEXEC);
  if (fd < 0) return errno;
  std::memcpy(file->temporary, pattern, sizeof pattern);
  file->fd = fd;
  if (fchmod(fd, static_cast<mode_t>(newFileMode())) != 0) {
    int e = errno;
    outputDiscard(file);
    return e;
  }
  return 0;
}

namespace {

// What this run could not remove of its own, for its last message.
struct Unremoved {
  char path[kMaxPathLength];
  int errnoValue;
};
constexpr int kMaxUnremoved = 4;
Unremoved unremoved[kMaxUnremoved];
int unremovedCount = 0;

// Filesystems that cannot flush a folder say EINVAL; there is nothing more to do on them.
int syncDescriptor(int fd) {
  if (fsync(fd) == 0 || errno == EINVAL) return 0;
  return errno;
}

}  // namespace

int outputClose(OutputFile* file) {
  if (file->fd < 0) return 0;
  int synced = syncDescriptor(file->fd);
  int result = close(file->fd);
  file->fd = -1;
  if (synced != 0) return synced;
  return result == 0 ? 0 : errno;
}

int outputPublish(OutputFile* file) {
  if (int e = outputClose(file)) return e;
  if (std::rename(file->temporary, file->path) != 0) return errno;
  file->temporary[0] = '\0';
  return syncFolderOf(file->path);
}

bool outputPublishOrDiscard(OutputFile* file, const char* what, char* error, int errorSize) {
  int e = outputPublish(file);
  if (e == 0) return true;
  describeFileError(error, errorSize, what, file->path, e);
  outputDiscard(file);
  return false;
}

void outputDiscard(OutputFile* file) {
  // Nothing of a discarded file needs to reach the disk.
  if (file->fd >= 0) close(file->fd);
  file->fd = -1;
  if (file->temporary[0] && unlink(file->temporary) != 0 && errno != ENOENT) {
    noteUnremoved(file->temporary, errno);
  }
  file->temporary[0] = '\0';
}

int syncStream(FILE* stream) {
  if (std::fflush(stream) != 0) return errno;
  return syncDescriptor(fileno(stream));
}

int syncFolderOf(const char* path) {
  char folder[kMaxPathLength];
  std::snprintf(folder, sizeof folder, "%s", path);
  size_t n = std::strlen(folder);
  while (n > 1 && folder[n - 1] == '/') folder[--n] = '\0';
  char* slash = std::strrchr(folder, '/');
  if (!slash) {
    std::snprintf(folder, sizeof folder, ".");
  } else {
    slash[slash == folder ? 1 : 0] = '\0';
  }
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int e = syncDescriptor(fd);
  close(fd);
  return e;
}

void noteUnremoved(const char* path, int errnoValue) {
  if (unremovedCount == kMaxUnremoved) return;
  Unremoved& u = unremoved[unremovedCount++];
  std::snprintf(u.path, sizeof u.path, "%s", path);
  u.errnoValue = errnoValue;
}

bool describeUnremoved(char* out, size_t size) {
  if (size == 0) return unremovedCount > 0;
  out[0] = '\0';
  size_t used = 0;
  for (int i = 0; i < unremovedCount && used < size; ++i) {
    int n = std::snprintf(out + used, size - used, "%s%s (%s)", i == 0 ? "could not remove " : ", ",
                          unremoved[i].path, std::strerror(unremoved[i].errnoValue));
    if (n < 0) break;
    used += static_cast<size_t>(n);
  }
  return unremovedCount > 0;
}

namespace {

const char* kindOf(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

const char* unreplaceableKind(const char* path) {
  struct stat st {};
  if (lstat(path, &st) != 0) return nullptr;
  if (!S_ISLNK(st.st_mode)) return kindOf(st.st_mode);
  // A link to nothing can go; a link to something else stands for it (/dev/stdout is one).
  if (stat(path, &st) != 0) return nullptr;
  return kindOf(st.st_mode);
}

void outputIdentity(const char* path, char* out, size_t size) {
  char copy[kMaxPathLength];
  std::snprintf(copy, sizeof copy, "%s", path);
  size_t n = std::strlen(copy);
  while (n > 1 && copy[n - 1] == '/') copy[--n] = '\0';
  char* slash = std::strrchr(copy, '/');
  const char* dir = ".";
  const char* base = copy;
  if (slash == copy) {
    dir = "/";
    base = copy + 1;
  } else if (slash) {
    *slash = '\0';
    dir = copy;
    base = slash + 1;
  }
  char real[PATH_MAX];
  if (std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0 || base[0] == '\0') {
    if (realpath(path, real)) {
      std::snprintf(out, size, "%s", real);
      return;
    }
  } else if (realpath(dir, real)) {
    std::snprintf(out, size, "%s/%s", std::strcmp(real, "/") == 0 ? "" : real, base);
    return;
  }
  // A directory that does not exist fails at open; the name as given is as good as any here.
  std::snprintf(out, size, "%s", path);
}

void formatMessage(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, size, format, args);
  va_end(args);
}

void formatPathMessage(char* out, size_t size, const char* prefix, const char* path, const char* reason) {
  size_t fixed = std::strlen(prefix) + 1 + 2 + std::strlen(reason);  // prefix, space, ": ", reason
  size_t pathLength = std::strlen(path);
  static const char kGap[] = "...";
  if (fixed + pathLength < size || fixed + sizeof kGap + 2 > size) {
    std::snprintf(out, size, "%s %s: %s", prefix, path, reason);
    return;
  }
  size_t room = size - 1 - fixed - (sizeof kGap - 1);
  size_t head = room / 2;
  size_t tail = room - head;
  std::snprintf(out, size, "%s %.*s%s%s: %s", prefix, static_cast<int>(head), path, kGap,
                path + pathLength - tail, reason);
}

void describeFileError(char* error, int errorSize, const char* what, const char* path, int errnoValue) {
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "cannot write %s", what);
  formatPathMessage(error, static_cast<size_t>(errorSize), prefix, path, std::strerror(errnoValue));
}
