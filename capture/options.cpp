// Command-line parsing for the capture tool: every mistake is found here, before anything is rendered.
#include "capture/options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "capture/output_file.h"

namespace {

// The ranges are plain text here and again in the error messages below, so a change to kMaxFps or
// kMaxScale must be carried into both by hand.
const char kUsage[] =
    "usage: velmora-capture [options]\n"
    "Renders the demo offline, frame by frame on a virtual clock, with no window and no sound device.\n"
    "\n"
    "  --fps N       frames per second of song time, 1 to 1000 (default 60)\n"
    "  --from S      first second of song time written (default 0)\n"
    "  --to S        song time where writing stops, exclusive (default: the end of the demo)\n"
    "  --png DIR     each frame as DIR/frame-NNNNNN.png (N counts frames from song time 0)\n"
    "  --wav FILE    the soundtrack of the window, 44.1 kHz 16-bit stereo\n"
    "  --video FILE  picture and sound in one file: .mp4 (H.264 + AAC) or .mkv (FFV1 + FLAC, lossless)\n"
    "  --scale N     nearest-neighbour upscaling of written frames, 1 to 8 (3 gives 1920 x 1440)\n"
    "  --picture     write the 640 x 320 picture alone, not the 640 x 480 screen with its black\n"
    "                bars (with --scale 3: 1920 x 960, the size to upload)\n"
    "  --irregular-clock SEED  frame steps of a slow or busy machine instead of --fps: seeded random\n"
    "                steps from 0.1 ms to 250 ms and a few stalls of seconds (PNG and WAV only)\n"
    "  --kernels L   the pixel kernels: scalar, sse2, avx2 or auto (the best this machine runs\n"
    "                under VELMORA_KERNELS, the default); every level draws the same frames\n"
    "  --help        this text\n"
    "\n"
    "Frames before --from are rendered but not written, so every frame looks as it does in the demo.\n"
    "With no output the demo is rendered as fast as it goes and the speed is reported.\n";

// The format may hold %s only, at most two. With one, the default b is passed and ignored, which
// printf allows. A message longer than errorSize is cut short.
void fail(char* error, int errorSize, const char* format, const char* a, const char* b = "") {
  std::snprintf(error, static_cast<size_t>(errorSize), format, a, b);
}

// Digits only: strtol alone would also take leading blanks and a sign.
bool parseWhole(const char* text, int low, int high, int* out) {
  // Without this test strtol would read an empty text as 0 with end at the terminator, and
  // "--irregular-clock=" would pass as seed 0.
  if (text[0] == '\0') return false;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an older error would make a good number
  // fail.
  errno = 0;
  long value = std::strtol(text, &end, 10);
  // The range is checked while the value is still a long, so the cast to int below cannot cut it.
  // On failure out keeps its old value.
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  *out = static_cast<int>(value);
  return true;
}

// Seconds: a plain decimal number, 0 or more. strtod would also take "inf", "nan" and hex floats,
// none of which is a song time.
bool parseSeconds(const char* text, double* out) {
  if (text[0] == '\0') return false;
  for (const char* c = text; *c != '\0'; ++c) {
    if (!((*c >= '0' && *c <= '9') || *c == '.')) return false;
  }
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(text, &end);
  // The character test above lets "1.2.3" and "." through. strtod stops at the second point of the
  // one and at the start of the other, so *end refuses both.
  if (errno != 0 || *end != '\0' || !std::isfinite(value) || value > 1.0e6) return false;
  *out = value;
  return true;
}

}  // namespace

const char* captureUsage() { return kUsage; }

VideoKind videoKindFromPath(const char* path) {
  size_t n = std::strlen(path);
  // Keeps ext from pointing before the start of a short path.
  if (n < 4) return VideoKind::None;
  const char* ext = path + n - 4;
  if (strcasecmp(ext, ".mp4") == 0) return VideoKind::Mp4;
  if (strcasecmp(ext, ".mkv") == 0) return VideoKind::Mkv;
  return VideoKind::None;
}

int64_t firstFrameAtOrAfter(double t, int fps) {
  // Only a first guess: with t = 0.07 and fps = 100 the product comes out just above 7 and ceil
  // gives 8. The first loop below then steps back to 7, since 7 / 100 reads 0.07 again.
  int64_t k = static_cast<int64_t>(std::ceil(t * fps));
  if (k < 0) k = 0;
  // t * fps and k / fps round differently near whole frames; settle on the clock's own reading.
  while (k > 0 && static_cast<double>(k - 1) / fps >= t) --k;
  while (static_cast<double>(k) / fps < t) ++k;
  // The smallest k whose reading is not before t. Used for both ends of a window it makes the end
  // exclusive: 0.5 to 1 at 60 fps is frames 30 to 59.
  return k;
}

