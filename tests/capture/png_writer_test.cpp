// PNG frames: exact RGB of the screen, nearest-neighbour scaling, names, and bad directories.
#include "capture/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <fstream>

#include "test_support.h"

namespace {

// Known screens go through the PNG writer, and the files are read back with libpng's simplified
// API and compared pixel by pixel. The writer's life runs from open through frame writes to either
// publish or abort, and the tests look at the folder at those points. Decoded carries the picture
// read back, with ok false when libpng could not read it. Scaling and row padding are checked on a
// single file through writePngFile.
struct Decoded {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

Decoded readPng(const std::string& path) {
  Decoded d;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return d;
  // The format must be set before the size is taken, because PNG_IMAGE_SIZE depends on it. With
  // three bytes a pixel, a 640 x 480 picture needs 921600 bytes.
  image.format = PNG_FORMAT_RGB;
  d.width = static_cast<int>(image.width);
  d.height = static_cast<int>(image.height);
  d.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks libpng for tightly packed rows, which the 3 * i indexing in the tests
  // relies on.
  d.ok = png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr) != 0;
  return d;
}

TEST(PngWriter, FramesHoldTheScreenExactlyUnderTheirFrameNumber) {
  ScratchDir dir;
  char error[256] = {};
  PngWriter writer;
  ASSERT_TRUE(pngWriterOpen(&writer, dir.file("frames").c_str(), 640, 480, 1, error, sizeof error))
      << error;
  // The gaps show that names come from the frame number passed in and not from a running count.
  // 123456 fills the six digits of the name.
  for (int k : {0, 7, 123456}) {
    std::vector<uint32_t> screen = syntheticScreen(k);
    ASSERT_TRUE(pngWriteFrame(&writer, k, k / 60.0, screen.data(), 640 * 4, error, sizeof error)) << error;
  }
  EXPECT_EQ(writer.framesWritten, 3);
  // Until published, the frames wait in one private folder that nobody else may enter.
  std::vector<std::string> waiting = listDir(dir.path / "frames");
  ASSERT_EQ(waiting.size(), 1u);
  struct stat st {};
  // lstat does not follow symbolic links, so a link to a directory would fail the next check.
  ASSERT_EQ(lstat((dir.path / "frames" / waiting[0]).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask drops the file type bits and keeps the permissions, which must be read, write and
  // enter for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_TRUE(pngWriterPublish(&writer, error, sizeof error)) << error;
  // Only finished frames, no temporary names or private folder left behind.
  EXPECT_EQ(listDir(dir.path / "frames"),
            (std::vector<std::string>{"frame-000000.png", "frame-000007.png", "frame-123456.png"}));
  // The stamp is the time passed with the frame: 7 / 60 rounds to 0.116667, and 123456 / 60 is
  // 2057.6.
  EXPECT_EQ(pngSongTime(dir.file("frames/frame-000007.png")), "0.116667 s");
  EXPECT_EQ(pngSongTime(dir.file("frames/frame-123456.png")), "2057.600000 s");
  Decoded d = readPng(dir.file("frames/frame-000007.png"));
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.width, 640);
  ASSERT_EQ(d.height, 480);
  std::vector<uint32_t> screen = syntheticScreen(7);
  for (size_t i = 0; i < screen.size(); ++i) {
    // Red comes first in the file and belongs in the high byte, so the three bytes are put back
    // into the 0x00RRGGBB form of the source.
    uint32_t p = (uint32_t{d.rgb[3 * i]} << 16) | (uint32_t{d.rgb[3 * i + 1]} << 8) | d.rgb[3 * i + 2];
    ASSERT_EQ(p, screen[i]) << "pixel " << i;
  }
}

TEST(PngWriter, ScaleRepeatsEachPixelAndHonoursThePitch) {
  ScratchDir dir;
  // A 5 x 3 screen inside rows of 8 pixels: the padding must never appear in the file.
  const int width = 5, height = 3, pitchPixels = 8, scale = 3;
  // Padding starts as 0xFFFFFFFF, a value no real pixel here takes, so a pixel read from beyond
  // the width would show up as white.
  std::vector<uint32_t> screen(pitchPixels * height, 0xFFFFFFFFu);
  // The colour depends on both coordinates: x = 2, y = 1 gives 0x030609 + 0x100000 = 0x130609. A
  // repeated or swapped row or column would therefore not match.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) screen[y * pitchPixels + x] = static_cast<uint32_t>(0x010203 * (x + 1) + 0x100000 * y);
  // Working space for one enlarged row: 5 pixels * 3 * 3 bytes = 45 bytes.
  std::vector<uint8_t> row(width * scale * 3);
  char error[256] = {};
  std::string path = dir.file("scaled.png");
  ASSERT_TRUE(writePngFile(path.c_str(), screen.data(), width, height, pitchPixels * 4, scale,
                           row.data(), nullptr, error, sizeof error))
      << error;
  Decoded d = readPng(path);
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.width, width * scale);
  ASSERT_EQ(d.height, height * scale);
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const uint8_t* p = &d.rgb[3 * (static_cast<size_t>(y) * d.width + x)];
      // Integer division maps a block of 3 x 3 file pixels to one screen pixel. File column 7
      // comes from screen column 2.
      uint32_t expected = screen[(y / scale) * pitchPixels + x / scale];
      ASSERT_EQ((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2], expected) << x << "," << y;
    }
  }
}

