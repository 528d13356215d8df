// The SIMD streak blurs' column plan and row walk: the order of the rows, shared by every level.
#include <algorithm>

#include "scenes/streak_blur_simd.h"

void planStreakColumns(const StreakParams& p, int32_t width, StreakColumnPlan* plan) {
  const int32_t ix = p.ix;
  for (int32_t x = 0; x < width; ++x) {
    int32_t sx = x < ix ? (ix - 1) * 65536 - (ix - 1 - x) * p.step : ix * 65536 + (x - ix) * p.step;
    plan->offset[x] = (sx >> 16) - x;
    int16_t w = int16_t((sx & 0xFFFF) >> 1);
    for (int c = 0; c < 4; ++c) plan->weight[x][c] = w;
  }
}

namespace {

// What every row of one call shares, and how to find a row.
struct WalkSetup {
  uint32_t* pixels;
  int32_t pitch, width, height;
  const StreakParams* p;
  const StreakColumnPlan* columns;
  const StreakGroupWeights* groups;

  uint32_t* row(int32_t y) const {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + int64_t(y) * pitch);
  }
};

// Row m of the half that starts at row y0 and goes in direction dy: its sample rows and weight.
StreakRowPlan planRow(const WalkSetup& w, int32_t y0, int32_t dy, int32_t m) {
  const StreakParams& p = *w.p;
  int32_t sy = y0 * 65536 + dy * p.step * m;
  int32_t y = y0 + dy * m, fy = sy >> 16, fy1 = std::min(fy + 1, w.height - 1);
  StreakRowPlan r;
  static_cast<StreakRow&>(r) = StreakRow{w.row(y),          w.row(fy),         w.row(fy1),
                                         (sy & 0xFFFF) >> 1, w.width,          w.columns->offset,
                                         w.columns->weight,  w.groups,         p.keepWeight,
                                         p.dropWeight};
  r.readsItself = fy == y || fy1 == y;
  r.ownIsTop = fy == y;
  return r;
}

void sortRow(const StreakRowPlan& r, int32_t half, StreakStep* s) {
  if (r.readsItself) {
    s->chains[s->chainCount++] = r;
    s->halves |= half;
  } else {
    s->independent[s->independentCount++] = r;
  }
}

}  // namespace

void walkStreakRows(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height,
                    const StreakParams& p, const StreakColumnPlan& columns,
                    const StreakGroupWeights* groups, const StreakLevel& level) {
  const WalkSetup w{pixels, pitch, width, height, &p, &columns, groups};
  const int32_t rowsUp = p.iy, rowsDown = height - p.iy;
  for (int32_t m = 0; m < std::max(rowsUp, rowsDown); ++m) {
    StreakStep s{};
    s.ix = p.ix;
    if (m < rowsUp) sortRow(planRow(w, p.iy - 1, -1, m), 1, &s);
    if (m < rowsDown) sortRow(planRow(w, p.iy, +1, m), 2, &s);
    level.step(s);
  }
  if (level.finish != nullptr) level.finish();
}
