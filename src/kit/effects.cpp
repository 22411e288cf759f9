// SPDX-License-Identifier: GPL-3.0-or-later
// Screen effects: palette fades, the slide wipe that clears a rectangle in bands, and effect
// images whose key-colour pixels are transparent. The animated ones wait between frames with
// waitMs, which also lets each frame be presented.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kit/kit_internal.h"

namespace {

// Keeps the effect settings in one shared EffectState, which the setters validate and later calls
// read: clearWithEffect takes the effect, grain and delay, and createEffectImage takes the key
// colour. The wipe draws bands with rasterSpan and the fade sends scaled palettes through
// setDisplayPalette; both block the caller until their last frame has been waited for. An effect
// image owns its own pixel copy from createEffectImage until destroyEffectImage.
constexpr int16_t kSlideWipe = 7;
constexpr uint32_t kFadeFrameMs = 16;
constexpr int kFadeFrames = 24;       // at step 1: about 0.4 s
constexpr uint32_t kWipeTotalMs = 400;

// These settings live outside kitState, so opening a mode does not reset them. With the default
// effect 0, clearWithEffect clears at once.
struct EffectState {
  int16_t effect = 0;
  int16_t grainX = 8, grainY = 8, step = 1;
  int16_t delay = 0, extra = 0;
  int16_t keyColour = 0;
};
EffectState effects;

// destroyEffectImage clears both the magic and the pixel pointer, so a destroyed image fails this
// test and cannot be shown or freed again.
bool validEffectImage(const KitEffectImage* image) {
  return image && image->magic == kitImageMagic && image->pixels && image->width > 0 &&
         image->height > 0;
}

}  // namespace

int16_t setEffect(int16_t effect) {
  if (effect < 0) return kitErrBadArg;
  effects.effect = effect;
  return 0;
}

int16_t setEffectGrain(int16_t gx, int16_t gy, int16_t step) {
  // All three are checked before any is stored, so a bad call leaves the old grain intact.
  if (gx < 1 || gy < 1 || step < 1) return kitErrBadArg;
  effects.grainX = gx;
  effects.grainY = gy;
  effects.step = step;
  return 0;
}

int16_t getEffectGrain(int16_t* gx, int16_t* gy, int16_t* step) {
  if (!gx || !gy || !step) return kitErrBadArg;
  *gx = effects.grainX;
  *gy = effects.grainY;
  *step = effects.step;
  return 0;
}

int16_t setEffectDelay(int16_t delay, int16_t extra) {
  if (delay < 0 || extra < 0) return kitErrBadArg;
  effects.delay = delay;
  effects.extra = extra;
  return 0;
}

// Slide wipe directions: 1 left to right, 2 top to bottom, 3 right to left, 4 bottom to top.
// The bands are the grain (times its step) thick; the whole wipe takes about 0.4 s plus the
// effect delay per band. Any other effect clears the rectangle at once.
int16_t clearWithEffect(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t colour,
                        int16_t direction) {
  if (!kitState.graphicsMode) return kitErrNoGraphics;
  if (colour < 0 || colour > 255 || direction < 1 || direction > 4) return kitErrBadArg;
  // The corners may come in either order and are clipped to the screen: x from 700 to -5 on a
  // 640-wide screen becomes 0..639. A rectangle wholly outside ends up with right < left and
  // counts as success.
  int left = std::max<int>(std::min(x0, x1), 0);
  int right = std::min<int>(std::max(x0, x1), kitScreen.width - 1);
  int top = std::max<int>(std::min(y0, y1), 0);
  int bottom = std::min<int>(std::max(y0, y1), kitScreen.height - 1);
  if (right < left || bottom < top) return 0;
  const auto c = static_cast<uint8_t>(colour);
  const auto clearRows = [&](int from, int to, int l, int r) {
    for (int y = from; y <= to; ++y) rasterSpan(l, r, y, c, kitReplace);
  };
  if (effects.effect != kSlideWipe) {
    clearRows(top, bottom, left, right);
    return 0;
  }
  const bool vertical = direction == 2 || direction == 4;
  const int extent = vertical ? bottom - top + 1 : right - left + 1;
  const int band = std::max(1, (vertical ? effects.grainY : effects.grainX) * effects.step);
  // Rounded up so that a partial last band is cleared too: extent 100 with band 16 gives 7 bands,
  // the last covering only 96..99.
  const int bands = (extent + band - 1) / band;
  // Seven bands pause 400 / 7 = 57 ms each, plus the delay. The floor of 1 ms applies once there
  // are more than 400 bands.
  const uint32_t pause = std::max<uint32_t>(1, kWipeTotalMs / bands) + effects.delay;
  for (int b = 0; b < bands; ++b) {
    // Offsets count from the edge where the wipe starts, and directions 3 and 4 mirror them: with
    // right at 639, offsets 16..31 clear columns 608..623.
    const int from = b * band, to = std::min(extent - 1, from + band - 1);
    switch (direction) {
      case 1: clearRows(top, bottom, left + from, left + to); break;
      case 3: clearRows(top, bottom, right - to, right - from); break;
      case 2: clearRows(top + from, top + to, left, right); break;
      default: clearRows(bottom - to, bottom - from, left, right); break;
    }
    waitMs(pause);
  }
  return 0;
}

