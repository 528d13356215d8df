// The Gouraud rasterizer: which rows and columns a polygon covers, and its colour planes.
#include "engine3d/raster.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "base/kernel_level.h"

namespace {

struct Span {
  int row, x, count;
  int32_t r;
};

// Records every span relative to a fake target whose pixel (0, 0) is at `base`.
std::vector<Span> recorded;
uint32_t* recordBase = nullptr;
constexpr int32_t kRecordPitch = 4 * 64;

void recordSpans(const SpanList& list) {
  for (int32_t i = 0; i < list.count; ++i) {
    const SpanRow& span = list.rows[i];
    int64_t offset = span.dest - recordBase;
    recorded.push_back({int(offset / 64), int(offset % 64), span.count, span.r});
  }
}

// Keeps every row of every list as it was handed over.
std::vector<SpanRow> listedRows;
void listRows(const SpanList& list) {
  listedRows.insert(listedRows.end(), list.rows, list.rows + list.count);
}

RasterVertex vertexAt(double x, double y) {
  RasterVertex v;
  v.x = int32_t(x * 65536);
  v.y = int32_t(y * 65536);
  return v;
}

std::vector<Span> rasterize(std::initializer_list<RasterVertex> vertices) {
  static uint32_t target[64 * 256];
  RasterPolygon polygon;
  int n = 0;
  for (const RasterVertex& v : vertices) polygon.vertices[n++] = v;
  polygon.spanList = recordSpans;
  recorded.clear();
  recordBase = target;
  rasterizePolygon(polygon, n, target, kRecordPitch);
  return recorded;
}

}  // namespace

TEST(Raster, FindTopBottomKeepsTheFirstOfEqualValues) {
  const RasterVertex v[] = {vertexAt(0, 5), vertexAt(1, 2), vertexAt(2, 9), vertexAt(3, 2),
                            vertexAt(4, 9)};
  TopBottom tb = findTopBottom(v, 5);
  EXPECT_EQ(tb.top, 1);
  EXPECT_EQ(tb.bottom, 2);
}

TEST(Raster, TriangleRows) {
  // Rows 10..19; on row k the left edge is at 19.5 - k and the right at k + 0.5 (pixel centres).
  std::vector<Span> spans = rasterize({vertexAt(10, 10), vertexAt(20, 20), vertexAt(0, 20)});
  ASSERT_EQ(spans.size(), 10u);
  for (int k = 10; k < 20; ++k) {
    const Span& s = spans[k - 10];
    EXPECT_EQ(s.row, k);
    EXPECT_EQ(s.x, 20 - k) << k;
    EXPECT_EQ(s.count, 2 * k - 19) << k;
  }
  EXPECT_TRUE(
      rasterize({vertexAt(10, 10), vertexAt(0, 20), vertexAt(20, 20)}).empty());  // reversed
}

TEST(Raster, TopRowAndFlatTopEdge) {
  // Two vertices share the least y, exactly at a row centre: that row is in, the top edge itself
  // adds no span, and the first of the two is the top vertex.
  std::vector<Span> spans = rasterize({vertexAt(10, 10.5), vertexAt(20, 10.5), vertexAt(15, 20.5)});
  ASSERT_EQ(spans.size(), 10u);
  EXPECT_EQ(spans[0].row, 10);
  EXPECT_EQ(spans[0].x, 10);
  EXPECT_EQ(spans[0].count, 10);
  EXPECT_EQ(spans[9].row, 19);

  // One step below the centre and the row is out.
  spans = rasterize({vertexAt(10, 10.5 + 1.0 / 65536), vertexAt(20, 10.5), vertexAt(15, 20.5)});
  ASSERT_FALSE(spans.empty());
  EXPECT_EQ(spans[0].row, 11);

  // A polygon that spans no row centre draws nothing.
  EXPECT_TRUE(rasterize({vertexAt(10, 10.6), vertexAt(20, 10.6), vertexAt(15, 11.4)}).empty());
}

