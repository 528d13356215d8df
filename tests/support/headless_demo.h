// The fixture of the tests that run the whole driver on the headless back end: every test starts
// and ends with the back end's defaults (60 fps, no hooks) and no sound sink.
#pragma once

#include <gtest/gtest.h>

#include "audio/offline.h"
#include "platform/headless/headless.h"

struct HeadlessDemoTest : testing::Test {
  static void clearHooks() {
    headlessSetFrameRate(60);
    headlessSetPresentHook(nullptr, nullptr);
    headlessSetSleepHook(nullptr, nullptr);
    offlineAudioSetSink(nullptr, nullptr);
  }
  void SetUp() override { clearHooks(); }
  void TearDown() override { clearHooks(); }
};
