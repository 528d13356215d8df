// Quietening ALSA through its error handler, with the library looked up at run time: the demo
// neither needs its headers to build nor ALSA itself to run.
#include "audio/sdl/alsa_errors.h"

#if defined(__linux__)
#include <dlfcn.h>

namespace {

using ErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                              const char* format, ...);
using SetErrorHandler = int (*)(ErrorHandler handler);

void dropError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void setAlsaErrorsQuiet(bool quiet) {
  // The handle stays open: SDL's own load of the library shares this copy, and its handler.
  static void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!library) return;
  auto set = reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
  // A null handler puts back ALSA's own, which prints.
  if (set) set(quiet ? dropError : nullptr);
}
#else
void setAlsaErrorsQuiet(bool) {}
#endif
