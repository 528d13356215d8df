// The offline audio output (library velmora_audio_offline): the song is rendered on demand, in step
// with a virtual clock, for the capture tool and the tests: the driver's musicPump renders up to
// its clock's reading. Everything runs on the caller's thread.
#pragma once

#include <cstdint>

// Receives each piece of rendered audio: frames stereo frames at kMixRate, left then right.
using OfflineAudioSink = void (*)(const int16_t* interleaved, int frames, void* user);

// Renders on from the current position until sample frames have passed since the last
// FMUSIC_PlaySong, hands them to the sink, and updates the row FMUSIC_GetRow reports (the row of the
// last frame rendered). While no song plays (stopped, ended, or not yet started) the frames are
// silence, apart from the few milliseconds of fade that stopping a sounding song leaves. A target
// at or before the current position does nothing.
void offlineAudioAdvanceTo(int64_t sample);
// Where rendered audio goes from now on; a null sink discards it.
void offlineAudioSetSink(OfflineAudioSink sink, void* user);
// Frames rendered since the last FMUSIC_PlaySong.
int64_t offlineAudioPosition();
