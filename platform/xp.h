// The whole platform contract: process, window, keyboard, timer, message box and display surface.
#pragma once

#include <cstdint>

// Receives Windows virtual-key codes (27 Escape, 80 P, 65..90 letters, 48..57 digits); pressed is 1
// for a press and 0 for a release. Runs on the window side, never on the drawing thread. The result
// is ignored.
typedef int (*KeyCallback)(int key, int pressed);

// Runs demo to its end and returns its result. On back ends with a window, demo runs on a second
// (drawing) thread while the calling thread, which must be the process's first, serves the window.
// Closing or destroying the window from outside (window manager, auto-repeated Escape) ends the
// process at once with exit code 0, wherever demo is; losing the display ends it at once with 1 and
// one line on standard error. In a page, demo runs on the page's one thread once a click or a key
// has started it, and each present and sleep gives the page its turn.
int xp_main(int (*demo)());

// Creates the full-screen window if there is none: 1 when it exists, 0 when it cannot be made (also
// when there is no display). Registers xp_shutdown as an exit handler first. Drawing thread.
int xp_window_open();
// Registers callback, replacing any earlier one; opens the window first if needed. 0, or -1 when
// there is no window.
int xp_keyboard_init(KeyCallback callback);
// Writes text to standard error, then shows it in a modal box captioned "Velmora message" with an
// OK button and returns when it is dismissed (at once where no box can be shown). Returns 0.
int xp_message(const char* text);
// Exit handler: closes the display, then the window, and returns once both are gone. Safe to call
// with neither open.
void xp_shutdown();

// 0, or -1 when there is no high-resolution counter; zeroes the clock.
int xp_timer_init();
// Seconds since the clock's zero, monotonic, double precision. Drawing thread only.
double xp_timer_seconds();
// Makes the current instant read as 0.0.
void xp_timer_reset();
void xp_sleep(uint32_t milliseconds);
// Gives the platform a turn while the drawing thread waits on a key flag: where a window thread
// serves the keys, once it has delivered one or after 10 ms (at once headless); in a page, whose
// one thread also delivers the keys, after its events ran.
void xp_yield();
// Called, where set, whenever a back end keeps the drawing thread waiting inside one of its routines
// for longer than a frame (a page waiting for a display frame that a hidden page never gets), so
// that the driver's work that must go on meanwhile, topping up the sound, does. Replaces any earlier
// one; nullptr for none. Drawing thread.
typedef void (*WaitCallback)();
void xp_wait_callback(WaitCallback callback);

// Opens a width x height surface of bitsPerPixel (32: 0x00RRGGBB words; 24: blue, green, red bytes),
// black at first, whose memory persists between frames; opens the window first if needed and
// closes an earlier display. 0, or -1 when that depth cannot be had.
int xp_display_open(int32_t width, int32_t height, int32_t bitsPerPixel);
// Gives the surface memory and its bytes per row for writing, or nulls and -1 when closed. Every
// lock is followed by one unlock; what is written between them is shown as one complete frame.
int xp_display_lock(uint8_t** bits, int32_t* pitch);
// Ends the write and hands the frame to the display: 0, or -1 when nothing was locked.
int xp_display_unlock();
// Releases the surface; safe when already closed.
void xp_display_close();
