// Stand-ins for the driver's font and song, the music layer's stop and the opening scene's logo.
#include "scenes/finale_stand_ins.h"

Font font;
Song* song = nullptr;
Image logoImage;
int stopSongCalls = 0;

bool FMUSIC_StopSong(Song*) {
  ++stopSongCalls;
  return true;
}
