// The eight sound operations: callbacks kept here, songs loaded by the player, playback by the output.
#include "audio/music.h"

#include "audio/output.h"
#include "audio/song.h"

namespace {

FileCallbacks installed;
// Handed to songLoad, so FSOUND_Init has to come before FMUSIC_LoadSong for a song to get the
// opened rate.
int mixRate = kMixRate;
bool outputOpen = false;

}  // namespace

void FSOUND_File_SetCallbacks(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                              FileSeekCallback seek, FileTellCallback tell) {
  installed = FileCallbacks{open, close, read, seek, tell};
}

bool FSOUND_Init(int rate, int /*maxChannels*/, unsigned /*flags*/) {
  // A repeated call succeeds but ignores its rate: the first one stays in force until
  // FSOUND_Close.
  if (outputOpen) {
    return true;
  }
  if (rate <= 0 || !audioOutputOpen(rate)) {
    return false;
  }
  mixRate = rate;
  outputOpen = true;
  return true;
}

Song* FMUSIC_LoadSong(const char* name) { return songLoad(installed, name, mixRate); }

bool FMUSIC_PlaySong(Song* song) {
  if (song == nullptr || !outputOpen) {
    return false;
  }
  audioOutputPlay(song);
  return true;
}

int FMUSIC_GetRow(Song* song) { return song != nullptr && outputOpen ? audioOutputRow(song) : 0; }

bool FMUSIC_StopSong(Song* song) {
  if (song == nullptr) {
    return false;
  }
  if (outputOpen) {
    audioOutputStop(song);
  }
  // True even with the output closed, when there is nothing to stop.
  return true;
}

bool FMUSIC_FreeSong(Song* song) {
  if (song == nullptr) {
    return false;
  }
  // The output must let go of the song before songDestroy, or it could go on rendering freed
  // memory. After FSOUND_Close only the destruction is left to do.
  if (outputOpen) {
    audioOutputForget(song);
  }
  songDestroy(song);
  return true;
}

void FSOUND_Close() {
  if (outputOpen) {
    audioOutputClose();
    outputOpen = false;
  }
}

void musicPump(double songSeconds) {
  if (outputOpen) {
    audioOutputPump(songSeconds);
  }
}

double musicHeardSeconds(Song* song) {
  // With -1 the frame loop leaves its clock shift alone and runs on the timer.
  return song != nullptr && outputOpen ? audioOutputHeardSeconds(song) : -1.0;
}
