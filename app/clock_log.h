// A line a frame about the driver's clock, for checking from outside that the picture keeps to the
// sound it plays (the window tests); written only when the environment variable VELMORA_CLOCK_LOG
// names a file.
#pragma once

// Opens (truncates) the file VELMORA_CLOCK_LOG names; without the variable, or when the file cannot
// be opened, nothing is written.
void clockLogOpen();
// "timer T song S heard H": the timer's reading, the song time the frame's scene gets and the song
// time heard (-1 when the output cannot tell), in seconds; flushed at once.
void clockLogFrame(double timerSeconds, float songSeconds, double heardSeconds);
void clockLogClose();
