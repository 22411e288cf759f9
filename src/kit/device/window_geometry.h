// SPDX-License-Identifier: GPL-3.0-or-later
// Pure rules of the window device's geometry, tested alone: where the first window of a mode
// goes and how large it is, and how the frame is resampled into a box smaller than itself.
#pragma once

#include <cstdint>
#include <vector>

namespace windowgeometry {

struct Area {
  int x, y, w, h;
};

// Room kept around the window's picture for the window manager's frame: the title bar above,
// a border below. Without knowing the frame beforehand, a window that fits with this room
// fits with any usual frame.
constexpr int frameAbove = 40, frameBelow = 24;

// The first window of a mode showing a picture of pictureW x pictureH (4:3): the largest whole
// multiple that fits the usable area with its frame; when even 1:1 does not fit (a 1024x768
// mode on a 1366x768 screen), the largest 4:3 size that does, so the frame is scaled down.
// Centred in the usable area (which leaves out panels), never above or left of it.
inline Area placeWindow(int pictureW, int pictureH, const Area& usable) {
  const int roomW = usable.w, roomH = usable.h - frameAbove - frameBelow;
  int w = pictureW, h = pictureH;
  if (roomW > 0 && roomH > 0) {
    int k = 1;
    while ((k + 1) * pictureW <= roomW && (k + 1) * pictureH <= roomH) ++k;
    w = k * pictureW, h = k * pictureH;
    if (w > roomW || h > roomH) {
      // Below 1:1: the 4:3 box of the room (the frame at the same shape as the picture).
      w = roomW, h = static_cast<int>(static_cast<int64_t>(roomW) * pictureH / pictureW);
      if (h > roomH) h = roomH, w = static_cast<int>(static_cast<int64_t>(roomH) * pictureW / pictureH);
    }
  }
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  int x = usable.x + (usable.w - w) / 2;
  int y = usable.y + frameAbove + (roomH - h) / 2;
  if (x < usable.x) x = usable.x;
  if (y < usable.y + frameAbove) y = usable.y + frameAbove;
  return Area{x, y, w, h};
}

// One axis of the resampling: box pixel d is the weighted sum of frame pixels first[d] ..
// first[d] + count[d] - 1, with the weights (in 1/weightOne) at weights[offset[d]...], which
// add up to weightOne. Shrinking, each box pixel averages the frame pixels it covers (so a
// one-pixel stroke of a letter still shows, lighter); at 1:1 and above, each box pixel
// takes the one frame pixel at its centre (sharp pixels, whole runs).
// lo[s] .. hi[s] are the box pixels that frame pixel s reaches (what a change of it repaints).
constexpr int weightOne = 256;
struct Taps {
  bool filtered = false;
  std::vector<int> first, count, offset;
  std::vector<uint16_t> weights;
  std::vector<int> lo, hi;
};

inline Taps makeTaps(int dst, int src) {
  Taps t;
  if (dst <= 0 || src <= 0) return t;
  t.filtered = dst < src;
  t.first.resize(dst), t.count.resize(dst), t.offset.resize(dst);
  t.lo.assign(src, dst), t.hi.assign(src, -1);
  for (int d = 0; d < dst; ++d) {
    t.offset[d] = static_cast<int>(t.weights.size());
    if (!t.filtered) {
      // The frame pixel under the centre of box pixel d.
      const int s = static_cast<int>((2 * static_cast<int64_t>(d) + 1) * src / (2 * static_cast<int64_t>(dst)));
      t.first[d] = s, t.count[d] = 1;
      t.weights.push_back(weightOne);
    } else {
      // Box pixel d covers frame positions [d*src/dst, (d+1)*src/dst), in units of 1/dst.
      const int64_t a = static_cast<int64_t>(d) * src, b = static_cast<int64_t>(d + 1) * src;
      const int s0 = static_cast<int>(a / dst), s1 = static_cast<int>((b - 1) / dst);
      t.first[d] = s0, t.count[d] = s1 - s0 + 1;
      int given = 0;
      for (int s = s0; s <= s1; ++s) {
        const int64_t to = s == s1 ? b : static_cast<int64_t>(s + 1) * dst;
        // Rounded cumulatively, so the weights add up to weightOne exactly.
        const int upTo = static_cast<int>(((to - a) * weightOne + src / 2) / src);
        t.weights.push_back(static_cast<uint16_t>(upTo - given));
        given = upTo;
      }
    }
    for (int k = 0; k < t.count[d]; ++k) {
      const int s = t.first[d] + k;
      if (t.lo[s] > d) t.lo[s] = d;
      if (t.hi[s] < d) t.hi[s] = d;
    }
  }
  // Every frame pixel is sampled at these scales; the guard keeps lo..hi a real range anyway.
  for (int s = 0; s < src; ++s)
    if (t.hi[s] < 0) t.lo[s] = t.hi[s] = static_cast<int>(static_cast<int64_t>(s) * dst / src);
  return t;
}

}  // namespace windowgeometry
