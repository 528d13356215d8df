// The demo's process entry on Windows: a GUI program (no console window), started through WinMain.
#include <windows.h>

#include "app/demo.h"
#include "platform/xp.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return xp_main(runDemo) == 0 ? 0 : 1; }
