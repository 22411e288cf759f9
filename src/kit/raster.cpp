// SPDX-License-Identifier: GPL-3.0-or-later
// Raster writes into the framebuffer: the one place where shapes, text and images touch pixels.
// Each write clips to the framebuffer, honours replace or exclusive-or, and grows the dirty
// rectangle only over pixels whose value really changed, so a redraw of identical pixels
// presents nothing.
#include <bit>
#include <cstdint>
#include <cstring>

#include "kit/kit_internal.h"

namespace {

inline int64_t area(const KitRect& r) {
  return int64_t{r.x1 - r.x0 + 1} * int64_t{r.y1 - r.y0 + 1};
}

inline KitRect unite(const KitRect& a, const KitRect& b) {
  return KitRect{a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0,
                 a.x1 > b.x1 ? a.x1 : b.x1, a.y1 > b.y1 ? a.y1 : b.y1};
}

// Pixels a merge may add that did not change, before a change starts a box of its own: a
// little more than a row of character cells' gaps, far less than the space between two
// fields of a panel.
constexpr int64_t mergeSlack = 1024;

// Adds a changed rectangle to the bounding box and to the separate boxes: into the box it
// fits beside (the last one used first, since writes come in runs), else a new box, else the
// box it enlarges least.
inline void growDirty(int x0, int y0, int x1, int y1) {
  KitScreen& s = kitScreen;
  KitRect& d = s.dirty;
  static int lastPart = 0;
  if (lastPart < s.partCount) {
    // The common cases first: inside the last box, or the next row of it within its width.
    // The bounding box holds every box, so only a new row can widen it.
    KitRect& p = s.parts[lastPart];
    if (x0 >= p.x0 && x1 <= p.x1 && y0 >= p.y0 - 1 && y1 <= p.y1 + 1) {
      if (y0 < p.y0) p.y0 = y0, d.y0 = y0 < d.y0 ? y0 : d.y0;
      if (y1 > p.y1) p.y1 = y1, d.y1 = y1 > d.y1 ? y1 : d.y1;
      return;
    }
  }
  const KitRect r{x0, y0, x1, y1};
  if (d.x1 < d.x0 || d.y1 < d.y0) {
    d = r;
    s.parts[0] = r;
    s.partCount = 1;
    lastPart = 0;
    return;
  }
  d = unite(d, r);
  if (s.partCount == 0) {
    // The bounding box was set directly (a whole new frame): it stays the one box.
    return;
  }
  const int64_t size = area(r);
  if (lastPart < s.partCount) {
    KitRect u = unite(s.parts[lastPart], r);
    if (area(u) - area(s.parts[lastPart]) - size <= mergeSlack) {
      s.parts[lastPart] = u;
      return;
    }
  }
  int best = 0;
  int64_t bestWaste = INT64_MAX;
  for (int i = 0; i < s.partCount; ++i) {
    int64_t waste = area(unite(s.parts[i], r)) - area(s.parts[i]) - size;
    if (waste < bestWaste) best = i, bestWaste = waste;
  }
  if (bestWaste > mergeSlack && s.partCount < KitScreen::maxParts) {
    best = s.partCount++;
    s.parts[best] = r;
  } else {
    s.parts[best] = unite(s.parts[best], r);
  }
  lastPart = best;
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

void rasterKeyedRow(int x, int y, const uint8_t* pixels, int count, uint8_t key, int16_t mode,
                    KitRect* changed) {
  if (kitScreen.pixels == nullptr || y < 0 || y >= kitScreen.height) return;
  const int first = x < 0 ? -x : 0;
  const int last = count < kitScreen.width - x ? count : kitScreen.width - x;
  uint8_t* row = kitScreen.pixels + static_cast<size_t>(y) * kitScreen.width + x;
  int lo = last, hi = -1;
  for (int i = first; i < last; ++i) {
    if (pixels[i] == key) continue;
    const uint8_t c = modeColour(pixels[i]);
    const uint8_t v = mode == kitXor ? static_cast<uint8_t>(row[i] ^ c) : c;
    if (v == row[i]) continue;
    row[i] = v;
    if (i < lo) lo = i;
    hi = i;
  }
  if (hi < 0) return;
  KitRect& r = *changed;
  if (r.x1 < r.x0) {
    r = KitRect{x + lo, y, x + hi, y};
    return;
  }
  if (x + lo < r.x0) r.x0 = x + lo;
  if (x + hi > r.x1) r.x1 = x + hi;
  if (y < r.y0) r.y0 = y;
  if (y > r.y1) r.y1 = y;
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

namespace {

// Each bit of a byte spread to a whole byte (most significant bit to the lowest address), for
// eight pixels at a time.
struct BitSpread {
  uint64_t of[256];
  constexpr BitSpread() : of() {
    for (int b = 0; b < 256; ++b) {
      uint64_t m = 0;
      for (int i = 0; i < 8; ++i)
        if (b & (0x80 >> i)) m |= uint64_t{0xFF} << (8 * i);
      of[b] = m;
    }
  }
};
constexpr BitSpread spread;

}  // namespace

namespace {

inline void noteChange(KitRect* changed, int x0, int x1, int y) {
  if (changed == nullptr) {
    growDirty(x0, y, x1, y);
    return;
  }
  if (changed->x1 < changed->x0) {
    *changed = KitRect{x0, y, x1, y};
    return;
  }
  if (x0 < changed->x0) changed->x0 = x0;
  if (x1 > changed->x1) changed->x1 = x1;
  if (y < changed->y0) changed->y0 = y;
  if (y > changed->y1) changed->y1 = y;
}

}  // namespace

void rasterBits(int x, int y, const uint8_t* bits, int firstBit, int count, uint8_t ink,
                uint8_t paper, bool opaque, int16_t mode, KitRect* changed) {
  if (kitScreen.pixels == nullptr || y < 0 || y >= kitScreen.height || count <= 0) return;
  int from = x < 0 ? -x : 0;
  int to = x + count > kitScreen.width ? kitScreen.width - x : count;  // one past the last
  if (from >= to) return;
  uint8_t* row = kitScreen.pixels + static_cast<size_t>(y) * kitScreen.width;
  const uint8_t on = modeColour(ink), off = modeColour(paper);
  const bool xorMode = mode == kitXor;
  int changedFirst = to, changedLast = -1;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight pixels a step: their bits become a byte mask, and the new pixels are mixed from
    // the old ones, the ink and the paper in one word.
    const uint64_t inkWord = 0x0101010101010101ull * on;
    const uint64_t paperWord = 0x0101010101010101ull * off;
    if (count <= 8 && (firstBit & 7) == 0 && x >= 0 && x + 8 <= kitScreen.width) {
      // At most one byte of bits, as every ROM character row and narrow glyph row is: one
      // step, with a word of the row that lies wholly inside it (lanes past count kept).
      const uint64_t lanes = count == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * count)) - 1;
      const uint64_t set = spread.of[bits[firstBit >> 3]] & lanes;
      const uint64_t touched = opaque ? lanes : set;
      const uint64_t colour = (set & inkWord) | (~set & paperWord);
      uint64_t old;
      std::memcpy(&old, row + x, 8);
      const uint64_t now = xorMode ? old ^ (colour & touched) : (old & ~touched) | (colour & touched);
      const uint64_t diff = now ^ old;
      if (diff == 0) return;
      std::memcpy(row + x, &now, 8);
      noteChange(changed, x + std::countr_zero(diff) / 8, x + (63 - std::countl_zero(diff)) / 8, y);
      return;
    }
    for (int i = from; i < to; i += 8) {
      const int n = to - i < 8 ? to - i : 8;
      const int bit = firstBit + i;
      const int shift = bit & 7;
      unsigned v = static_cast<unsigned>(bits[bit >> 3]) << shift;
      if (shift + n > 8) v |= bits[(bit >> 3) + 1] >> (8 - shift);
      const uint64_t lanes = n == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
      const uint64_t set = spread.of[v & 0xFF] & lanes;
      const uint64_t touched = opaque ? lanes : set;
      const uint64_t colour = (set & inkWord) | (~set & paperWord);
      uint64_t old = 0;
      std::memcpy(&old, row + x + i, static_cast<size_t>(n));
      const uint64_t now = xorMode ? old ^ (colour & touched) : (old & ~touched) | (colour & touched);
      const uint64_t diff = now ^ old;
      if (diff == 0) continue;
      std::memcpy(row + x + i, &now, static_cast<size_t>(n));
      const int lo = i + std::countr_zero(diff) / 8, hi = i + (63 - std::countl_zero(diff)) / 8;
      if (lo < changedFirst) changedFirst = lo;
      changedLast = hi;
    }
  } else {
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
  }
  if (changedLast >= 0) noteChange(changed, x + changedFirst, x + changedLast, y);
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
