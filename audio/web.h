// The Web Audio output's own side: the page's one thread tops up the queued sound on its turns (the
// driver's musicPump).
#pragma once

// Renders the playing song ahead of the audio clock and queues it, so that the sound never runs dry
// between two calls a frame apart. Does nothing when nothing plays.
void webAudioFill();

// The row being heard of the song playing or last played, for the page's script; 0 before any.
extern "C" int webAudioHeardRow();
// The song time being heard of the song playing, for the page's script; -1 when none plays.
extern "C" double webAudioHeardSeconds();
