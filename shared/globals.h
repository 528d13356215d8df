// The objects the scenes and the driver share, constructed before main in the order listed here.
#pragma once

#include "gfx2d/font.h"
#include "gfx2d/image.h"

struct Song;

// The 640 x 320 frame every scene draws into; allocated before any code of the driver runs.
extern Image picture;
// The proportional font cut from the embedded glyph sheet at start-up; empty until then.
extern Font font;
// The rendered music title: made by the opening scene's set-up, drawn again by the finale.
extern Image titleImage;

// The loaded module, from start-up to teardown; the finale stops it in its last row.
extern Song* song;

constexpr int32_t kPictureWidth = 640;
constexpr int32_t kPictureHeight = 320;
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;

// Cuts font from the embedded glyph sheet, replacing any font cut before. Stops through fatalError
// when the embedded sheet does not hold kGlyphSheetWidth x kGlyphSheetHeight bits.
void buildFont();
