// The display surface over SDL: memory the drawing thread writes under a lock, uploaded by the
// window thread to a streaming texture that is scaled so that its picture fills as much of the
// full-screen window as it can.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/picture_fit.h"
#include "platform/sdl/window_side.h"
#include "platform/xp.h"

namespace {

// The surface is shared: the drawing thread fills it between lock and unlock, the window thread
// copies it out; the mutex keeps every upload a complete frame.
std::mutex surfaceMutex;
uint8_t* surface = nullptr;
int32_t surfaceWidth = 0;
int32_t surfaceHeight = 0;
int32_t surfacePitch = 0;
std::atomic<bool> displayOpen{false};
bool surfaceLocked = false;               // drawing thread only
std::atomic<bool> framePending{false};    // a frame event is queued and not yet handled

SDL_Renderer* renderer = nullptr;  // window thread only, as is texture
SDL_Texture* texture = nullptr;

struct OpenArgs {
  int32_t width;
  int32_t height;
  int32_t bitsPerPixel;
};

// The driver presents a 2:1 picture centred on the screen, between black bars: the screen is drawn
// so that the picture's rows cover the largest rectangle the window allows (platform/picture_fit.h),
// clipped to it, and the rest is black. Drawing the whole screen rather than the picture's rows
// alone keeps nearest-neighbour's choice of rows where it was: on a 4:3 display the result is the
// screen fitted to the window, pixel for pixel.
void present() {
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  int outputWidth = 0, outputHeight = 0;
  if (SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight) == 0) {
    int32_t rows = surfaceWidth / 2 < surfaceHeight ? surfaceWidth / 2 : surfaceHeight;
    int32_t top = (surfaceHeight - rows) / 2;
    DisplayRect fit = fitPictureToDisplay(surfaceWidth, rows, outputWidth, outputHeight);
    if (fit.width > 0 && fit.height > 0) {
      double scale = double(fit.height) / rows;
      SDL_FRect screenRect{float(fit.x), float(fit.y - top * scale), float(fit.width),
                           float(surfaceHeight * scale)};
      SDL_Rect clip{fit.x, fit.y, fit.width, fit.height};
      SDL_RenderSetClipRect(renderer, &clip);
      SDL_RenderCopyF(renderer, texture, nullptr, &screenRect);
      SDL_RenderSetClipRect(renderer, nullptr);
    }
  }
  SDL_RenderPresent(renderer);
}

// Copies the surface into the texture's staging memory; the texture uploads it on unlock.
void uploadSurface() {
  void* staging = nullptr;
  int stagingPitch = 0;
  if (SDL_LockTexture(texture, nullptr, &staging, &stagingPitch) != 0) return;
  int32_t rowBytes = surfacePitch;
  for (int32_t y = 0; y < surfaceHeight; ++y) {
    std::memcpy(static_cast<uint8_t*>(staging) + intptr_t(stagingPitch) * y,
                surface + intptr_t(surfacePitch) * y, size_t(rowBytes));
  }
  SDL_UnlockTexture(texture);
}

int openDisplay(void* arg) {
  const OpenArgs& args = *static_cast<OpenArgs*>(arg);
  SDL_Window* window = currentWindow();
  if (window == nullptr) return -1;
  // 0x00RRGGBB words are bytes blue, green, red, unused: SDL's RGB888. The 24-bit surface holds
  // blue, green, red bytes: SDL's BGR24.
  Uint32 format = args.bitsPerPixel == 32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_BGR24;
  int32_t pitch = args.width * (args.bitsPerPixel / 8);
  if (renderer == nullptr) {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
    // An OpenGL renderer remakes the window with a new X window underneath, even when it fails,
    // and destroys the old one on the way.
    forgetWindowSystem();
    renderer = SDL_CreateRenderer(window, -1, 0);
    watchWindowSystem(window);
    if (renderer == nullptr) return -1;
  }
  texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, args.width, args.height);
  uint8_t* memory = static_cast<uint8_t*>(std::calloc(size_t(pitch) * size_t(args.height), 1));
  if (texture == nullptr || memory == nullptr) {
    std::free(memory);
    if (texture != nullptr) SDL_DestroyTexture(texture);
    texture = nullptr;
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    return -1;
  }
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  {
    std::lock_guard<std::mutex> lock(surfaceMutex);
    surface = memory;
    surfaceWidth = args.width;
    surfaceHeight = args.height;
    surfacePitch = pitch;
  }
  uploadSurface();
  present();
  displayOpen = true;
  return 0;
}

int closeDisplay(void*) {
  releaseDisplay();
  return 0;
}

}  // namespace

void showNewFrame() {
  // Cleared before the copy, and even with no texture: a frame finished meanwhile queues the next
  // event, and a display opened later is not left waiting on an event already handled.
  framePending = false;
  if (texture == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(surfaceMutex);
    uploadSurface();
  }
  present();
}

void redrawFrame() {
  if (texture != nullptr) present();
}

void releaseDisplay() {
  displayOpen = false;
  if (texture != nullptr) SDL_DestroyTexture(texture);
  texture = nullptr;
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  renderer = nullptr;
  std::lock_guard<std::mutex> lock(surfaceMutex);
  std::free(surface);
  surface = nullptr;
}

void freezeForExit() {
  if (displayOpen) surfaceMutex.lock();
}

int xp_display_open(int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (bitsPerPixel != 32 && bitsPerPixel != 24) return -1;
  if (width <= 0 || height <= 0) return -1;
  if (xp_window_open() == 0) return -1;
  if (displayOpen) xp_display_close();
  OpenArgs args{width, height, bitsPerPixel};
  return onWindowSide(openDisplay, &args);
}

int xp_display_lock(uint8_t** bits, int32_t* pitch) {
  *bits = nullptr;
  *pitch = 0;
  if (!displayOpen || surfaceLocked) return -1;
  surfaceMutex.lock();
  if (surface == nullptr) {
    surfaceMutex.unlock();
    return -1;
  }
  surfaceLocked = true;
  *bits = surface;
  *pitch = surfacePitch;
  return 0;
}

int xp_display_unlock() {
  if (!surfaceLocked) return -1;
  surfaceLocked = false;
  surfaceMutex.unlock();
  if (frameEventType != 0 && !framePending.exchange(true)) {
    SDL_Event event{};
    event.type = frameEventType;
    if (SDL_PushEvent(&event) != 1) framePending = false;
  }
  return 0;
}

void xp_display_close() {
  if (displayOpen) onWindowSide(closeDisplay, nullptr);
}
