// The step from what the SDL output's callback last published to the row being heard right now.
#pragma once

#include <cstdint>

// A row mark is (first frame of a row << 32 | row); frames count from the song's start modulo 2^32.
constexpr uint64_t kNoRowMark = ~0ull;

// What the callback published when it last ran: the frames it had handed to the device before that
// call, and the microsecond counter (modulo 2^32) at that moment.
struct HeardClock {
  uint32_t framesRendered;
  uint32_t microseconds;
};

// The frame heard at nowMicroseconds (modulo 2^32). The device still holds latencyFrames of what
// was handed over, so the frame heard when the callback ran lay that far behind; it moves on with
// the time since, at rate frames a second, but by no more than the latency: what the callback has
// not rendered yet cannot be playing.
inline uint32_t heardFrame(HeardClock clock, uint32_t nowMicroseconds, uint32_t latencyFrames,
                           uint32_t rate) {
  const uint32_t limit = static_cast<uint32_t>(uint64_t{latencyFrames} * 1000000u / rate);
  uint32_t elapsed = nowMicroseconds - clock.microseconds;
  elapsed = elapsed > limit ? limit : elapsed;
  return clock.framesRendered - latencyFrames + static_cast<uint32_t>(uint64_t{elapsed} * rate / 1000000u);
}

// The row heard at nowMicroseconds: that of the youngest mark at or before the heard frame. When
// every mark is younger (the ring was overwritten since the heard row began) the oldest one is the
// nearest known; with no marks at all, row 0. Both counters wrap, so distances are signed 32-bit.
inline int heardRow(const uint64_t* marks, int markCount, HeardClock clock, uint32_t nowMicroseconds,
                    uint32_t latencyFrames, uint32_t rate) {
  const uint32_t heard = heardFrame(clock, nowMicroseconds, latencyFrames, rate);
  int youngestRow = 0, oldestRow = 0;
  int64_t youngestAge = INT64_MAX, oldestAge = INT64_MAX;
  for (int i = 0; i < markCount; ++i) {
    const uint64_t mark = marks[i];
    if (mark == kNoRowMark) continue;
    const int32_t age = static_cast<int32_t>(heard - static_cast<uint32_t>(mark >> 32));
    const int row = static_cast<int>(mark & 0xffffffffu);
    if (age >= 0 && age < youngestAge) {
      youngestAge = age;
      youngestRow = row;
    }
    // The oldest of marks all ahead of the heard frame is the one with the smallest lead.
    if (age < 0 && -int64_t{age} < oldestAge) {
      oldestAge = -int64_t{age};
      oldestRow = row;
    }
  }
  return youngestAge != INT64_MAX ? youngestRow : oldestRow;
}