TEST(Raster, TallPolygonsKeepEveryRowInOrder) {
  // Taller than one span list, with vertices part-way down either side: every row from the first
  // to the last comes once, top to bottom, and the sides' corners fall on the rows they should.
  struct Case {
    std::initializer_list<RasterVertex> vertices;
    int firstRow, lastRow;
  };
  const Case cases[] = {
      // Rectangle: columns 5..19 on rows 10..159.
      {{vertexAt(5, 10), vertexAt(20, 10), vertexAt(20, 160), vertexAt(5, 160)}, 10, 159},
      // The same with a corner on each side at 80.5 that juts out by 10 pixels.
      {{vertexAt(5, 10), vertexAt(20, 10), vertexAt(30, 80.5), vertexAt(20, 160), vertexAt(5, 160),
        vertexAt(0, 80.5)},
       10,
       159},
  };
  for (const Case& c : cases) {
    std::vector<Span> spans = rasterize(c.vertices);
    ASSERT_EQ(int(spans.size()), c.lastRow - c.firstRow + 1);
    for (size_t i = 0; i < spans.size(); ++i) EXPECT_EQ(spans[i].row, c.firstRow + int(i));
  }
  std::vector<Span> jut = rasterize(cases[1].vertices);
  const Span& widest = jut[80 - 10];  // row 80's centre is the corners' y
  EXPECT_EQ(widest.x, 0);
  EXPECT_EQ(widest.count, 30);
  EXPECT_EQ(jut[0].x, 5);
  EXPECT_EQ(jut[0].count, 15);
}

TEST(Raster, SliverBetweenPixelCentresDrawsNothing) {
  EXPECT_TRUE(rasterize({vertexAt(10.1, 10), vertexAt(10.4, 20), vertexAt(10.2, 20)}).empty());
}

TEST(Raster, ColourPlaneReferredToTheTopVertex) {
  // Red is 10 at the top vertex (0, 0) and grows 2 per pixel and 16 per row, so pixel (x, y) is
  // 10 + 2 (x + 0.5) + 16 (y + 0.5), stored rounded: 19 + 2x + 16y.
  static uint32_t target[16 * 8];
  RasterPolygon polygon;
  polygon.vertices[0] = vertexAt(0, 0);
  polygon.vertices[1] = vertexAt(8, 0);
  polygon.vertices[2] = vertexAt(8, 4);
  polygon.vertices[3] = vertexAt(0, 4);
  polygon.vertices[0].r = 10 << 16;
  polygon.dRdx = 2 << 16;
  polygon.dRdy = 16 << 16;
  polygon.dGdx = -(1 << 16);  // green falls from the top vertex and wraps
  polygon.spanList = spanListWriteScalar;
  for (uint32_t& p : target) p = 0xDEADBEEF;
  rasterizePolygon(polygon, 4, target, 16 * 4);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      uint32_t expected = 0xDEADBEEF;
      if (x < 8 && y < 4)
        expected = uint32_t(19 + 2 * x + 16 * y) << 16 | uint32_t((-x) & 0xFF) << 8;
      EXPECT_EQ(target[y * 16 + x], expected) << x << "," << y;
    }
  }
}

// A random convex polygon clockwise on screen (points on an ellipse at rising angles) of 3 + trial %
// 6 vertices, up to about 125 rows tall (more than a list holds), centred at x 130..380 plus far,
// with random colours and colour planes, some wrapping.
int randomPolygon(std::mt19937& random, int trial, double far, RasterPolygon* polygon) {
  std::uniform_int_distribution<int32_t> anyInt(INT32_MIN, INT32_MAX);
  std::uniform_real_distribution<double> coordinate(0, 250);
  const int n = 3 + trial % 6;
  const double cx = 130 + coordinate(random), cy = coordinate(random) / 2 + 70;
  const double radius = 1 + coordinate(random) / (trial % 3 == 0 ? 2 : 20);
  for (int i = 0; i < n; ++i) {
    const double angle = 6.283185307179586 * (i + coordinate(random) / 500) / n;
    polygon->vertices[i].x = int32_t((cx + far + radius * std::cos(angle)) * 65536);
    polygon->vertices[i].y = int32_t((cy + radius * 0.5 * std::sin(angle)) * 65536);
    polygon->vertices[i].b = anyInt(random);
    polygon->vertices[i].g = anyInt(random);
    polygon->vertices[i].r = anyInt(random);
  }
  polygon->dBdx = anyInt(random);
  polygon->dGdx = anyInt(random) >> (trial % 16);
  polygon->dRdx = anyInt(random);
  polygon->dBdy = anyInt(random) >> (trial % 16);
  polygon->dGdy = anyInt(random);
  polygon->dRdy = anyInt(random);
  return n;
}

