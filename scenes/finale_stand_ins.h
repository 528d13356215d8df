// Stand-ins for the globals the last three scenes share with the driver and the opening scene,
// until those land; the scenes include this one header for them.
#pragma once

#include "app/globals.h"
#include "audio/music.h"
#include "gfx2d/font.h"
#include "gfx2d/image.h"

extern Font font;
extern Song* song;
extern Image logoImage;
