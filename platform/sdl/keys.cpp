// SDL key symbols to Windows virtual-key codes: letters, digits and the common named keys.
#include "platform/sdl/keys.h"

namespace {

struct KeyPair {
  SDL_Keycode sym;
  int virtualKey;
};

constexpr KeyPair kNamedKeys[] = {
    {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},     {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13},
    {SDLK_LSHIFT, 16},   {SDLK_RSHIFT, 16}, {SDLK_LCTRL, 17},  {SDLK_RCTRL, 17},
    {SDLK_LALT, 18},     {SDLK_RALT, 18},   {SDLK_PAUSE, 19},  {SDLK_ESCAPE, 27},
    {SDLK_SPACE, 32},    {SDLK_PAGEUP, 33}, {SDLK_PAGEDOWN, 34}, {SDLK_END, 35},
    {SDLK_HOME, 36},     {SDLK_LEFT, 37},   {SDLK_UP, 38},     {SDLK_RIGHT, 39},
    {SDLK_DOWN, 40},     {SDLK_INSERT, 45}, {SDLK_DELETE, 46},
};

}  // namespace

int virtualKeyFromSdl(SDL_Keycode sym) {
  // Windows names letter keys by their capital and digit keys by their digit.
  if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
  if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + (sym - SDLK_0);
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return 112 + (sym - SDLK_F1);
  for (const KeyPair& pair : kNamedKeys) {
    if (pair.sym == sym) return pair.virtualKey;
  }
  return 0;
}
