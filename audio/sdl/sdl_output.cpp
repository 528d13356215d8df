// The real-time output: an SDL2 audio device whose callback is the only code that touches the player.
#include <SDL.h>

#include <atomic>
#include <climits>
#include <cstring>

#include "audio/output.h"
#include "audio/sdl/alsa_errors.h"
#include "audio/sdl/heard_row.h"
#include "audio/song.h"
#include "audio/stop_ramp.h"

namespace {

constexpr int kBufferFrames = 1024;
constexpr int kSliceFrames = 64;  // the callback notes the row after every slice
constexpr int kRowMarks = 64;
constexpr int kCloseWaitMs = 250;

SDL_AudioDeviceID device = 0;
int deviceRate = kMixRate;
int latencyFrames = kBufferFrames;

// Guarded by the device lock, which SDL holds while the callback runs.
Song* requested = nullptr;
bool restartRequested = false;
StopRamp ramp;             // made by a stop under the lock, played out by the callback
uint32_t framesAfterRamp = 0;  // frames of silence the callback has handed over since the ramp ended

// Only the callback touches these, and a stop, which holds the device lock.
Song* current = nullptr;
uint32_t framesRendered = 0;
int lastRow = -1;
unsigned nextMark = 0;

// Published by the callback for FMUSIC_GetRow, which reads without the lock: the row marks
// (heard_row.h) and the clock, (frames rendered before the callback's buffer << 32 | microseconds)
// taken when it ran.
std::atomic<uint64_t> rowMarks[kRowMarks];
std::atomic<uint64_t> heardClock{0};
std::atomic<const Song*> heardSong{nullptr};
// Whether heardSong was sounding when the callback last ran: false from a play until the callback
// starts the song, and once it has stopped or ended.
std::atomic<bool> heardSounding{false};

uint32_t microsecondsNow() {
  const uint64_t counter = SDL_GetPerformanceCounter();
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  return static_cast<uint32_t>(counter / frequency * 1000000u + counter % frequency * 1000000u / frequency);
}

void clearMarks() {
  for (std::atomic<uint64_t>& mark : rowMarks) {
    mark.store(kNoRowMark, std::memory_order_relaxed);
  }
  nextMark = 0;
  lastRow = -1;
}

void markRow(uint32_t frame, int row) {
  if (row != lastRow) {
    rowMarks[nextMark].store(static_cast<uint64_t>(frame) << 32 | static_cast<uint32_t>(row),
                             std::memory_order_release);
    nextMark = (nextMark + 1) % kRowMarks;
    lastRow = row;
  }
}

void SDLCALL fillBuffer(void* /*user*/, Uint8* stream, int length) {
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  const int frames = length / 4;
  if (restartRequested) {
    restartRequested = false;
    current = requested;
    framesRendered = 0;
    clearMarks();
    if (current != nullptr) {
      songRewind(current);
    }
    heardSong.store(current, std::memory_order_release);
  } else if (requested != current) {
    current = requested;  // stopped
  }
  const uint32_t rampLeftBefore = static_cast<uint32_t>(stopRampLeft(&ramp));
  const uint32_t renderedBefore = framesRendered;
  int done = 0;
  while (done < frames) {
    const int slice = frames - done < kSliceFrames ? frames - done : kSliceFrames;
    if (current != nullptr) {
      const int delivered = songRender(current, out + 2 * done, slice);
      markRow(framesRendered + static_cast<uint32_t>(done), songRow(current));
      if (delivered < slice) {
        current = nullptr;
      }
    } else {
      stopRampDrain(&ramp, out + 2 * done, slice);
    }
    done += slice;
  }
  if (current == nullptr && rampLeftBefore < static_cast<uint32_t>(frames)) {
    const uint32_t silent = static_cast<uint32_t>(frames) - rampLeftBefore;
    framesAfterRamp = framesAfterRamp > UINT32_MAX - silent ? UINT32_MAX : framesAfterRamp + silent;
  }
  heardClock.store(static_cast<uint64_t>(renderedBefore) << 32 | microsecondsNow(),
                   std::memory_order_release);
  heardSounding.store(current != nullptr, std::memory_order_release);
  framesRendered += static_cast<uint32_t>(frames);
}

}  // namespace

