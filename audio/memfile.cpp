// The five file callbacks: streams over a fixed window of memory, so the player needs no file on disk.
#include <cstring>
#include <new>

#include "assets/embedded.h"
#include "audio/music.h"

namespace {

struct MemStream {
  const unsigned char* base = nullptr;
  int readable = 0;  // bytes that really exist behind base; the rest of the window reads as zeros
  int position = 0;
};

MemStream* streamOf(MemHandle handle) { return reinterpret_cast<MemStream*>(handle); }

}  // namespace

MemHandle memOpen(const char* name) {
  if (name == nullptr) {
    return 0;
  }
  MemStream* stream = new (std::nothrow) MemStream;
  if (stream == nullptr) {
    return 0;
  }
  stream->base = reinterpret_cast<const unsigned char*>(name);
  stream->readable = kMemWindowSize;
  // The embedded module is shorter than the window; reading its whole window would run off the array.
  if (stream->base == moduleData && moduleDataSize < static_cast<unsigned long>(kMemWindowSize)) {
    stream->readable = static_cast<int>(moduleDataSize);
  }
  return reinterpret_cast<MemHandle>(stream);
}

void memClose(MemHandle handle) {
  if (handle != 0) {
    delete streamOf(handle);
  }
}

int memRead(void* buffer, int size, MemHandle handle) {
  MemStream* stream = streamOf(handle);
  if (size <= 0) {
    return 0;
  }
  const int count = size < kMemWindowSize - stream->position ? size : kMemWindowSize - stream->position;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  int fromMemory = stream->readable - stream->position;
  fromMemory = fromMemory < 0 ? 0 : (fromMemory > count ? count : fromMemory);
  if (fromMemory > 0) {
    std::memcpy(out, stream->base + stream->position, static_cast<size_t>(fromMemory));
  }
  std::memset(out + fromMemory, 0, static_cast<size_t>(count - fromMemory));
  stream->position += count;
  return count;
}

MemHandle memSeek(MemHandle handle, int position, signed char mode) {
  MemStream* stream = streamOf(handle);
  long long origin = 0;
  if (mode == 1) {
    origin = stream->position;
  } else if (mode == 2) {
    origin = kMemWindowSize;
  } else if (mode != 0) {
    return handle;
  }
  const long long target = origin + position;
  if (target >= 0 && target <= kMemWindowSize) {
    stream->position = static_cast<int>(target);
  }
  return handle;
}

int memTell(MemHandle handle) { return streamOf(handle)->position; }