int16_t setKeyColour(int16_t colour) {
  if (colour < 0 || colour > 255) return kitErrBadArg;
  effects.keyColour = colour;
  return 0;
}

int16_t createEffectImage(const KitImage* source, KitEffectImage* out) {
  if (!out) return kitErrBadArg;
  // One-bit images are refused because the copy below takes one byte per pixel. A stride of at
  // least the width keeps each row copy inside its own source row.
  if (!source || source->magic != kitImageMagic || !source->pixels ||
      source->type == kitImageOneBit || source->width < 1 || source->height < 1 ||
      source->stride < source->width)
    return kitErrBadImage;
  const size_t w = static_cast<size_t>(source->width);
  // Rows are packed without the source's stride padding, which is why showEffectImage steps by
  // width. The source can change or go away afterwards.
  auto* pixels = static_cast<uint8_t*>(std::malloc(w * source->height));
  if (!pixels) return kitErrNoMemory;
  for (int y = 0; y < source->height; ++y)
    std::memcpy(pixels + y * w, source->pixels + static_cast<size_t>(y) * source->stride, w);
  // The output is written only on success, and pixels it already held are not freed, so destroy an
  // old image before reusing its struct.
  out->magic = kitImageMagic;
  out->width = source->width;
  out->height = source->height;
  // The key colour is fixed here; a later setKeyColour affects only images created after it.
  out->keyColour = effects.keyColour;
  out->pixels = pixels;
  return 0;
}

int16_t showEffectImage(const KitEffectImage* image, int16_t x, int16_t y, int16_t page) {
  if (!kitState.graphicsMode) return kitErrNoGraphics;
  if (!validEffectImage(image)) return kitErrBadImage;
  if (page != 0) return kitErrBadArg;
  const int16_t mode = kitState.writeMode;
  // Rows are clipped to the screen: y = -10 starts at row 10, and y = 460 on a 480-line screen
  // stops before row 20. The x position is passed on unclipped.
  const int firstRow = std::max(0, -y), lastRow = std::min<int>(image->height, kitScreen.height - y);
  // Row by row, with the changed box marked once for the whole picture.
  KitRect changed{0, 0, -1, -1};
  for (int row = firstRow; row < lastRow; ++row)
    rasterKeyedRow(x, y + row, image->pixels + static_cast<size_t>(row) * image->width,
                   image->width, static_cast<uint8_t>(image->keyColour), mode, &changed);
  // The box starts out empty (x1 < x0), so a picture with no row on the screen marks nothing
  // dirty.
  if (changed.x1 >= changed.x0) rasterMarkDirty(changed.x0, changed.y0, changed.x1, changed.y1);
  return 0;
}

int16_t destroyEffectImage(KitEffectImage* image) {
  if (!validEffectImage(image)) return kitErrBadImage;
  // Only the pixels are freed; the struct remains the caller's.
  std::free(image->pixels);
  image->pixels = nullptr;
  image->magic = 0;
  return 0;
}

// The rgb argument is the full-brightness palette in both directions; the colours currently shown
// are not read, so a fade-out should be given the palette on screen.
int16_t fadePalette(const uint8_t* rgb, int16_t first, int16_t count, int16_t step,
                    int16_t direction) {
  if (!kitState.graphicsMode) return kitErrNoGraphics;
  if (!rgb || first < 0 || count < 0 || step < 1) return kitErrBadArg;
  if (direction != kitFadeOut && direction != kitFadeIn) return kitErrBadArg;
  if (first >= kitScreen.colours) return 0;
  // The limit of 256 colours also keeps the byte count within the 768 bytes of frame.
  count = static_cast<int16_t>(std::min<int>(count, kitScreen.colours - first));
  // A larger step fades faster; the last frame is exactly the target.
  const int frames = std::max(1, kFadeFrames / step);
  uint8_t frame[768];
  const size_t bytes = static_cast<size_t>(count) * 3;
  for (int f = 1; f <= frames; ++f) {
    // Fading in runs from 1 to frames, and fading out from frames - 1 to 0, so the last frame is
    // rgb itself or black.
    const int level = direction == kitFadeIn ? f : frames - f;
    // Multiplying before dividing keeps the precision: 170 at level 12 of 24 gives 85.
    for (size_t i = 0; i < bytes; ++i) frame[i] = static_cast<uint8_t>(rgb[i] * level / frames);
    const int16_t rc = setDisplayPalette(frame, first, count);
    if (rc != 0) return rc;
    waitMs(kFadeFrameMs);
  }
  return 0;
}