// Works on a local copy and stores it only on success, so after a failure options is untouched and
// error holds the reason. The paths point into argv, which must outlive the options.
bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options, char* error,
                         int errorSize) {
  CaptureOptions o{};
  constexpr int kOptions = 11;
  bool seen[kOptions] = {};
  // The position of a name is its identity: it indexes seen and is the number tested in the switch
  // and the comparisons below. Add new names at the end and raise kOptions with them, as an entry
  // left null would reach strlen.
  static const char* const kNames[kOptions] = {"--fps",   "--from",  "--to",
                                               "--png",   "--wav",   "--video",
                                               "--scale", "--help",  "--irregular-clock",
                                               "--kernels", "--picture"};
  error[0] = '\0';
  // A pass of its own, so that help wins over any mistake elsewhere on the line, even where
  // "--help" stands in the place of a value.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      *options = CaptureOptions{};
      options->help = true;
      return true;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Both "--fps 30" and "--fps=30".
    const char* inlineValue = std::strchr(arg, '=');
    // The name ends at the first '=', so a value may hold more of them: "--png=a=b" gives the path
    // "a=b".
    size_t nameLength = inlineValue ? static_cast<size_t>(inlineValue - arg) : std::strlen(arg);
    int which = -1;
    for (int n = 0; n < kOptions; ++n) {
      // The lengths must agree too, or "--fp" would match "--fps" on its first four characters.
      if (std::strlen(kNames[n]) == nameLength && std::strncmp(arg, kNames[n], nameLength) == 0) {
        which = n;
      }
    }
    if (which < 0) {
      fail(error, errorSize, "unknown option \"%s\" (see --help)", arg);
      return false;
    }
    const char* name = kNames[which];
    if (which == 7) {
      if (inlineValue) {
        fail(error, errorSize, "%s takes no value", name);
        return false;
      }
      o.help = true;
      continue;
    }
    if (seen[which]) {
      fail(error, errorSize, "%s is given twice", name);
      return false;
    }
    // Also read after the loop, where seen[0] tells an --fps that was typed from the default.
    seen[which] = true;
    if (which == 10) {
      if (inlineValue) {
        fail(error, errorSize, "%s takes no value", name);
        return false;
      }
      o.picture = true;
      continue;
    }
    const char* value = nullptr;
    if (inlineValue) {
      value = inlineValue + 1;
    } else if (i + 1 < argc) {
      // Takes the next argument whatever it looks like and steps past it: in "--wav --fps 30" the
      // path is "--fps", and "30" is then an unknown option.
      value = argv[++i];
    } else {
      fail(error, errorSize, "%s needs a value", name);
      return false;
    }
    switch (which) {
      case 0:
        if (!parseWhole(value, 1, kMaxFps, &o.fps)) {
          fail(error, errorSize, "--fps needs a whole number from 1 to 1000, not \"%s\"", value);
          return false;
        }
        break;
      case 1:
      case 2:
        if (!parseSeconds(value, which == 1 ? &o.from : &o.to)) {
          fail(error, errorSize, "%s needs a song time in seconds (0 or more), not \"%s\"", name,
               value);
          return false;
        }
        if (which == 2) o.toGiven = true;
        break;
      case 3:
      case 4:
      case 5:
        if (value[0] == '\0') {
          fail(error, errorSize, "%s needs a path", name);
          return false;
        }
        (which == 3 ? o.pngDir : which == 4 ? o.wavPath : o.videoPath) = value;
        break;
      case 6:
        if (!parseWhole(value, 1, kMaxScale, &o.scale)) {
          fail(error, errorSize, "--scale needs a whole number from 1 to 8, not \"%s\"", value);
          return false;
        }
        break;
      case 8: {
        int seed = 0;
        if (!parseWhole(value, 0, 2147483647, &seed)) {
          fail(error, errorSize, "--irregular-clock needs a whole number seed, not \"%s\"", value);
          return false;
        }
        o.irregular = true;
        o.irregularSeed = static_cast<uint64_t>(seed);
        break;
      }
      case 9:
        if (!kernelLevelFromOption(value, &o.kernels)) {
          fail(error, errorSize,
               "--kernels needs scalar, sse2, avx2 or auto, a level this machine runs, not \"%s\"",
               value);
          return false;
        }
        break;
    }
  }
  if (o.help) {
    *options = o;
    return true;
  }
  // The checks from here on compare options with each other, so they wait until all arguments are
  // read and their order on the line does not matter.
  if (o.videoPath) {
    o.videoKind = videoKindFromPath(o.videoPath);
    if (o.videoKind == VideoKind::None) {
      formatPathMessage(error, static_cast<size_t>(errorSize), "--video", o.videoPath,
                        "unknown extension (use .mp4 or .mkv)");
      return false;
    }
  }
  // Even "--fps 60", which equals the default, is refused here. When both conflicts are present,
  // the message names --video.
  if (o.irregular && (o.videoPath || seen[0])) {
    // A video and --fps both need even frame steps.
    fail(error, errorSize, "--irregular-clock does not go with %s", o.videoPath ? "--video" : "--fps");
    return false;
  }
  if (o.toGiven && o.from >= o.to) {
    char from[32], to[32];
    std::snprintf(from, sizeof from, "%g", o.from);
    std::snprintf(to, sizeof to, "%g", o.to);
    fail(error, errorSize, o.from > o.to ? "--from %s is after --to %s" : "--from %s equals --to %s",
         from, to);
    return false;
  }
  // A window can be in order and still fall between two frames: 0.001 to 0.01 at 60 fps gives
  // frame 1 for both ends. This also catches a --from too late for the default end. Irregular
  // readings do not lie at k / fps, so the test would mean nothing for them.
  if (!o.irregular && firstFrameAtOrAfter(o.from, o.fps) >= firstFrameAtOrAfter(o.to, o.fps)) {
    char from[32], to[32];
    std::snprintf(from, sizeof from, "%g", o.from);
    std::snprintf(to, sizeof to, "%g at %d fps", o.to, o.fps);
    fail(error, errorSize, "no frame lies between --from %s and --to %s", from, to);
    return false;
  }
  *options = o;
  return true;
}
