// PNG frame output over libpng: rows converted and upscaled one at a time into a fixed buffer.
#include "capture/png_writer.h"

#include "capture/upscale.h"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Frames are mostly flat colour, gradients and black bars: fast deflate after the left-neighbour
// filter loses little size and writes a frame in about a third of the time of libpng's default
// filter search.
constexpr int kCompressionLevel = 2;

// Carries libpng's error text out of encode: onPngError fills it just before the jump, and
// writeStream uses it only when no stream error explains the failure. It starts out empty, which
// stands for a failure without a text.
struct PngErrorSink {
  char message[256];
};

// libpng requires that its error handler does not return. The text is copied first because the
// jump abandons the calling frames; anything past 255 characters is cut off.
void onPngError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngErrorSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", message);
  png_longjmp(png, 1);
}

// Drops warnings. With a null handler instead, libpng would print them to stderr.
void onPngWarning(png_structp, png_const_charp) {}

// Kept apart from anything with a destructor: libpng reports errors by longjmp.
bool encode(FILE* file, const uint32_t* pixels, int width, int height, int pitch, int scale,
            uint8_t* row, const char* songTime, PngErrorSink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, onPngError, onPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // An error in a later libpng call comes back here with a nonzero setjmp value. Neither png nor
  // info is assigned after this point, so both still hold their values and can be freed.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, kCompressionLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width * scale),
               static_cast<png_uint_32>(height * scale), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_text text{};
  // Set before png_write_info, so that the text chunk comes ahead of the image data.
  if (songTime) {
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Song time");
    text.text = const_cast<char*>(songTime);
    png_set_text(png, info, &text, 1);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // pitch counts bytes and may be more than width * 4, so the step to row y goes through a byte
    // pointer.
    const uint32_t* src = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                            static_cast<ptrdiff_t>(pitch) * y);
    // Each source row is converted once and written scale times: 480 rows at scale 3 give the 1440
    // rows announced in the header.
    upscaleRowToRgb(src, width, scale, row);
    for (int s = 0; s < scale; ++s) png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// When the encoded bytes must be on the disk: before the file is closed (it is renamed into place
// next), or by the time the run publishes its frames, which flushes them then.
enum class Flush { Now, ByPublish };

// Encodes into fd, which it closes; path names the file in messages.
bool writeStream(int fd, const char* path, const uint32_t* pixels, int width, int height, int pitch,
                 int scale, uint8_t* row, const char* songTime, Flush flush, char* error,
                 int errorSize) {
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    int e = errno;
    close(fd);
    describeFileError(error, errorSize, "frame", path, e);
    return false;
  }
  PngErrorSink sink{};
  bool encoded = encode(file, pixels, width, height, pitch, scale, row, songTime, &sink);
  int writeErrno = std::ferror(file) ? errno : 0;
  if (encoded && writeErrno == 0) {
    if (flush == Flush::Now) {
      writeErrno = syncStream(file);
    } else if (std::fflush(file) == 0) {
      // Starts the write-back without waiting for it, so that the flush at publishing finds little
      // left to do; a failure here shows again there.
      sync_file_range(fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
  }
  bool closed = std::fclose(file) == 0;
  if (!closed && writeErrno == 0) writeErrno = errno;
  if (encoded && closed && writeErrno == 0) return true;
  if (writeErrno != 0) {
    describeFileError(error, errorSize, "frame", path, writeErrno);
  } else {
    formatPathMessage(error, static_cast<size_t>(errorSize), "cannot write frame", path,
                      sink.message[0] ? sink.message : "libpng failed");
  }
  return false;
}

// Calls each(name) for every entry of the folder open as fd but "." and "..".
template <typename Each>
bool forEachEntry(int fd, Each each) {
  int copy = dup(fd);
  DIR* d = copy >= 0 ? fdopendir(copy) : nullptr;
  if (!d) {
    if (copy >= 0) close(copy);
    return false;
  }
  // The copy shares the position of fd, which an earlier listing left at the end.
  rewinddir(d);
  bool ok = true;
  while (dirent* entry = readdir(d)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (!each(entry->d_name)) ok = false;
  }
  closedir(d);
  return ok;
}

// Resets what it releases, so a second call finds nothing to do. Descriptors are tested against -1
// because 0 is a valid one.
void closeFolders(PngWriter* writer) {
  if (writer->stagingFd >= 0) close(writer->stagingFd);
  if (writer->dirFd >= 0) close(writer->dirFd);
  writer->stagingFd = writer->dirFd = -1;
  std::free(writer->row);
  writer->row = nullptr;
}

}  // namespace

bool writePngFile(const char* path, const uint32_t* pixels, int width, int height, int pitch,
                  int scale, uint8_t* row, const char* songTime, char* error, int errorSize) {
  OutputFile output;
  if (int e = outputCreate(&output, path)) {
    describeFileError(error, errorSize, "frame", path, e);
    return false;
  }
  int fd = output.fd;
  output.fd = -1;  // writeStream closes it
  if (!writeStream(fd, path, pixels, width, height, pitch, scale, row, songTime, Flush::Now, error,
                   errorSize)) {
    outputDiscard(&output);
    return false;
  }
  return outputPublishOrDiscard(&output, "frame", error, errorSize);
}

bool pngWriterOpen(PngWriter* writer, const char* dir, int width, int height, int scale, char* error,
                   int errorSize) {
  *writer = PngWriter{};
  int n = std::snprintf(writer->dir, sizeof writer->dir, "%s", dir);
  // Room for "/.velmora-capture-PID-XXXXXX/frame-123456.png" after the directory.
  if (n <= 0 || static_cast<size_t>(n) + 64 >= sizeof writer->dir) {
    describeFileError(error, errorSize, "frames to", dir, ENAMETOOLONG);
    return false;
  }
  struct stat st {};
  if (stat(dir, &st) != 0) {
    if (errno != ENOENT || mkdir(dir, 0777) != 0) {
      describeFileError(error, errorSize, "frames to", dir, errno);
      return false;
    }
    writer->madeDir = true;
  } else if (!S_ISDIR(st.st_mode)) {
    describeFileError(error, errorSize, "frames to", dir, ENOTDIR);
    return false;
  }
  // The process id tells a later run whether the writer is gone and the folder a leftover.
  formatMessage(writer->staging, sizeof writer->staging, "%s/%s%ld-XXXXXX", dir, kPngStagingPrefix,
                static_cast<long>(getpid()));
  writer->dirFd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (writer->dirFd < 0 || !mkdtemp(writer->staging)) {
    int e = errno;
    writer->staging[0] = '\0';
    pngWriterAbort(writer);
    describeFileError(error, errorSize, "frames to", dir, e);
    return false;
  }
  writer->stagingFd = open(writer->staging, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  writer->width = width;
  writer->height = height;
  writer->scale = scale;
  writer->row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * scale * 3));
  if (writer->stagingFd < 0 || !writer->row) {
    int e = writer->stagingFd < 0 ? errno : ENOMEM;
    pngWriterAbort(writer);
    describeFileError(error, errorSize, "frames to", dir, e);
    return false;
  }
  return true;
}

