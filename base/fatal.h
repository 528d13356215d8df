// The one exit for errors the demo cannot carry on from (out of memory): a message and a non-zero exit.
#pragma once

// Writes "velmora: <what>" to standard error and ends the process with exit code 1. Never returns.
[[noreturn]] void fatalError(const char* what);
