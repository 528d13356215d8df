// SDL key symbols to the Windows virtual-key codes the key callback receives.
#pragma once

#include <SDL2/SDL_keycode.h>

// The virtual-key code of sym, or 0 for keys with none here.
int virtualKeyFromSdl(SDL_Keycode sym);
