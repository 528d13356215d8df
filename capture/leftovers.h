// What runs that died left beside this run's outputs: their temporary files and frame folders.
#pragma once

#include <cstddef>

// Whether name is a temporary file of an output whose file name is base ("base.PID.XXXXXX.part"),
// or with base null a private frame folder (".velmora-capture-PID-XXXXXX"); if so, pid is the
// writer's process id.
bool parseLeftoverName(const char* name, const char* base, long* pid);

// Whether the process pid is gone, or dead and not yet collected. This process counts as gone too:
// its own files come later.
bool writerIsGone(long pid);

// Removes, beside each file in files (count of them) and inside pngDir (null for none), the
// temporary files and frame folders that are ours and whose writer is gone. Fills removed with
// "removed ... left by a run that did not finish: NAME, ..." and failed with "could not remove ...:
// NAME (reason), ..."; each is empty when there is nothing to say.
void removeLeftovers(const char* const* files, int count, const char* pngDir, char* removed,
                     size_t removedSize, char* failed, size_t failedSize);