// Random triangles and clipped-looking polygons, some far outside the 2^13-pixel band, some with
// wrapping colour planes, rasterized at every kernel level: the same spans, colours included.
TEST(Raster, EveryKernelLevelListsTheSameSpans) {
  std::mt19937 random(21);
  // Rows 10,240 pixels apart hold every polygon below; the spans are only listed, not drawn.
  constexpr int32_t kTargetWidth = 10240;
  static std::vector<uint32_t> target(size_t(kTargetWidth) * 272);
  const KernelLevel best = bestKernelLevel();
  int drawing = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    RasterPolygon polygon;
    const double far = trial % 7 == 0 ? 9000 : 0;  // past 2^13 pixels: the other colour formula
    const int n = randomPolygon(random, trial, far, &polygon);
    std::vector<SpanRow> byLevel[3];
    for (KernelLevel level : {KernelLevel::Scalar, KernelLevel::Sse2, KernelLevel::Avx2}) {
      if (level > best) continue;
      ASSERT_TRUE(forceKernelLevel(level));
      listedRows.clear();
      polygon.spanList = listRows;
      rasterizePolygon(polygon, n, target.data(), 4 * kTargetWidth);
      byLevel[int(level)] = listedRows;
    }
    forceKernelLevel(best);
    drawing += !byLevel[0].empty();
    for (int level = 1; level <= int(best); ++level) {
      ASSERT_EQ(byLevel[level].size(), byLevel[0].size()) << trial;
      for (size_t i = 0; i < byLevel[0].size(); ++i) {
        const SpanRow &a = byLevel[0][i], &b = byLevel[level][i];
        ASSERT_TRUE(a.dest == b.dest && a.count == b.count && a.b == b.b && a.g == b.g &&
                    a.r == b.r)
            << "trial " << trial << " level " << level << " row " << i;
      }
    }
  }
  EXPECT_GT(drawing, 2500);  // only a few slivers between pixel centres draw nothing
}

// A random triangle inside a width x height target whose corners often share a y or an x, sit on
// row centres or between them, or line up: flat tops and bottoms, edges shorter than a row,
// zero-area slivers. Sizes from under a pixel to the whole target; mostly clockwise.
int randomTriangle(std::mt19937& random, int trial, int32_t width, int32_t height, int32_t left,
                   RasterPolygon* polygon) {
  std::uniform_int_distribution<int32_t> anyInt(INT32_MIN, INT32_MAX);
  const int32_t spreads[] = {2, 12, 60, 4000};  // pixels either way from the centre
  const int32_t spread = spreads[trial % 4] << 16;
  auto clampTo = [](int64_t value, int32_t low, int32_t high) {
    return int32_t(value < low ? low : value > high ? high : value);
  };
  std::uniform_int_distribution<int32_t> across(left << 16, (width << 16) - 1);
  std::uniform_int_distribution<int32_t> down(0, (height << 16) - 1);
  const int32_t cx = across(random), cy = down(random);
  std::uniform_int_distribution<int32_t> offset(-spread, spread);
  RasterVertex* v = polygon->vertices;
  for (int i = 0; i < 3; ++i) {
    v[i].x = clampTo(int64_t(cx) + offset(random), left << 16, (width << 16) - 1);
    v[i].y = clampTo(int64_t(cy) + offset(random), 0, (height << 16) - 1);
    const uint32_t snap = random() % 8;
    if (snap == 0) v[i].y = (v[i].y & ~0xFFFF) | 0x8000;  // on a row centre
    if (snap == 1) v[i].y &= ~0xFFFF;                     // halfway between two centres
    if (snap == 2) v[i].y = ((v[i].y & ~0xFFFF) | 0x8000) + 1 - int32_t(random() % 3);
    if (snap == 3 && i > 0) v[i].y = v[random() % i].y;  // a y shared with another corner
    if (snap == 4 && i > 0) v[i].x = v[random() % i].x;  // an upright edge
    v[i].y = clampTo(v[i].y, 0, (height << 16) - 1);
    v[i].b = anyInt(random);
    v[i].g = anyInt(random);
    v[i].r = anyInt(random);
  }
  if (random() % 16 == 0) {  // the third corner on the line through the first two
    v[2].x = int32_t((int64_t(v[0].x) + v[1].x) / 2);
    v[2].y = int32_t((int64_t(v[0].y) + v[1].y) / 2);
  }
  // Clockwise on screen (y down) unless one in eight is left as it is, either way round.
  const int64_t turn = (int64_t(v[1].x) - v[0].x) * (int64_t(v[2].y) - v[0].y) -
                       (int64_t(v[1].y) - v[0].y) * (int64_t(v[2].x) - v[0].x);
  if (turn < 0 && random() % 8 != 0) std::swap(v[1], v[2]);
  polygon->dBdx = anyInt(random) >> (trial % 16);
  polygon->dGdx = anyInt(random);
  polygon->dRdx = anyInt(random) >> (trial % 9);
  polygon->dBdy = anyInt(random);
  polygon->dGdy = anyInt(random) >> (trial % 16);
  polygon->dRdy = anyInt(random);
  return 3;
}

