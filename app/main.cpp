// The demo's process entry: the driver draws on a thread of its own while this one serves the window.
#include "app/demo.h"
#include "app/frame_loop.h"
#include "platform/xp.h"

int main() { return xp_main(runDemo) == 0 ? 0 : 1; }

#ifdef __EMSCRIPTEN__
// For the page's script and its tests: the song time of the frame drawn last.
extern "C" float webSongTime() { return demoTime; }
#endif
