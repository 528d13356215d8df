// Stand-ins for the globals the last three scenes share with the driver, the music layer and the
// opening scene, until those land; the scenes include this one header for them.
#pragma once

#include "app/globals.h"
#include "gfx2d/font.h"
#include "gfx2d/image.h"

struct Song;
extern Font font;
extern Song* song;
bool FMUSIC_StopSong(Song* song);
extern Image logoImage;
// How often FMUSIC_StopSong was called.
extern int stopSongCalls;
