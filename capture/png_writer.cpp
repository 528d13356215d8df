// PNG frame output over libpng: rows converted and upscaled one at a time into a fixed buffer.
#include "capture/png_writer.h"

#include "capture/upscale.h"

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

struct PngErrorSink {
  char message[256];
};

void onPngError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngErrorSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", message);
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Kept apart from anything with a destructor: libpng reports errors by longjmp.
bool encode(FILE* file, const uint32_t* pixels, int width, int height, int pitch, int scale,
            uint8_t* row, const char* songTime, PngErrorSink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, onPngError, onPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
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
  if (songTime) {
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Song time");
    text.text = const_cast<char*>(songTime);
    png_set_text(png, info, &text, 1);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                            static_cast<ptrdiff_t>(pitch) * y);
    upscaleRowToRgb(src, width, scale, row);
    for (int s = 0; s < scale; ++s) png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePngFile(const char* path, const uint32_t* pixels, int width, int height, int pitch,
                  int scale, uint8_t* row, const char* songTime, char* error, int errorSize) {
  char temporary[kMaxPathLength];
  if (!temporaryPathFor(path, temporary, sizeof temporary)) {
    describeFileError(error, errorSize, "frame", path, ENAMETOOLONG);
    return false;
  }
  FILE* file = std::fopen(temporary, "wb");
  if (!file) {
    describeFileError(error, errorSize, "frame", temporary, errno);
    return false;
  }
  PngErrorSink sink{};
  bool encoded = encode(file, pixels, width, height, pitch, scale, row, songTime, &sink);
  int writeErrno = std::ferror(file) ? errno : 0;
  bool closed = std::fclose(file) == 0;
  if (!closed && writeErrno == 0) writeErrno = errno;
  if (!encoded || !closed || writeErrno != 0) {
    std::remove(temporary);
    if (writeErrno != 0) {
      describeFileError(error, errorSize, "frame", path, writeErrno);
    } else {
      formatMessage(error, static_cast<size_t>(errorSize), "cannot write frame %s: %s", path,
                    sink.message[0] ? sink.message : "libpng failed");
    }
    return false;
  }
  if (!publishFile(temporary, path)) {
    int e = errno;
    std::remove(temporary);
    describeFileError(error, errorSize, "frame", path, e);
    return false;
  }
  return true;
}

bool pngWriterOpen(PngWriter* writer, const char* dir, int width, int height, int scale, char* error,
                   int errorSize) {
  *writer = PngWriter{};
  int n = std::snprintf(writer->dir, sizeof writer->dir, "%s", dir);
  // Room for "/frame-123456.png.part" after the directory.
  if (n <= 0 || static_cast<size_t>(n) + 32 >= sizeof writer->dir) {
    describeFileError(error, errorSize, "frames to", dir, ENAMETOOLONG);
    return false;
  }
  struct stat st {};
  if (stat(dir, &st) != 0) {
    if (errno != ENOENT || mkdir(dir, 0777) != 0) {
      describeFileError(error, errorSize, "frames to", dir, errno);
      return false;
    }
  } else if (!S_ISDIR(st.st_mode)) {
    describeFileError(error, errorSize, "frames to", dir, ENOTDIR);
    return false;
  }
  char probe[kMaxPathLength];
  formatMessage(probe, sizeof probe, "%s/.velmora-capture-probe-%ld", dir, static_cast<long>(getpid()));
  FILE* file = std::fopen(probe, "wb");
  if (!file) {
    describeFileError(error, errorSize, "frames to", dir, errno);
    return false;
  }
  std::fclose(file);
  std::remove(probe);
  writer->width = width;
  writer->height = height;
  writer->scale = scale;
  writer->row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * scale * 3));
  if (!writer->row) {
    formatMessage(error, static_cast<size_t>(errorSize), "out of memory for the PNG row buffer");
    return false;
  }
  return true;
}

bool pngWriteFrame(PngWriter* writer, int64_t frameIndex, double songTime, const uint32_t* pixels,
                   int pitch, char* error, int errorSize) {
  char path[kMaxPathLength];
  formatMessage(path, sizeof path, "%s/frame-%06lld.png", writer->dir,
                static_cast<long long>(frameIndex));
  char time[48];
  formatMessage(time, sizeof time, "%.6f s", songTime);
  if (!writePngFile(path, pixels, writer->width, writer->height, pitch, writer->scale, writer->row,
                    time, error, errorSize)) {
    return false;
  }
  ++writer->framesWritten;
  return true;
}

void pngWriterClose(PngWriter* writer) {
  std::free(writer->row);
  writer->row = nullptr;
}

bool writePngPicture(const char* path, const uint32_t* pixels, int width, int height, int pitch,
                     char* error, int errorSize) {
  uint8_t* row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * 3));
  if (!row) {
    formatMessage(error, static_cast<size_t>(errorSize), "out of memory for the PNG row buffer");
    return false;
  }
  bool written = writePngFile(path, pixels, width, height, pitch, 1, row, nullptr, error, errorSize);
  std::free(row);
  return written;
}
