// Offline rendering of the demo's 144 s of music: seconds of audio per second of CPU.
#include <benchmark/benchmark.h>

#include "assets/embedded.h"
#include "audio/music.h"
#include "audio/offline.h"

static void BM_RenderDemoSoundtrack(benchmark::State& state) {
  FSOUND_File_SetCallbacks(memOpen, memClose, memRead, memSeek, memTell);
  FSOUND_Init(44100, 32, 0);
  Song* song = FMUSIC_LoadSong(reinterpret_cast<const char*>(moduleData));
  if (song == nullptr) {
    state.SkipWithError("the module did not load");
    return;
  }
  for (auto _ : state) {
    FMUSIC_PlaySong(song);
    offlineAudioAdvanceTo(144 * 44100);
  }
  // Read as "x real time": 144 s of audio for each iteration's CPU seconds.
  state.counters["realtime_x"] = benchmark::Counter(144.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
  FMUSIC_FreeSong(song);
  FSOUND_Close();
}
BENCHMARK(BM_RenderDemoSoundtrack)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
