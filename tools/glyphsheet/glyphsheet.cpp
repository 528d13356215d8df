// Generates the 1-bit glyph sheet the font is cut from, by rasterising a TrueType font's outlines.
//
//   velmora-glyphsheet FONT.ttf OUTPUT.bin
//
// Only the outlines come from FreeType, unscaled and unhinted, in the font's own units; scaling and
// filling are done here in plain double arithmetic, so the sheet depends on the font file alone and
// not on the FreeType version's hinter or rasteriser.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Sheet layout the font cutter expects: a white field, six lines of sixteen cells 32 pixels
// apart, boxes 33 rows high starting at rows 1, 49, ..., 241, at most 31 pixels wide.
constexpr int kSheetWidth = 512;
constexpr int kSheetHeight = 289;
constexpr int kCellPitch = 32;
constexpr int kLinePitch = 48;
constexpr int kBoxHeight = 33;
constexpr int kMaxBoxWidth = 31;
constexpr int kCellsPerLine = 16;
constexpr int kFirstCode = 32;
constexpr int kLastCode = 126;

// Pixels per em, and the box row the baseline sits on: the tallest ink ('$') reaches row 2, the
// deepest descenders row 30, and row 0 stays free (the cutter reads a box's width along it).
constexpr double kPixelsPerEm = 27.0;
constexpr double kBaselineRow = 25.0;

// Each pixel is ink when at least half of its 4 x 4 samples lie inside the outline.
constexpr int kSamples = 4;
constexpr int kInkThreshold = kSamples * kSamples / 2;

// Curves are cut into this many straight pieces; at this size a piece is under a pixel long.
constexpr int kCurvePieces = 12;

struct Point {
  double x, y;
};

struct Edge {
  Point a, b;
};

// Collects the outline as straight edges in pixel coordinates of the box (y down).
struct OutlineSink {
  double scale = 0;
  Point pen{};
  Point start{};
  std::vector<Edge> edges;

  Point toPixels(const FT_Vector* v) const {
    return {double(v->x) * scale, kBaselineRow - double(v->y) * scale};
  }
  void lineTo(Point p) {
    edges.push_back({pen, p});
    pen = p;
  }
  void close() {
    if (pen.x != start.x || pen.y != start.y) lineTo(start);
  }
};

int moveTo(const FT_Vector* to, void* user) {
  auto* sink = static_cast<OutlineSink*>(user);
  sink->close();
  sink->pen = sink->start = sink->toPixels(to);
  return 0;
}

