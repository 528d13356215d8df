// The demo's soundtrack, composed in code: 84 BPM, D minor, 22 channels, 13 synthesised instruments.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/module/xm.h"

XmModule composeSoundtrack();
// The module file's bytes; the same on every run and every machine.
std::vector<uint8_t> soundtrackBytes();