bool audioOutputOpen(int mixRate) {
  // Where SDL finds no device, our one line says so; ALSA's own would come first and bury it.
  setAlsaErrorsQuiet(true);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return false;
  }
  requested = nullptr;
  restartRequested = false;
  current = nullptr;
  stopRampClear(&ramp);
  framesAfterRamp = UINT32_MAX;
  heardSong.store(nullptr);
  heardSounding.store(false);
  heardClock.store(0);
  clearMarks();
  SDL_AudioSpec want{};
  want.freq = mixRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kBufferFrames;
  want.callback = fillBuffer;
  SDL_AudioSpec have{};
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // A device ALSA gave us is one whose later errors are worth reading.
  const char* driver = SDL_GetCurrentAudioDriver();
  if (driver && std::strcmp(driver, "alsa") == 0) setAlsaErrorsQuiet(false);
  deviceRate = have.freq;
  latencyFrames = have.samples;
  SDL_PauseAudioDevice(device, 0);  // takes the device lock: the callback sees everything set above
  return true;
}

void audioOutputClose() {
  // A song still playing is stopped as a stop would, with its fade.
  SDL_LockAudioDevice(device);
  requested = nullptr;
  restartRequested = false;
  if (current != nullptr) {
    stopRampCapture(&ramp, current);
    framesAfterRamp = 0;
    current = nullptr;
  }
  SDL_UnlockAudioDevice(device);
  // Closing drops what the device still holds: let a stop's fade reach the speaker first. The
  // callback keeps running meanwhile, so this ends within the latency and a buffer or so.
  for (int waited = 0; waited < kCloseWaitMs; ++waited) {
    SDL_LockAudioDevice(device);
    const bool heard = stopRampLeft(&ramp) == 0 && framesAfterRamp >= static_cast<uint32_t>(latencyFrames);
    SDL_UnlockAudioDevice(device);
    if (heard) break;
    SDL_Delay(1);
  }
  SDL_CloseAudioDevice(device);  // waits for the callback to finish
  device = 0;
  requested = nullptr;
  current = nullptr;
  heardSong.store(nullptr);
  heardSounding.store(false);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void audioOutputPlay(Song* song) {
  SDL_LockAudioDevice(device);
  stopRampClear(&ramp);
  requested = song;
  restartRequested = true;
  heardSounding.store(false);  // what the callback published is of the last play
  SDL_UnlockAudioDevice(device);
}

void audioOutputStop(Song* song) {
  SDL_LockAudioDevice(device);
  if (requested == song) {
    requested = nullptr;
  }
  // The callback cannot run now, so the song it plays is ours to finish: the fade is rendered here,
  // from where the callback left it, and the callback plays it before the silence.
  if (current == song) {
    stopRampCapture(&ramp, song);
    framesAfterRamp = 0;
    current = nullptr;
    heardSounding.store(false);
  }
  // The callback runs only with the lock held: it has finished, and the next one sees the change.
  SDL_UnlockAudioDevice(device);
}

void audioOutputForget(Song* song) {
  audioOutputStop(song);
  const Song* expected = song;
  heardSong.compare_exchange_strong(expected, nullptr);
}

int audioOutputRow(const Song* song) {
  if (song != heardSong.load(std::memory_order_acquire)) {
    return 0;
  }
  const uint64_t clock = heardClock.load(std::memory_order_acquire);
  uint64_t marks[kRowMarks];
  for (int i = 0; i < kRowMarks; ++i) marks[i] = rowMarks[i].load(std::memory_order_acquire);
  return heardRow(marks, kRowMarks,
                  HeardClock{static_cast<uint32_t>(clock >> 32), static_cast<uint32_t>(clock)},
                  microsecondsNow(), static_cast<uint32_t>(latencyFrames),
                  static_cast<uint32_t>(deviceRate));
}

// The device's own thread keeps it fed.
void audioOutputPump(double /*songSeconds*/) {}

double audioOutputHeardSeconds(const Song* song) {
  if (!heardSounding.load(std::memory_order_acquire) || song != heardSong.load(std::memory_order_acquire)) {
    return -1.0;
  }
  const uint64_t clock = heardClock.load(std::memory_order_acquire);
  const uint32_t frame = heardFrame(HeardClock{static_cast<uint32_t>(clock >> 32), static_cast<uint32_t>(clock)},
                                    microsecondsNow(), static_cast<uint32_t>(latencyFrames),
                                    static_cast<uint32_t>(deviceRate));
  // Before the first buffer of the song reaches the speaker the heard frame lies before its start.
  const int32_t sinceStart = static_cast<int32_t>(frame);
  return sinceStart > 0 ? double(sinceStart) / deviceRate : 0.0;
}
