// Stand-in for the opening scene's logo, until that scene lands; the finale includes this header
// for it.
#pragma once

#include "gfx2d/image.h"

extern Image logoImage;
