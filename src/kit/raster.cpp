// Raster writes into the framebuffer: the one place where shapes, text and images touch pixels.
// Each write clips to the framebuffer, honours replace or exclusive-or, and grows the dirty
// rectangle only over pixels whose value really changed, so a redraw of identical pixels
// presents nothing.
#include <cstring>

#include "kit/kit_internal.h"

namespace {

inline void growDirty(int x0, int y0, int x1, int y1) {
  KitRect& d = kitScreen.dirty;
  if (d.x1 < d.x0 || d.y1 < d.y0) {
    d = {x0, y0, x1, y1};
    return;
  }
  if (x0 < d.x0) d.x0 = x0;
  if (y0 < d.y0) d.y0 = y0;
  if (x1 > d.x1) d.x1 = x1;
  if (y1 > d.y1) d.y1 = y1;
}

// In a 16-colour mode only the low four bits reach the framebuffer, as on planar hardware.
inline uint8_t modeColour(uint8_t colour) {
  return static_cast<uint8_t>(colour & (kitScreen.colours - 1));
}

}  // namespace

void rasterPixel(int x, int y, uint8_t colour, int16_t mode) {
  if (kitScreen.pixels == nullptr || x < 0 || y < 0 || x >= kitScreen.width ||
      y >= kitScreen.height)
    return;
  uint8_t& p = kitScreen.pixels[static_cast<size_t>(y) * kitScreen.width + x];
  const uint8_t c = modeColour(colour);
  const uint8_t v = mode == kitXor ? static_cast<uint8_t>(p ^ c) : c;
  if (v == p) return;
  p = v;
  growDirty(x, y, x, y);
}

void rasterSpan(int x0, int x1, int y, uint8_t colour, int16_t mode) {
  if (kitScreen.pixels == nullptr || y < 0 || y >= kitScreen.height) return;
  if (x0 < 0) x0 = 0;
  if (x1 >= kitScreen.width) x1 = kitScreen.width - 1;
  if (x1 < x0) return;
  uint8_t* row = kitScreen.pixels + static_cast<size_t>(y) * kitScreen.width;
  const uint8_t c = modeColour(colour);
  if (mode == kitXor) {
    if (c == 0) return;
    for (int x = x0; x <= x1; ++x) row[x] ^= c;
    growDirty(x0, y, x1, y);
    return;
  }
  // Replace: only the stretch between the first and the last differing pixel is written;
  // the search goes eight pixels at a time, since redrawing unchanged areas is common.
  const uint64_t fill = 0x0101010101010101ull * c;
  int first = x0;
  for (uint64_t word; first + 7 <= x1; first += 8) {
    std::memcpy(&word, row + first, 8);
    if (word != fill) break;
  }
  while (first <= x1 && row[first] == c) ++first;
  if (first > x1) return;
  int last = x1;
  for (uint64_t word; last - 7 > first; last -= 8) {
    std::memcpy(&word, row + last - 7, 8);
    if (word != fill) break;
  }
  while (row[last] == c) --last;
  std::memset(row + first, c, static_cast<size_t>(last - first + 1));
  growDirty(first, y, last, y);
}

void rasterBits(int x, int y, const uint8_t* bits, int firstBit, int count, uint8_t ink,
                uint8_t paper, bool opaque, int16_t mode) {
  if (kitScreen.pixels == nullptr || y < 0 || y >= kitScreen.height || count <= 0) return;
  int from = x < 0 ? -x : 0;
  int to = x + count > kitScreen.width ? kitScreen.width - x : count;  // one past the last
  if (from >= to) return;
  uint8_t* row = kitScreen.pixels + static_cast<size_t>(y) * kitScreen.width;
  const uint8_t on = modeColour(ink), off = modeColour(paper);
  const bool xorMode = mode == kitXor;
  int changedFirst = to, changedLast = -1;
  for (int i = from; i < to; ++i) {
    const int bit = firstBit + i;
    const bool set = ((bits[bit >> 3] >> (7 - (bit & 7))) & 1) != 0;
    if (!set && !opaque) continue;
    const uint8_t c = set ? on : off;
    uint8_t& p = row[x + i];
    const uint8_t v = xorMode ? static_cast<uint8_t>(p ^ c) : c;
    if (v == p) continue;
    p = v;
    if (i < changedFirst) changedFirst = i;
    changedLast = i;
  }
  if (changedLast >= 0) growDirty(x + changedFirst, y, x + changedLast, y);
}

uint8_t rasterGet(int x, int y) {
  if (kitScreen.pixels == nullptr || x < 0 || y < 0 || x >= kitScreen.width ||
      y >= kitScreen.height)
    return 0;
  return kitScreen.pixels[static_cast<size_t>(y) * kitScreen.width + x];
}

void rasterMarkDirty(int x0, int y0, int x1, int y1) {
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 >= kitScreen.width) x1 = kitScreen.width - 1;
  if (y1 >= kitScreen.height) y1 = kitScreen.height - 1;
  if (x1 < x0 || y1 < y0) return;
  growDirty(x0, y0, x1, y1);
}