bool pngWriteFrame(PngWriter* writer, int64_t frameIndex, double songTime, const uint32_t* pixels,
                   int pitch, char* error, int errorSize) {
  char name[32];
  formatMessage(name, sizeof name, "frame-%06lld.png", static_cast<long long>(frameIndex));
  char path[kMaxPathLength];
  formatMessage(path, sizeof path, "%s/%s", writer->dir, name);
  char time[48];
  formatMessage(time, sizeof time, "%.6f s", songTime);
  // The private folder is ours alone, so the frame's own name is safe there.
  int fd = openat(writer->stagingFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(newFileMode()));
  if (fd < 0) {
    describeFileError(error, errorSize, "frame", path, errno);
    return false;
  }
  if (!writeStream(fd, path, pixels, writer->width, writer->height, pitch, writer->scale, writer->row,
                   time, Flush::ByPublish, error, errorSize)) {
    unlinkat(writer->stagingFd, name, 0);
    return false;
  }
  ++writer->framesWritten;
  return true;
}

bool pngWriterPublish(PngWriter* writer, char* error, int errorSize) {
  int failure = 0;
  // Every frame on the disk before the first is moved: a crash then leaves older frames or new
  // ones whole, never a name with a short file under it.
  bool listed = forEachEntry(writer->stagingFd, [writer, &failure](const char* name) {
    int fd = openat(writer->stagingFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    int e = fd < 0 ? errno : fsync(fd) == 0 ? 0 : errno;
    if (fd >= 0) close(fd);
    if (e == 0) return true;
    if (failure == 0) failure = e;
    return false;
  });
  if (listed && failure == 0) {
    listed = forEachEntry(writer->stagingFd, [writer, &failure](const char* name) {
      if (renameat(writer->stagingFd, name, writer->dirFd, name) == 0) return true;
      if (failure == 0) failure = errno;
      return false;
    });
  }
  if (!listed && failure == 0) failure = errno;
  // The moves, and the folder itself when this run made it.
  if (failure == 0 && fsync(writer->dirFd) != 0 && errno != EINVAL) failure = errno;
  if (failure == 0 && writer->madeDir) failure = syncFolderOf(writer->dir);
  if (failure != 0) {
    describeFileError(error, errorSize, "frames to", writer->dir, failure);
    pngWriterAbort(writer);
    return false;
  }
  if (rmdir(writer->staging) != 0) noteUnremoved(writer->staging, errno);
  writer->staging[0] = '\0';
  writer->madeDir = false;
  closeFolders(writer);
  return true;
}

void pngWriterAbort(PngWriter* writer) {
  if (writer->stagingFd >= 0) {
    forEachEntry(writer->stagingFd, [writer](const char* name) {
      return unlinkat(writer->stagingFd, name, 0) == 0;
    });
  }
  if (writer->staging[0] && rmdir(writer->staging) != 0 && errno != ENOENT) {
    noteUnremoved(writer->staging, errno);
  }
  writer->staging[0] = '\0';
  closeFolders(writer);
  // Only when empty: anything someone else put there since stays.
  if (writer->madeDir) rmdir(writer->dir);
  writer->madeDir = false;
}

bool writePngPicture(const char* path, const uint32_t* pixels, int width, int height, int pitch,
                     char* error, int errorSize) {
  // At scale 1 a row is three bytes a pixel, 1920 for a width of 640.
  uint8_t* row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * 3));
  if (!row) {
    formatMessage(error, static_cast<size_t>(errorSize), "out of memory for the PNG row buffer");
    return false;
  }
  bool written = writePngFile(path, pixels, width, height, pitch, 1, row, nullptr, error, errorSize);
  std::free(row);
  return written;
}
