// Stand-ins for the driver's font and song and the opening scene's logo.
#include "scenes/finale_stand_ins.h"

Font font;
Song* song = nullptr;
Image logoImage;
