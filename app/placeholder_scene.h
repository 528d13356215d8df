// A stand-in scene for timeline rows whose scene has not landed: a plain, slowly changing colour.
#pragma once

#include <cstdint>

#include "gfx2d/image.h"

void placeholderScene(Image* picture, float time, float runTime, float progress, float frameDelta,
                      int32_t variant);