#if defined(__x86_64__) && defined(__SSE2__)
// Given the AVX2 span lists, polygons near 0 are drawn as their rows are walked: the same pixels as
// the plain spans drawing the plain walk's lists, onto a random picture, in both blend modes.
// Triangles take a path of their own, so they come again with their corners at edge cases, and
// near x = 2^13 pixels, where the path gives way to the general one.
TEST(Raster, AvxRowWalkDrawsWhatTheListsDraw) {
  if (bestKernelLevel() < KernelLevel::Avx2) GTEST_SKIP() << "no AVX2 here";
  std::mt19937 random(2121);
  struct Target {
    int32_t width, height, left;
    std::vector<uint32_t> background, plain, fused;
  };
  Target picture{512, 272, 0, {}, {}, {}};
  Target farRight{(1 << 13) + 8, 12, (1 << 13) - 16, {}, {}, {}};
  for (Target* t : {&picture, &farRight}) {
    t->background.resize(size_t(t->width) * t->height);
    for (uint32_t& pixel : t->background) pixel = random();
  }
  struct Mode {
    SpanListRoutine plain, avx2;
  };
  int drawn[3] = {};
  int drawnNear = 0;  // by the edge of the band, inside it
  for (const Mode& mode :
       {Mode{spanListWriteScalar, spanListWriteAvx2}, Mode{spanListAddScalar, spanListAddAvx2}}) {
    for (int trial = 0; trial < 4500; ++trial) {
      const int kind = trial / 1500;  // polygons, triangles, triangles by the edge of the band
      Target& t = kind == 2 ? farRight : picture;
      RasterPolygon polygon;
      const int n = kind == 0 ? randomPolygon(random, trial, 0, &polygon)
                              : randomTriangle(random, trial, t.width, t.height, t.left, &polygon);
      if (kind == 2 && trial % 3 == 0) {
        // x right at the band's edge: 2^29 - 1 is near, 2^29 is not.
        polygon.vertices[trial % 2].x = (1 << 29) - (trial % 5 == 0 ? 0 : 1);
      }
      t.plain = t.fused = t.background;
      ASSERT_TRUE(forceKernelLevel(KernelLevel::Scalar));
      polygon.spanList = mode.plain;
      rasterizePolygon(polygon, n, t.plain.data(), 4 * t.width);
      ASSERT_TRUE(forceKernelLevel(KernelLevel::Avx2));
      polygon.spanList = mode.avx2;
      rasterizePolygon(polygon, n, t.fused.data(), 4 * t.width);
      drawn[kind] += t.plain != t.background;
      if (kind == 2 && t.plain != t.background) {
        bool near = true;
        for (int i = 0; i < 3; ++i) near &= polygon.vertices[i].x < (1 << 29);
        drawnNear += near;
      }
      ASSERT_TRUE(t.plain == t.fused) << "kind " << kind << " trial " << trial;
    }
  }
  forceKernelLevel(bestKernelLevel());
  EXPECT_GT(drawn[0], 2500);  // nearly every polygon draws something
  EXPECT_GT(drawn[1], 1700);  // triangles: slivers, back faces and specks between centres do not
  EXPECT_GT(drawn[2], 1300);
  EXPECT_GT(drawnNear, 300);
}
#endif
