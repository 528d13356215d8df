// The module's thirteen instruments, every sample synthesised here.
#pragma once

#include <vector>

#include "tools/module/xm.h"

// Instrument numbers as patterns use them (1-based, as the format counts).
enum Instrument : int {
  kKick = 1,
  kSnare,
  kHat,
  kShaker,
  kCrash,
  kTom,
  kBass,
  kWind,
  kPad,
  kStrings,
  kLead,
  kBell,
  kPluck,
  kInstrumentCount = kPluck,
};

std::vector<XmInstrument> makeInstruments();
