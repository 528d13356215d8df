// The Web Audio output: the song rendered on the page's thread in short chunks, each queued on the
// audio clock right after the one before; the row heard is the one whose sound the clock reached.
#include <emscripten.h>

#include "audio/output.h"
#include "audio/song.h"
#include "audio/stop_ramp.h"
#include "audio/web.h"

namespace {

constexpr int kChunkFrames = 1024;
constexpr int kSliceFrames = 64;     // a row mark after every slice
constexpr double kAheadSeconds = 0.15;  // queued ahead of the clock: more than a slow frame lasts
constexpr double kStartSeconds = 0.03;  // a first chunk, or one after a gap, starts this far ahead
constexpr int kRowMarks = 256;         // more than the slices queued ahead
constexpr double kCloseWaitMilliseconds = 500;  // more than the queue and a stop's fade last

struct RowMark {
  double time;  // audio clock seconds at which the slice starts to sound
  int row;
};

// One chunk handed to the page: where it sounds on the audio clock and where it lies in the song.
struct QueuedChunk {
  double time;
  int64_t songFrame;
  int frames;
};
constexpr int kQueuedChunks = 32;  // more than the chunks queued ahead

int16_t chunk[2 * kChunkFrames];  // working storage, made once
StopRamp ramp;
double rate = kMixRate;
Song* playing = nullptr;
const Song* heardSong = nullptr;
double queuedUntil = 0.0;  // audio clock seconds where the queued sound ends
RowMark marks[kRowMarks];
int nextMark = 0;
int lastMarkedRow = -1;
QueuedChunk chunks[kQueuedChunks];
int nextChunk = 0;
int64_t songFramesQueued = 0;

void clearMarks() {
  for (RowMark& mark : marks) mark = RowMark{1e300, 0};
  nextMark = 0;
  lastMarkedRow = -1;
  for (QueuedChunk& queued : chunks) queued = QueuedChunk{1e300, 0, 0};
  nextChunk = 0;
  songFramesQueued = 0;
}

}  // namespace

// The page's script makes the context in the start gesture, since a browser starts sound only then.
EM_JS(int, webAudioOpen, (int mixRate), { return velmoraPage.openAudio(mixRate) ? 1 : 0; });
EM_JS(void, webAudioClose, (), { velmoraPage.closeAudio(); });
EM_JS(double, webAudioClock, (), { return velmoraPage.audioClock(); });
EM_JS(double, webAudioHeardClock, (), { return velmoraPage.audioHeardClock(); });
EM_JS(void, webAudioQueue, (const int16_t* samples, int frames, double when), {
  velmoraPage.queueAudio(HEAP16.subarray(samples >> 1, (samples >> 1) + 2 * frames), frames, when);
});
EM_JS(void, webAudioSilence, (), { velmoraPage.silenceAudio(); });

bool audioOutputOpen(int mixRate) {
  playing = nullptr;
  heardSong = nullptr;
  clearMarks();
  rate = mixRate;
  return webAudioOpen(mixRate) != 0;
}

void audioOutputClose() {
  if (playing != nullptr) audioOutputStop(playing);
  // Closing drops what is queued: the page gets its turns until the queue and the fade are heard.
  const double start = emscripten_get_now();
  while (webAudioHeardClock() < queuedUntil &&
         emscripten_get_now() - start < kCloseWaitMilliseconds) {
    emscripten_sleep(5);
  }
  webAudioSilence();
  webAudioClose();
  playing = nullptr;
  heardSong = nullptr;
}

void audioOutputPlay(Song* song) {
  webAudioSilence();
  songRewind(song);
  playing = song;
  heardSong = song;
  clearMarks();
  queuedUntil = webAudioClock() + kStartSeconds;
}

// What is queued still plays; the fade, rendered from where the queue ends, follows it.
void audioOutputStop(Song* song) {
  if (playing != song) return;
  playing = nullptr;
  stopRampCapture(&ramp, song);
  if (ramp.length == 0) return;  // the song had ended: nothing sounds to fade
  const double now = webAudioClock();
  if (queuedUntil < now) queuedUntil = now;
  webAudioQueue(ramp.samples, ramp.length, queuedUntil);
  queuedUntil += ramp.length / rate;
}

void audioOutputForget(Song* song) {
  audioOutputStop(song);
  if (heardSong == song) heardSong = nullptr;
}

int audioOutputRow(const Song* song) {
  if (song != heardSong) return 0;
  const double heard = webAudioHeardClock();
  int row = 0;
  double youngest = -1e300;
  for (const RowMark& mark : marks) {
    if (mark.time <= heard && mark.time > youngest) {
      youngest = mark.time;
      row = mark.row;
    }
  }
  return row;
}

int webAudioHeardRow() { return audioOutputRow(heardSong); }

// Where the queue ran dry the song stands still at the end of what was queued, as it is heard.
double audioOutputHeardSeconds(const Song* song) {
  if (song == nullptr || song != playing) return -1.0;
  const double heard = webAudioHeardClock();
  const QueuedChunk* youngest = nullptr;
  for (const QueuedChunk& queued : chunks) {
    if (queued.time <= heard && (youngest == nullptr || queued.time > youngest->time)) youngest = &queued;
  }
  if (youngest == nullptr) return 0.0;
  const double into = (heard - youngest->time) * rate;
  return (double(youngest->songFrame) + (into < youngest->frames ? into : youngest->frames)) / rate;
}

double webAudioHeardSeconds() { return audioOutputHeardSeconds(heardSong); }

void audioOutputPump(double /*songSeconds*/) { webAudioFill(); }

void webAudioFill() {
  if (playing == nullptr) return;
  const double now = webAudioClock();
  // The page was kept from its turn for longer than the queue lasts (a hidden tab, a stall): the
  // song goes on from here after a gap, as a device that ran dry would.
  if (queuedUntil < now) queuedUntil = now + kStartSeconds;
  while (playing != nullptr && queuedUntil < now + kAheadSeconds) {
    int done = 0;
    while (done < kChunkFrames) {
      const int delivered = songRender(playing, chunk + 2 * done, kSliceFrames);
      const int row = songRow(playing);
      if (row != lastMarkedRow) {
        marks[nextMark] = RowMark{queuedUntil + done / rate, row};
        nextMark = (nextMark + 1) % kRowMarks;
        lastMarkedRow = row;
      }
      done += kSliceFrames;
      if (delivered < kSliceFrames) {
        playing = nullptr;  // the song has ended; what was rendered still plays out
        break;
      }
    }
    webAudioQueue(chunk, done, queuedUntil);
    chunks[nextChunk] = QueuedChunk{queuedUntil, songFramesQueued, done};
    nextChunk = (nextChunk + 1) % kQueuedChunks;
    songFramesQueued += done;
    queuedUntil += done / rate;
  }
}
