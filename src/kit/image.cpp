// SPDX-License-Identifier: GPL-3.0-or-later
// Off-screen images: rectangles of colour indexes (or one bit per pixel) copied to and from the
// framebuffer. Every copy is clipped to the image, the given rectangle and the framebuffer.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kit/kit_internal.h"

namespace {

constexpr int kMaxSide = 4096;
// A font's glyph strip holds every character side by side, so one-bit images may be far wider.
constexpr int kMaxOneBitWidth = 32767;

int maxWidth(int16_t type) { return type == kitImageOneBit ? kMaxOneBitWidth : kMaxSide; }

bool validImage(const KitImage* image) {
  if (!image || image->magic != kitImageMagic || !image->pixels) return false;
  if (image->width < 1 || image->width > maxWidth(image->type) || image->height < 1 ||
      image->height > kMaxSide)
    return false;
  const int32_t needed = image->type == kitImageOneBit ? (image->width + 7) / 8 : image->width;
  return image->stride >= needed;
}

bool oneBit(const KitImage* image) { return image->type == kitImageOneBit; }

// Index of the first and one past the last byte where a and b differ (first == n: none),
// compared eight bytes at a time.
void differingRange(const uint8_t* a, const uint8_t* b, int n, int& first, int& end) {
  first = 0;
  for (uint64_t x, y; first + 8 <= n; first += 8) {
    std::memcpy(&x, a + first, 8);
    std::memcpy(&y, b + first, 8);
    if (x != y) break;
  }
  while (first < n && a[first] == b[first]) ++first;
  end = n;
  if (first == n) return;
  for (uint64_t x, y; end - 8 > first; end -= 8) {
    std::memcpy(&x, a + end - 8, 8);
    std::memcpy(&y, b + end - 8, 8);
    if (x != y) break;
  }
  while (a[end - 1] == b[end - 1]) --end;
}

// The part of a width x height block placed at (x, y) in the framebuffer that lies on it;
// sets the offsets into the block of its first visible pixel.
struct Clip {
  int x, y, width, height;  // framebuffer position and size; empty when width or height <= 0
  int skipX, skipY;
};

Clip clipToScreen(int x, int y, int width, int height) {
  Clip c{x, y, width, height, 0, 0};
  if (c.x < 0) {
    c.skipX = -c.x;
    c.width += c.x;
    c.x = 0;
  }
  if (c.y < 0) {
    c.skipY = -c.y;
    c.height += c.y;
    c.y = 0;
  }
  c.width = std::min(c.width, kitScreen.width - c.x);
  c.height = std::min(c.height, kitScreen.height - c.y);
  return c;
}

}  // namespace

int16_t createImage(int16_t memKind, KitImage* image, int16_t displayType, int16_t width,
                    int16_t height) {
  (void)memKind;  // one kind of memory here
  if (!image) return kitErrBadArg;
  if (width < 1 || width > maxWidth(displayType) || height < 1 || height > kMaxSide)
    return kitErrBadArg;
  const bool bits = displayType == kitImageOneBit;
  if (!bits && verifyDisplayType(displayType) != 0) return kitErrDisplayType;
  const int32_t stride = bits ? (width + 7) / 8 : width;
  auto* pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(stride) * height, 1));
  if (!pixels) return kitErrNoMemory;
  image->magic = kitImageMagic;
  image->type = displayType;
  image->width = width;
  image->height = height;
  image->stride = stride;
  image->pixels = pixels;
  return 0;
}

int16_t destroyImage(KitImage* image) {
  if (!validImage(image)) return kitErrBadImage;
  std::free(image->pixels);
  image->pixels = nullptr;
  image->magic = 0;
  return 0;
}

