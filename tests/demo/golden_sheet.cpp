// Not a test: renders the golden frames, writes them as the contact sheet (one row per scene, 640 x
// 320 tiles) and prints the points table with their CRCs, for when the frames change on purpose.
//   golden_sheet docs/golden-frames.png
#include <cstdio>

#include "capture/png_writer.h"
#include "tests/demo/golden_frames.h"

namespace {

uint32_t frames[kMaxGoldenPoints][kFrameWidth * kFrameHeight];
uint32_t sheet[kSheetScenes * kFrameHeight * kSheetColumns * kFrameWidth];

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: golden_sheet output.png\n");
    return 2;
  }
  if (kGoldenPointCount > kMaxGoldenPoints || !captureGoldenFrames(frames)) {
    std::fprintf(stderr, "golden_sheet: the run did not reach every point\n");
    return 1;
  }
  const int sheetWidth = kSheetColumns * kFrameWidth;
  for (int i = 0; i < kGoldenPointCount; ++i) {
    const GoldenPoint& point = kGoldenPoints[i];
    int column = sheetColumn(i);
    if (column >= kSheetColumns) {
      std::fprintf(stderr, "golden_sheet: more than %d points in scene %d\n", kSheetColumns,
                   int(point.scene));
      return 1;
    }
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        sheet[(point.scene * kFrameHeight + y) * sheetWidth + column * kFrameWidth + x] =
            frames[i][y * kFrameWidth + x];
      }
    }
    std::printf("    {%d, %lld, \"%s\", 0x%08xu},\n", int(point.scene),
                static_cast<long long>(point.frame), point.what, pictureCrc(frames[i]));
  }
  char error[512];
  if (!writePngPicture(argv[1], sheet, sheetWidth, kSheetScenes * kFrameHeight, sheetWidth * 4,
                       error, sizeof error)) {
    std::fprintf(stderr, "golden_sheet: %s\n", error);
    return 1;
  }
  return 0;
}
