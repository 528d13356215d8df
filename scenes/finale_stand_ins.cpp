// Stand-in for the opening scene's logo.
#include "scenes/finale_stand_ins.h"

Image logoImage;
