// ALSA's own error lines, which it prints on standard error while SDL looks for a sound device.
#pragma once

// With quiet, ALSA's errors are dropped: where no card answers it prints eight lines before we can
// say "the sound system did not start" ourselves. Without, its own printing is back, for a device
// it gave us. Nothing where ALSA is not installed, or not on Linux.
void setAlsaErrorsQuiet(bool quiet);
