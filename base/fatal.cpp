// The fatal-error exit shared by every subsystem.
#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>

void fatalError(const char* what) {
  std::fprintf(stderr, "velmora: %s\n", what);
  std::fflush(stderr);
  // _Exit: destructors of half-built globals must not run on the way out.
  std::_Exit(1);
}
