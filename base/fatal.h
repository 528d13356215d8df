// The one exit for errors the demo cannot carry on from: a message and a non-zero exit.
#pragma once

// For running out of memory and for sizes the program cannot hold (an asset, a mesh, a padded image).
// Writes "velmora: <what>" to standard error and ends the process with exit code 1. Never returns.
[[noreturn]] void fatalError(const char* what);
