// The contract between the sound operations and the one audio output a program links:
// velmora_audio_sdl (a real-time device), velmora_audio_web (the page's Web Audio) or
// velmora_audio_offline (rendered on demand).
#pragma once

struct Song;

// Opens the output at mixRate frames a second, stereo; false when it cannot.
bool audioOutputOpen(int mixRate);
// Stops whatever plays (with the fade a stop makes) and closes the output once the fade has been
// heard.
void audioOutputClose();
// Makes song the one that plays, from its start.
void audioOutputPlay(Song* song);
// If song is the one playing, it fades out over a few milliseconds (kStopRampFrames), then silence
// follows; on return the output no longer touches song.
void audioOutputStop(Song* song);
// Stops song if it plays and forgets it: it is about to be freed.
void audioOutputForget(Song* song);
// The row of song being heard (the last one heard once stopped); 0 if it has not played here.
int audioOutputRow(const Song* song);
// Its turn, with the driver's clock at songSeconds since the last play (musicPump).
void audioOutputPump(double songSeconds);
// The song time heard now while song plays, 0 until its first sound is heard; -1 when it does not
// play or the output cannot tell.
double audioOutputHeardSeconds(const Song* song);