// An aborted run takes its frames away again: a folder it made goes too, an older frame of the
// same name in a folder that was there before stays as it was.
TEST(PngWriter, AnAbortLeavesTheFolderAsItWas) {
  for (bool existed : {false, true}) {
    ScratchDir dir;
    std::string frames = dir.file("frames");
    if (existed) {
      std::filesystem::create_directory(frames);
      // The stream is a temporary, closed at the end of the statement, so the text is on disk
      // before the writer opens the folder.
      std::ofstream(frames + "/frame-000007.png") << "older";
    }
    char error[256] = {};
    PngWriter writer;
    ASSERT_TRUE(pngWriterOpen(&writer, frames.c_str(), 640, 480, 1, error, sizeof error)) << error;
    // Frame 7 has the same name as the older file and frame 6 is new, so the abort is tried on
    // both.
    for (int k : {6, 7}) {
      std::vector<uint32_t> screen = syntheticScreen(k);
      ASSERT_TRUE(pngWriteFrame(&writer, k, k / 60.0, screen.data(), 640 * 4, error, sizeof error)) << error;
    }
    pngWriterAbort(&writer);
    if (existed) {
      EXPECT_EQ(listDir(frames), std::vector<std::string>{"frame-000007.png"});
      EXPECT_TRUE(readBytes(frames + "/frame-000007.png") == (std::vector<uint8_t>{'o', 'l', 'd', 'e', 'r'}));
    } else {
      // The scratch directory itself must be empty, which shows that the folder made by the open
      // is gone too.
      EXPECT_TRUE(listDir(dir.path).empty());
    }
  }
}

TEST(PngWriter, RefusesDirectoriesItCannotWriteTo) {
  ScratchDir dir;
  { std::ofstream(dir.file("plain-file")) << "x"; }
  char error[256] = {};
  PngWriter writer;
  EXPECT_FALSE(pngWriterOpen(&writer, dir.file("plain-file").c_str(), 640, 480, 1, error, sizeof error));
  EXPECT_NE(std::string(error).find("Not a directory"), std::string::npos) << error;
  EXPECT_FALSE(pngWriterOpen(&writer, dir.file("missing/frames").c_str(), 640, 480, 1, error, sizeof error));
  EXPECT_NE(std::string(error).find("No such file or directory"), std::string::npos) << error;
  // The plain file is still there and no "missing" folder was made, so a refused open creates
  // nothing, parent folders included.
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"plain-file"});
}

}  // namespace
