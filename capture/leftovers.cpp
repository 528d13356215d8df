// Finding and removing the temporary files and frame folders of capture runs that were killed.
#include "capture/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "capture/output_file.h"
#include "capture/png_writer.h"

namespace {

// Reads "PID" then sep then six letters or digits, then the end or suffix.
bool parseTail(const char* p, char sep, const char* suffix, long* pid) {
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(p, &end, 10);
  if (errno != 0 || value <= 0 || *end != sep) return false;
  p = end + 1;
  for (int i = 0; i < 6; ++i, ++p) {
    if (!std::isalnum(static_cast<unsigned char>(*p))) return false;
  }
  if (std::strcmp(p, suffix) != 0) return false;
  *pid = value;
  return true;
}

// Appends ", text" (or text first) to a line of size bytes.
void append(char* line, size_t size, const char* text) {
  size_t used = std::strlen(line);
  if (used + 1 >= size) return;
  std::snprintf(line + used, size - used, "%s", text);
}

struct Report {
  char* removed;
  size_t removedSize;
  char* failed;
  size_t failedSize;
};

void noteRemoved(Report* r, const char* path, long frames) {
  append(r->removed, r->removedSize,
         r->removed[0] ? ", " : "removed what a run that did not finish left behind: ");
  append(r->removed, r->removedSize, path);
  if (frames >= 0) {
    char count[48];
    formatMessage(count, sizeof count, " (%ld frame%s)", frames, frames == 1 ? "" : "s");
    append(r->removed, r->removedSize, count);
  }
}

void noteFailed(Report* r, const char* path, int e) {
  append(r->failed, r->failedSize,
         r->failed[0] ? ", " : "could not remove what a run that did not finish left behind: ");
  char text[kMaxPathLength + 128];
  formatMessage(text, sizeof text, "%s (%s)", path, std::strerror(e));
  append(r->failed, r->failedSize, text);
}

// Removes the frame folder name inside the folder open as parentFd: its entries, then itself.
// Returns 0 or an errno, and the number of entries removed.
int removeFolder(int parentFd, const char* name, long* removed) {
  *removed = 0;
  int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* d = fdopendir(fd);
  if (!d) {
    int e = errno;
    close(fd);
    return e;
  }
  int failure = 0;
  while (dirent* entry = readdir(d)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    // A folder inside is not one of ours: unlinkat fails on it and the folder stays.
    if (unlinkat(fd, entry->d_name, 0) == 0) {
      ++*removed;
    } else if (failure == 0) {
      failure = errno;
    }
  }
  closedir(d);
  if (failure != 0) return failure;
  return unlinkat(parentFd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

// The folder part of path ("." when none) and its last component.
void splitPath(const char* path, char* folder, char* base) {
  const char* slash = std::strrchr(path, '/');
  if (!slash) {
    std::snprintf(folder, kMaxPathLength, ".");
    std::snprintf(base, kMaxPathLength, "%s", path);
  } else {
    std::snprintf(folder, kMaxPathLength, "%.*s", slash == path ? 1 : static_cast<int>(slash - path),
                  path);
    std::snprintf(base, kMaxPathLength, "%s", slash + 1);
  }
}

// Removes the leftovers in folder (open as fd, named folderName in messages) that parse with base.
void sweep(int fd, const char* folderName, const char* base, Report* r) {
  int copy = dup(fd);
  DIR* d = copy >= 0 ? fdopendir(copy) : nullptr;
  if (!d) {
    if (copy >= 0) close(copy);
    return;
  }
  const uid_t me = geteuid();
  while (dirent* entry = readdir(d)) {
    long pid = 0;
    if (!parseLeftoverName(entry->d_name, base, &pid) || !writerIsGone(pid)) continue;
    struct stat st {};
    // Only what we made: our own files and folders, never a link, never someone else's.
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != me) continue;
    char path[kMaxPathLength + 256];
    if (std::strcmp(folderName, ".") == 0) {
      formatMessage(path, sizeof path, "%s", entry->d_name);
    } else {
      formatMessage(path, sizeof path, "%s%s%s", folderName,
                    folderName[std::strlen(folderName) - 1] == '/' ? "" : "/", entry->d_name);
    }
    if (base && S_ISREG(st.st_mode)) {
      if (unlinkat(fd, entry->d_name, 0) == 0) {
        noteRemoved(r, path, -1);
      } else {
        noteFailed(r, path, errno);
      }
    } else if (!base && S_ISDIR(st.st_mode)) {
      long frames = 0;
      if (int e = removeFolder(fd, entry->d_name, &frames)) {
        noteFailed(r, path, e);
      } else {
        noteRemoved(r, path, frames);
      }
    }
  }
  closedir(d);
}

}  // namespace

bool parseLeftoverName(const char* name, const char* base, long* pid) {
  if (!base) {
    size_t n = sizeof kPngStagingPrefix - 1;
    return std::strncmp(name, kPngStagingPrefix, n) == 0 && parseTail(name + n, '-', "", pid);
  }
  size_t n = std::strlen(base);
  return n > 0 && std::strncmp(name, base, n) == 0 && name[n] == '.' &&
         parseTail(name + n + 1, '.', ".part", pid);
}

bool writerIsGone(long pid) {
  if (pid == static_cast<long>(getpid())) return true;
  // EPERM: it lives, under another user.
  if (kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
  // A process that died and whose parent has not yet collected it writes nothing more either.
  char path[64];
  formatMessage(path, sizeof path, "/proc/%ld/stat", pid);
  FILE* stat = std::fopen(path, "re");
  if (!stat) return false;
  char line[512];
  bool dead = false;
  if (std::fgets(line, sizeof line, stat)) {
    // "pid (name) S ...": the name may hold anything, so the state follows its last ')'.
    const char* close = std::strrchr(line, ')');
    dead = close && close[1] == ' ' && (close[2] == 'Z' || close[2] == 'X');
  }
  std::fclose(stat);
  return dead;
}

void removeLeftovers(const char* const* files, int count, const char* pngDir, char* removed,
                     size_t removedSize, char* failed, size_t failedSize) {
  removed[0] = failed[0] = '\0';
  Report r{removed, removedSize, failed, failedSize};
  char folder[kMaxPathLength];
  char base[kMaxPathLength];
  for (int i = 0; i < count; ++i) {
    splitPath(files[i], folder, base);
    if (base[0] == '\0') continue;
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    sweep(fd, folder, base, &r);
    close(fd);
  }
  if (pngDir) {
    int fd = open(pngDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      sweep(fd, pngDir, nullptr, &r);
      close(fd);
    }
  }
}
