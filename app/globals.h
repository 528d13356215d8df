// The driver's global objects, constructed before main in the order they are listed here.
#pragma once

#include "gfx2d/image.h"
#include "platform/screen.h"

// The display, closed until start-up opens it.
extern Screen screen;
// The 640 x 320 frame every scene draws into; allocated before any code of the driver runs.
extern Image picture;
// The rendered music title: made by the opening scene's set-up, drawn again by the finale.
extern Image titleImage;

constexpr int32_t kPictureWidth = 640;
constexpr int32_t kPictureHeight = 320;
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;
