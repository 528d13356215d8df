// Loads a module into libopenmpt through the installed file callbacks and renders it.
#include "audio/song.h"

#include <libopenmpt/libopenmpt.h>

#include <climits>
#include <cstring>
#include <new>

#include "audio/music.h"

namespace {

// The stream libopenmpt reads: every access goes through the installed callbacks.
struct CallbackStream {
  const FileCallbacks* callbacks;
  MemHandle handle;
};

// Loops because the callback may deliver less than asked. The total falls short of bytes only when
// a call returns zero or a negative value, and what was read before that still counts.
size_t streamRead(void* user, void* destination, size_t bytes) {
  CallbackStream* stream = static_cast<CallbackStream*>(user);
  size_t total = 0;
  while (total < bytes) {
    const size_t left = bytes - total;
    // The callback counts in int, so a larger request goes in pieces: 3,000,000,000 bytes are
    // asked for as 2,147,483,647 and then 852,516,353.
    const int ask = left > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(left);
    const int got = stream->callbacks->read(static_cast<char*>(destination) + total, ask, stream->handle);
    if (got <= 0) {
      break;
    }
    // Capping at ask keeps total from passing bytes, which would make the unsigned left wrap
    // around.
    total += static_cast<size_t>(got > ask ? ask : got);
  }
  return total;
}

int streamSeek(void* user, int64_t offset, int whence) {
  CallbackStream* stream = static_cast<CallbackStream*>(user);
  // The callback takes an int offset, so a value the cast below would change is refused before the
  // stream moves.
  if (offset < INT_MIN || offset > INT_MAX || whence < 0 || whence > 2) {
    return -1;
  }
  // A relative seek is checked against this position: from 100, offset -20 with whence 1 must land
  // on 80. With whence 2 the end is not known here, so only a negative position counts as failure.
  const int before = stream->callbacks->tell(stream->handle);
  stream->callbacks->seek(stream->handle, static_cast<int>(offset), static_cast<signed char>(whence));
  const int after = stream->callbacks->tell(stream->handle);
  // The seek callback's result says nothing, so a seek that did not land counts as failed.
  const int64_t expected = whence == 0 ? offset : (whence == 1 ? before + offset : after);
  return after == expected && after >= 0 ? 0 : -1;
}

int64_t streamTell(void* user) {
  CallbackStream* stream = static_cast<CallbackStream*>(user);
  return stream->callbacks->tell(stream->handle);
}

// Settings that change the sound, pinned rather than left to the library's defaults.
const openmpt_module_initial_ctl kLoadSettings[] = {
    {"play.at_end", "stop"},  // play once, then silence
    {"play.tempo_factor", "1.0"},
    {"play.pitch_factor", "1.0"},
    {"render.resampler.emulate_amiga", "0"},
    {"dither", "0"},
    {"seek.sync_samples", "1"},
    {nullptr, nullptr},
};

constexpr int kInterpolationTaps = 4;  // cubic: clean on our band-limited samples, and fast
constexpr int kVolumeRamping = 2;  // short ramps: no clicks, drums keep their attack
constexpr int kStereoSeparationPercent = 100;
// Hundredths of a decibel: 0 leaves the level unchanged.
constexpr int kMasterGainMillibel = 0;

}  // namespace

Song* songLoad(const FileCallbacks& callbacks, const char* name, int mixRate) {
  if (callbacks.open == nullptr || callbacks.close == nullptr || callbacks.read == nullptr ||
      callbacks.seek == nullptr || callbacks.tell == nullptr) {
    return nullptr;
  }
  CallbackStream stream{&callbacks, callbacks.open(name)};
  if (stream.handle == 0) {
    return nullptr;
  }
  const openmpt_stream_callbacks streamCallbacks{streamRead, streamSeek, streamTell};
  openmpt_module* module =
      openmpt_module_create2(streamCallbacks, &stream, openmpt_log_func_silent, nullptr,
                             openmpt_error_func_ignore, nullptr, nullptr, nullptr, kLoadSettings);
  // libopenmpt has taken in the data by the time the create call returns, so the stream closes
  // here once, for success and failure alike. Nothing may use stream after this, as it lives on
  // this stack frame.
  callbacks.close(stream.handle);
  if (module == nullptr) {
    return nullptr;
  }
  // Each setter returns 0 on failure and the chain stops there; a module with only some settings
  // applied is rejected below.
  const bool pinned =
      openmpt_module_select_subsong(module, 0) != 0 && openmpt_module_set_repeat_count(module, 0) != 0 &&
      openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                      kInterpolationTaps) != 0 &&
      openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                      kVolumeRamping) != 0 &&
      openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT,
                                      kStereoSeparationPercent) != 0 &&
      openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL,
                                      kMasterGainMillibel) != 0;
  // The nothrow form turns lack of memory into null, so it shares the cleanup of a failed setting
  // and the module is not leaked.
  Song* song = pinned ? new (std::nothrow) Song : nullptr;
  if (song == nullptr) {
    openmpt_module_destroy(module);
    return nullptr;
  }
  // From here the Song owns the module, and songDestroy releases both.
  song->module = module;
  song->mixRate = mixRate;
  return song;
}

void songDestroy(Song* song) {
  if (song != nullptr) {
    openmpt_module_destroy(song->module);
    delete song;
  }
}

int songRender(Song* song, int16_t* interleaved, int frames) {
  int done = 0;
  while (done < frames) {
    const size_t got = openmpt_module_read_interleaved_stereo(
        song->module, song->mixRate, static_cast<size_t>(frames - done), interleaved + 2 * done);
    if (got == 0) {
      break;
    }
    done += static_cast<int>(got);
  }
  // Stays set until songRewind, even when a later call delivers nothing.
  song->rendered = song->rendered || done > 0;
  // With frames 256 and done 200, this clears 56 frames, 224 bytes, from index 400.
  std::memset(interleaved + 2 * done, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames - done));
  return done;
}

void songRewind(Song* song) {
  if (song->rendered) {
    openmpt_module_set_position_order_row(song->module, 0, 0);
    song->rendered = false;
  }
}

// The row is as of the end of the last render call, so a caller needing finer timing must render
// in small slices.
int songRow(Song* song) { return song->rendered ? openmpt_module_get_current_row(song->module) : 0; }