int lineTo(const FT_Vector* to, void* user) {
  auto* sink = static_cast<OutlineSink*>(user);
  sink->lineTo(sink->toPixels(to));
  return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* sink = static_cast<OutlineSink*>(user);
  Point p0 = sink->pen, p1 = sink->toPixels(control), p2 = sink->toPixels(to);
  for (int i = 1; i <= kCurvePieces; ++i) {
    double t = double(i) / kCurvePieces, u = 1 - t;
    sink->lineTo({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                  u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
  }
  return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* sink = static_cast<OutlineSink*>(user);
  Point p0 = sink->pen, p1 = sink->toPixels(c1), p2 = sink->toPixels(c2), p3 = sink->toPixels(to);
  for (int i = 1; i <= kCurvePieces; ++i) {
    double t = double(i) / kCurvePieces, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    sink->lineTo({a * p0.x + b * p1.x + c * p2.x + d * p3.x,
                  a * p0.y + b * p1.y + c * p2.y + d * p3.y});
  }
  return 0;
}

// A glyph's ink on a square of pixels around its box, origin (-kMargin, -kMargin).
constexpr int kMargin = 8;
constexpr int kInkSide = kMaxBoxWidth + 2 * kMargin;
struct InkMap {
  uint8_t ink[kInkSide][kInkSide] = {};
};

// Non-zero winding fill of the edges, sampled on a kSamples x kSamples grid inside each pixel.
void fill(const std::vector<Edge>& edges, InkMap* map) {
  static int counts[kInkSide][kInkSide];
  for (auto& row : counts)
    for (int& c : row) c = 0;
  struct Crossing {
    double x;
    int dir;
  };
  std::vector<Crossing> crossings;
  for (int sy = 0; sy < kInkSide * kSamples; ++sy) {
    double y = double(sy) / kSamples + 0.5 / kSamples - kMargin;
    crossings.clear();
    for (const Edge& e : edges) {
      if (e.a.y == e.b.y) continue;
      bool down = e.a.y < e.b.y;
      double y0 = down ? e.a.y : e.b.y, y1 = down ? e.b.y : e.a.y;
      if (y < y0 || y >= y1) continue;
      double x = e.a.x + (y - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y);
      crossings.push_back({x, down ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& p, const Crossing& q) {
      return p.x < q.x || (p.x == q.x && p.dir < q.dir);
    });
    size_t next = 0;
    int winding = 0;
    for (int sx = 0; sx < kInkSide * kSamples; ++sx) {
      double x = double(sx) / kSamples + 0.5 / kSamples - kMargin;
      while (next < crossings.size() && crossings[next].x < x) winding += crossings[next++].dir;
      if (winding != 0) ++counts[sy / kSamples][sx / kSamples];
    }
  }
  for (int y = 0; y < kInkSide; ++y)
    for (int x = 0; x < kInkSide; ++x) map->ink[y][x] = counts[y][x] >= kInkThreshold;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FONT.ttf OUTPUT.bin\n", argv[0]);
    return 2;
  }
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
    std::fprintf(stderr, "cannot open font %s\n", argv[1]);
    return 1;
  }

  // 1 = white: the field and the ink; the boxes are black.
  std::vector<uint8_t> sheet(size_t(kSheetWidth) * kSheetHeight, 1);
  double scale = kPixelsPerEm / face->units_per_EM;
  FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
  for (int code = kFirstCode; code <= kLastCode; ++code) {
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
    if (index == 0 ||
        FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
      std::fprintf(stderr, "font has no outline for character %d\n", code);
      return 1;
    }
    int boxWidth = int(std::lround(double(face->glyph->metrics.horiAdvance) * scale));
    boxWidth = std::clamp(boxWidth, 1, kMaxBoxWidth);

    OutlineSink sink;
    sink.scale = scale;
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) != 0) {
      std::fprintf(stderr, "cannot read the outline of character %d\n", code);
      return 1;
    }
    sink.close();
    InkMap map;
    fill(sink.edges, &map);

    // A glyph whose ink hangs left of its origin (the hook of a j) moves right to keep it, and a
    // box widens to hold ink that reaches past the advance; the box still never exceeds 31.
    int inkLeft = kInkSide, inkRight = -1;
    for (int y = 0; y < kInkSide; ++y)
      for (int x = 0; x < kInkSide; ++x)
        if (map.ink[y][x]) inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
    int shift = inkRight >= 0 ? std::max(0, kMargin - inkLeft) : 0;
    if (inkRight >= 0) boxWidth = std::clamp(inkRight - kMargin + shift + 1, boxWidth, kMaxBoxWidth);

    int slot = code - kFirstCode;
    int boxX = 1 + kCellPitch * (slot % kCellsPerLine);
    int boxY = 1 + kLinePitch * (slot / kCellsPerLine);
    for (int y = 0; y < kBoxHeight; ++y)
      for (int x = 0; x < boxWidth; ++x) sheet[size_t(boxY + y) * kSheetWidth + boxX + x] = 0;
    int lost = 0;
    for (int y = 0; y < kInkSide; ++y) {
      for (int x = 0; x < kInkSide; ++x) {
        if (!map.ink[y][x]) continue;
        int bx = x - kMargin + shift, by = y - kMargin;
        // Row 0 must stay free of ink: the cutter measures the box along it.
        if (bx < 0 || bx >= boxWidth || by < 1 || by >= kBoxHeight) {
          ++lost;
          continue;
        }
        sheet[size_t(boxY + by) * kSheetWidth + boxX + bx] = 1;
      }
    }
    if (lost > 0) {
      std::fprintf(stderr, "character '%c': %d ink pixels outside its box\n", code, lost);
      return 1;
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  std::vector<uint8_t> bits(sheet.size() / 8, 0);
  for (size_t n = 0; n < sheet.size(); ++n) bits[n / 8] |= uint8_t(sheet[n] << (n % 8));
  FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr || std::fwrite(bits.data(), 1, bits.size(), out) != bits.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
