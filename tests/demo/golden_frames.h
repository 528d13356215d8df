// Golden frames: chosen frames of the whole demo at 60 fps, their CRC32s, and the contact sheet
// that holds the same frames as pictures (one sheet row per scene).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kGoldenFps = 60;
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 320;
constexpr int kSheetScenes = 7;
constexpr int kSheetColumns = 6;

struct GoldenPoint {
  int32_t scene;   // sheet row: 0 opening .. 6 cube lattice
  int64_t frame;   // presents since the song started; drawn at song time frame / 60
  const char* what;
  uint32_t crc;    // CRC32 of the 640 x 320 picture as presented, 0x00RRGGBB words little-endian
};

extern const GoldenPoint kGoldenPoints[];
extern const int kGoldenPointCount;
constexpr int kMaxGoldenPoints = kSheetScenes * kSheetColumns;
extern const char* const kSceneNames[kSheetScenes];

// The column of point i in its scene's sheet row.
int sheetColumn(int i);

// Runs the whole driver on the headless back end at 60 fps until the last point's frame and copies
// each point's picture (0x00RRGGBB, 640 x 320) into frames[i]. False when the run ended early.
bool captureGoldenFrames(uint32_t (*frames)[kFrameWidth * kFrameHeight]);

// CRC32 (zlib's and PNG's) of count more bytes, continuing from crc (0 to start).
uint32_t crc32Update(uint32_t crc, const uint8_t* bytes, size_t count);
uint32_t pictureCrc(const uint32_t* pixels);

// Reads a PNG of the given size, any colour type libpng can turn into 8-bit RGB; false otherwise.
bool readPng(const char* path, uint32_t* pixels, int width, int height);