int16_t copyScreenToImage(KitImage* image, int16_t ix, int16_t iy, int16_t x0, int16_t y0,
                          int16_t x1, int16_t y1, int16_t page) {
  if (!kitState.graphicsMode) return kitErrNoGraphics;
  if (!validImage(image)) return kitErrBadImage;
  if (page != 0 || ix < 0 || iy < 0) return kitErrBadArg;
  const int left = std::min(x0, x1), top = std::min(y0, y1);
  const int width = std::min(std::abs(x1 - x0) + 1, image->width - ix);
  const int height = std::min(std::abs(y1 - y0) + 1, image->height - iy);
  const Clip c = clipToScreen(left, top, width, height);
  if (c.width <= 0 || c.height <= 0) return 0;  // nothing of it on both the screen and the image
  for (int row = 0; row < c.height; ++row) {
    const uint8_t* src = kitScreen.pixels + static_cast<size_t>(c.y + row) * kitScreen.width + c.x;
    uint8_t* dst = image->pixels + static_cast<size_t>(iy + c.skipY + row) * image->stride;
    const int dx = ix + c.skipX;
    if (oneBit(image)) {
      for (int i = 0; i < c.width; ++i) {
        const int bit = dx + i;
        const auto mask = static_cast<uint8_t>(0x80 >> (bit & 7));
        if (src[i])
          dst[bit >> 3] |= mask;
        else
          dst[bit >> 3] &= static_cast<uint8_t>(~mask);
      }
    } else {
      std::copy(src, src + c.width, dst + dx);
    }
  }
  return 0;
}

int16_t copyImageToScreen(const KitImage* image, int16_t sx, int16_t sy, int16_t x0, int16_t y0,
                          int16_t x1, int16_t y1, int16_t page) {
  if (!kitState.graphicsMode) return kitErrNoGraphics;
  if (!validImage(image)) return kitErrBadImage;
  if (page != 0 || sx < 0 || sy < 0) return kitErrBadArg;
  const int left = std::min(x0, x1), top = std::min(y0, y1);
  const int width = std::min(std::abs(x1 - x0) + 1, image->width - sx);
  const int height = std::min(std::abs(y1 - y0) + 1, image->height - sy);
  const Clip c = clipToScreen(left, top, width, height);
  if (c.width <= 0 || c.height <= 0) return 0;
  const auto mask = static_cast<uint8_t>(kitScreen.colours - 1);
  const bool xorMode = kitState.writeMode == kitXor;
  const auto ink = static_cast<uint8_t>(kitState.colour & mask);
  const auto paper = static_cast<uint8_t>(kitState.backColour & mask);
  const bool plainCopy = !xorMode && !oneBit(image) && mask == 0xFF;
  for (int row = 0; row < c.height; ++row) {
    const uint8_t* src = image->pixels + static_cast<size_t>(sy + c.skipY + row) * image->stride;
    uint8_t* dst = kitScreen.pixels + static_cast<size_t>(c.y + row) * kitScreen.width + c.x;
    const int first = sx + c.skipX;
    if (plainCopy) {
      // The common case, restoring saved areas and pictures: copy only what differs.
      int from, end;
      differingRange(src + first, dst, c.width, from, end);
      if (from == c.width) continue;
      std::memcpy(dst + from, src + first + from, static_cast<size_t>(end - from));
      rasterMarkDirty(c.x + from, c.y + row, c.x + end - 1, c.y + row);
      continue;
    }
    int changedFrom = -1, changedTo = -1;
    for (int i = 0; i < c.width; ++i) {
      uint8_t v;
      if (oneBit(image)) {
        const int bit = first + i;
        v = (src[bit >> 3] & (0x80 >> (bit & 7))) ? ink : paper;
      } else {
        v = static_cast<uint8_t>(src[first + i] & mask);
      }
      if (xorMode) v ^= dst[i];
      if (v != dst[i]) {
        dst[i] = v;
        if (changedFrom < 0) changedFrom = i;
        changedTo = i;
      }
    }
    if (changedFrom >= 0) rasterMarkDirty(c.x + changedFrom, c.y + row, c.x + changedTo, c.y + row);
  }
  return 0;
}
