// The offline output: renders the playing song only when the virtual clock asks for more.
#include <atomic>

#include "audio/offline.h"
#include "audio/output.h"
#include "audio/song.h"

namespace {

constexpr int kChunkFrames = 4096;

int16_t chunk[2 * kChunkFrames];  // working storage, made once
Song* playing = nullptr;          // null: silence
const Song* lastPlayed = nullptr;  // whose row heardRow holds
int64_t position = 0;
std::atomic<int> heardRow{0};
OfflineAudioSink sinkFunction = nullptr;
void* sinkUser = nullptr;

}  // namespace

bool audioOutputOpen(int /*mixRate*/) {
  playing = nullptr;
  lastPlayed = nullptr;
  position = 0;
  heardRow.store(0);
  return true;
}

void audioOutputClose() {
  playing = nullptr;
  lastPlayed = nullptr;
}

void audioOutputPlay(Song* song) {
  songRewind(song);
  playing = song;
  lastPlayed = song;
  position = 0;
  heardRow.store(0);
}

void audioOutputStop(Song* song) {
  if (playing == song) {
    playing = nullptr;
  }
}

void audioOutputForget(Song* song) {
  audioOutputStop(song);
  // A song loaded later may reuse the address; it has not played yet.
  if (lastPlayed == song) {
    lastPlayed = nullptr;
  }
}

int audioOutputRow(const Song* song) { return song == lastPlayed ? heardRow.load() : 0; }

void offlineAudioAdvanceTo(int64_t sample) {
  while (position < sample) {
    const int frames = sample - position < kChunkFrames ? static_cast<int>(sample - position) : kChunkFrames;
    if (playing != nullptr) {
      const int delivered = songRender(playing, chunk, frames);
      heardRow.store(songRow(playing));
      if (delivered < frames) {
        playing = nullptr;  // the song has ended: silence from here on
      }
    } else {
      for (int i = 0; i < 2 * frames; ++i) {
        chunk[i] = 0;
      }
    }
    if (sinkFunction != nullptr) {
      sinkFunction(chunk, frames, sinkUser);
    }
    position += frames;
  }
}

void offlineAudioSetSink(OfflineAudioSink sink, void* user) {
  sinkFunction = sink;
  sinkUser = user;
}

int64_t offlineAudioPosition() { return position; }
