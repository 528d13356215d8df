// The shared objects, defined in one unit so that they are constructed in this order and destroyed
// in the reverse one.
#include "shared/globals.h"

Image picture;
// Runs between picture's construction and the next object's: the scenes' set-ups find it allocated.
static const bool pictureAllocated = (picture.allocate(kPictureWidth, kPictureHeight), true);
Font font;
Image titleImage;

Song* song = nullptr;
