// The offline output: renders the playing song only when the virtual clock asks for more, and
// after a stop the fade the stop left.
#include <atomic>
#include <cmath>

#include "audio/offline.h"
#include "audio/output.h"
#include "audio/song.h"
#include "audio/stop_ramp.h"

namespace {

constexpr int kChunkFrames = 4096;

int16_t chunk[2 * kChunkFrames];  // working storage, made once
StopRamp ramp;                    // what a stop left to fade out, played while no song plays
Song* playing = nullptr;          // null: silence
const Song* lastPlayed = nullptr;  // whose row heardRow holds
int64_t position = 0;
std::atomic<int> heardRow{0};
OfflineAudioSink sinkFunction = nullptr;
void* sinkUser = nullptr;

}  // namespace

bool audioOutputOpen(int /*mixRate*/) {
  playing = nullptr;
  stopRampClear(&ramp);
  lastPlayed = nullptr;
  position = 0;
  heardRow.store(0);
  return true;
}

void audioOutputClose() {
  playing = nullptr;
  stopRampClear(&ramp);
  lastPlayed = nullptr;
}

void audioOutputPlay(Song* song) {
  songRewind(song);
  stopRampClear(&ramp);
  playing = song;
  lastPlayed = song;
  position = 0;
  heardRow.store(0);
}

void audioOutputStop(Song* song) {
  if (playing == song) {
    stopRampCapture(&ramp, song);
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

// Whole samples from the song's start: 735 a frame at 60 fps.
void audioOutputPump(double songSeconds) {
  if (songSeconds > 0.0) offlineAudioAdvanceTo(std::llround(songSeconds * kMixRate));
}

// What has been rendered is what is heard: there is no device in between.
double audioOutputHeardSeconds(const Song* song) {
  return song != nullptr && song == playing ? double(position) / kMixRate : -1.0;
}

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
      stopRampDrain(&ramp, chunk, frames);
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
