// Screen: open at 32 or 24 bits, present with clipping through the copy kernels.
#include "platform/screen.h"

#include "platform/copy_rect.h"
#include "platform/xp.h"

bool Screen::open(int32_t width, int32_t height) {
  int32_t bits = 32;
  if (xp_display_open(width, height, 32) != 0) {
    if (xp_display_open(width, height, 24) != 0) return false;
    bits = 24;
  }
  depth = bits;
  clip.left = 0.0f;
  clip.top = 0.0f;
  clip.right = float(width - 1);
  clip.bottom = float(height - 1);
  return true;
}

void Screen::present(const Image* image, const ClipRect& sourceRect, Vec2 position) {
  if (depth != 24 && depth != 32) return;
  int srcW = int(image->clip.right - image->clip.left + 1.0f);
  int srcH = int(image->clip.bottom - image->clip.top + 1.0f);
  int dstW = int(clip.right - clip.left + 1.0f);
  int dstH = int(clip.bottom - clip.top + 1.0f);
  int sx = int(sourceRect.left);
  int sy = int(sourceRect.top);
  int dx = int(position.x);
  int dy = int(position.y);
  int w = int(sourceRect.right - sourceRect.left + 1.0f);
  int h = int(sourceRect.bottom - sourceRect.top + 1.0f);
  if (!clipBlit(sx, sy, dx, dy, w, h, srcW, srcH, dstW, dstH)) return;

  uint8_t* bits = nullptr;
  int32_t pitch = 0;
  if (xp_display_lock(&bits, &pitch) != 0) return;
  const uint8_t* src =
      reinterpret_cast<const uint8_t*>(image->pixels) + intptr_t(image->pitch) * sy + 4 * sx;
  uint8_t* dst = bits + intptr_t(pitch) * dy;
  if (depth == 24) {
    copyRectTo24(src, image->pitch, dst + 3 * dx, pitch, w, h);
  } else {
    copyRect(src, image->pitch, dst + 4 * dx, pitch, w, h);
  }
  xp_display_unlock();
}

void Screen::close() {
  xp_display_close();
  depth = -1;
}
