// RIFF WAVE output: a 44-byte header, then the samples as they come, sizes patched at the end.
#include "capture/wav_writer.h"

#include <cerrno>
#include <cstring>

namespace {

// Twelve bytes of RIFF/WAVE preamble, 24 of fmt chunk and 8 of data chunk head; makeHeader sets
// all of them.
constexpr int kHeaderBytes = 44;
constexpr int kBytesPerFrame = kWavChannels * 2;
// RIFF sizes are 32-bit: the data chunk may hold at most this many bytes.
constexpr int64_t kMaxDataBytes = 0xFFFFFFFFll - (kHeaderBytes - 8);

// Stores the low 16 bits of v, low byte first whatever the host's byte order; higher bits are
// dropped.
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

void makeHeader(uint8_t* h, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, dataBytes + (kHeaderBytes - 8));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);  // fmt chunk size
  put16(h + 20, 1);   // PCM
  put16(h + 22, kWavChannels);
  put32(h + 24, kMixRate);
  put32(h + 28, kMixRate * kBytesPerFrame);
  put16(h + 32, kBytesPerFrame);
  put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, dataBytes);
}

// Keeps the first failure only, so a later one, such as a failing fclose, does not hide the cause.
void noteFailure(WavWriter* writer, int e) {
  if (!writer->failed) {
    writer->failed = true;
    writer->failedErrno = e;
  }
}

}  // namespace

bool wavOpen(WavWriter* writer, const char* path, char* error, int errorSize) {
  *writer = WavWriter{};
  if (int e = outputCreate(&writer->output, path)) {
    describeFileError(error, errorSize, "sound to", path, e);
    return false;
  }
  writer->file = fdopen(writer->output.fd, "wb");
  if (!writer->file) {
    // Saved first, because the cleanup in wavAbort may change errno.
    int e = errno;
    wavAbort(writer);
    describeFileError(error, errorSize, "sound to", path, e);
    return false;
  }
  writer->output.fd = -1;  // the stream owns it now
  uint8_t header[kHeaderBytes];
  makeHeader(header, 0);
  if (std::fwrite(header, 1, kHeaderBytes, writer->file) != kHeaderBytes) {
    int e = errno;
    wavAbort(writer);
    describeFileError(error, errorSize, "sound to", path, e);
    return false;
  }
  return true;
}

void wavWrite(WavWriter* writer, const int16_t* interleaved, int frames) {
  if (writer->failed || frames <= 0) return;
  // Tested before writing and in 64 bits. At 4 bytes a frame the limit is 1073741814 frames; a
  // call that would pass it writes nothing at all and fails the file.
  if ((writer->framesWritten + frames) * kBytesPerFrame > kMaxDataBytes) {
    noteFailure(writer, EFBIG);
    return;
  }
  // The file is little-endian, as are the machines we build for; the samples go out as they are.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "WAV samples are written in host order");
  size_t count = static_cast<size_t>(frames) * kWavChannels;
  if (std::fwrite(interleaved, sizeof(int16_t), count, writer->file) != count) {
    noteFailure(writer, errno);
    return;
  }
  writer->framesWritten += frames;
}

bool wavFinish(WavWriter* writer, char* error, int errorSize) {
  if (!writer->failed) {
    uint8_t header[kHeaderBytes];
    makeHeader(header, static_cast<uint32_t>(writer->framesWritten * kBytesPerFrame));
    if (std::fseek(writer->file, 0, SEEK_SET) != 0 ||
        std::fwrite(header, 1, kHeaderBytes, writer->file) != kHeaderBytes) {
      noteFailure(writer, errno);
    }
  }
  // On the disk before the rename that publishes it.
  if (!writer->failed) {
    if (int e = syncStream(writer->file)) noteFailure(writer, e);
  }
  if (std::fclose(writer->file) != 0) noteFailure(writer, errno);
  writer->file = nullptr;
  if (writer->failed) {
    describeFileError(error, errorSize, "sound to", writer->output.path, writer->failedErrno);
    wavAbort(writer);
    return false;
  }
  return true;
}

bool wavPublish(WavWriter* writer, char* error, int errorSize) {
  return outputPublishOrDiscard(&writer->output, "sound to", error, errorSize);
}

void wavAbort(WavWriter* writer) {
  // Null after wavFinish, or when fdopen failed; the stream is then not closed a second time.
  if (writer->file) {
    std::fclose(writer->file);
    writer->file = nullptr;
  }
  outputDiscard(&writer->output);
}
