// SPDX-License-Identifier: GPL-3.0-or-later
// The pen and the shapes: lines, rectangles, framed and bevelled boxes, circles, polygons and
// flood fill. Coordinates are world units in world mode and display pixels otherwise; each
// shape is converted to pixels once and then drawn through the clipped raster writes. In
// exclusive-or mode every style part writes each of its pixels exactly once, so drawing a
// part twice restores the screen.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "kit/kit_internal.h"

namespace {

// 8x8 fill patterns, most significant bit leftmost, aligned to the screen so that
// neighbouring fills meet without a seam.
constexpr uint8_t kPatterns[][8] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // 0 solid
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // 1 horizontal lines
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},  // 2 vertical lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // 3 rising diagonals
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // 4 falling diagonals
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // 5 grid
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // 6 half tone
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // 7 sparse dots
};
constexpr int kPatternCount = sizeof kPatterns / sizeof kPatterns[0];

bool validColour(int16_t c) { return c >= 0 && c <= 255; }

int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

int toPixelX(int v) {
  return kitState.worldMode ? worldToDisplayX(static_cast<int16_t>(std::clamp(v, -32768, 32767)))
                            : v;
}

int toPixelY(int v) {
  return kitState.worldMode ? worldToDisplayY(static_cast<int16_t>(std::clamp(v, -32768, 32767)))
                            : v;
}

// A horizontal length in world units as pixels, by the same rounding as the coordinates.
int lengthToPixelsX(int length) {
  if (!kitState.worldMode) return length;
  const int64_t view = int64_t{kitState.viewX1} - kitState.viewX0 + 1;
  const int64_t world = int64_t{kitState.worldX1} - kitState.worldX0;
  return static_cast<int>(floorDiv(2 * int64_t{length} * view + world, 2 * world));
}

void clipRows(int& y0, int& y1) {
  if (y0 < 0) y0 = 0;
  if (y1 > kitScreen.height - 1) y1 = kitScreen.height - 1;
}

uint8_t penColour() { return static_cast<uint8_t>(kitState.colour); }

// One row of the fill style: pattern bits in the fill colour, the other bits in the back
// colour when the style is opaque, untouched when it is transparent.
void fillSpan(int x0, int x1, int y) {
  if (y < 0 || y >= kitScreen.height) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, kitScreen.width - 1);
  if (x1 < x0) return;
  const uint8_t bits = kPatterns[kitState.fillPattern][y & 7];
  const int16_t mode = kitState.writeMode;
  const auto fill = static_cast<uint8_t>(kitState.fillColour);
  const auto back = static_cast<uint8_t>(kitState.backColour);
  const bool opaque = kitState.fillTransparent == 0;
  if (bits == 0xFF) {
    rasterSpan(x0, x1, y, fill, mode);
    return;
  }
  if (bits == 0x00) {
    if (opaque) rasterSpan(x0, x1, y, back, mode);
    return;
  }
  for (int x = x0; x <= x1; ++x) {
    if ((bits >> (7 - (x & 7))) & 1)
      rasterPixel(x, y, fill, mode);
    else if (opaque)
      rasterPixel(x, y, back, mode);
  }
}

void fillRectPixels(int x0, int y0, int x1, int y1) {
  clipRows(y0, y1);
  for (int y = y0; y <= y1; ++y) fillSpan(x0, x1, y);
}

// Bresenham: every pixel of the line once, optionally without its last pixel so that joined
// edges of a closed outline share no pixel.
void linePixels(int x0, int y0, int x1, int y1, uint8_t colour, bool skipLast) {
  const int16_t mode = kitState.writeMode;
  if (y0 == y1) {
    if (skipLast) {
      if (x1 == x0) return;
      x1 += x1 > x0 ? -1 : 1;
    }
    rasterSpan(std::min(x0, x1), std::max(x0, x1), y0, colour, mode);
    return;
  }
  // Nothing to draw when both ends lie beyond the same edge of the framebuffer.
  if ((x0 < 0 && x1 < 0) || (y0 < 0 && y1 < 0) || (x0 >= kitScreen.width && x1 >= kitScreen.width) ||
      (y0 >= kitScreen.height && y1 >= kitScreen.height))
    return;
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  int x = x0, y = y0;
  for (;;) {
    const bool last = x == x1 && y == y1;
    if (last && skipLast) break;
    rasterPixel(x, y, colour, mode);
    if (last) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void outlinePixels(int x0, int y0, int x1, int y1, uint8_t colour) {
  const int16_t mode = kitState.writeMode;
  rasterSpan(x0, x1, y0, colour, mode);
  if (y1 > y0) rasterSpan(x0, x1, y1, colour, mode);
  int top = y0 + 1, bottom = y1 - 1;
  clipRows(top, bottom);
  for (int y = top; y <= bottom; ++y) {
    rasterPixel(x0, y, colour, mode);
    if (x1 > x0) rasterPixel(x1, y, colour, mode);
  }
}

// A one-pixel frame: the bottom row and the right column in `dark`, the rest in `light`.
void ringPixels(int x0, int y0, int x1, int y1, uint8_t light, uint8_t dark) {
  const int16_t mode = kitState.writeMode;
  if (y1 > y0) {
    if (x1 > x0) rasterSpan(x0, x1 - 1, y0, light, mode);
    rasterPixel(x1, y0, dark, mode);
  }
  rasterSpan(x0, x1, y1, dark, mode);
  int top = y0 + 1, bottom = y1 - 1;
  clipRows(top, bottom);
  for (int y = top; y <= bottom; ++y) {
    if (x1 > x0) rasterPixel(x0, y, light, mode);
    rasterPixel(x1, y, dark, mode);
  }
}

struct PixelRect {
  int x0, y0, x1, y1;
};

PixelRect cornersToPixels(int x0, int y0, int x1, int y1) {
  int a = toPixelX(x0), b = toPixelX(x1), c = toPixelY(y0), d = toPixelY(y1);
  return {std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
}

// Half the width of an ellipse's row dy (|dy| <= ry), rounded to whole pixels. 64-bit, since
// a small world on a large viewport makes radii far beyond the screen.
int64_t ellipseHalfWidth(int64_t dy, int64_t rx, int64_t ry) {
  if (ry == 0) return rx;
  const double t = 1.0 - (static_cast<double>(dy) * dy) / (static_cast<double>(ry) * ry);
  return static_cast<int64_t>(std::floor(rx * std::sqrt(std::max(0.0, t)) + 0.5));
}

// A span end far off the screen, brought within one pixel of it so int drawing calls take it.
int nearScreenX(int64_t x) { return static_cast<int>(std::clamp<int64_t>(x, -1, kitScreen.width)); }

}  // namespace

// ---- pen ------------------------------------------------------------------------------------

int16_t setColour(int16_t colour) {
  if (!validColour(colour)) return kitErrBadArg;
  kitState.colour = colour;
  return 0;
}

int16_t getColour() { return kitState.colour; }

int16_t setBackColour(int16_t colour) {
  if (!validColour(colour)) return kitErrBadArg;
  kitState.backColour = colour;
  return 0;
}

int16_t getBackColour() { return kitState.backColour; }

int16_t setWriteMode(int16_t mode) {
  if (mode != kitReplace && mode != kitXor) return kitErrBadArg;
  kitState.writeMode = mode;
  return 0;
}

int16_t getWriteMode() { return kitState.writeMode; }

int16_t setFillStyle(int16_t pattern, int16_t colour, int16_t transparent) {
  if (pattern < 0 || pattern >= kPatternCount || !validColour(colour)) return kitErrBadArg;
  kitState.fillPattern = pattern;
  kitState.fillColour = colour;
  kitState.fillTransparent = transparent ? 1 : 0;
  return 0;
}

int16_t getFillStyle(int16_t* pattern, int16_t* colour, int16_t* transparent) {
  if (!pattern || !colour || !transparent) return kitErrBadArg;
  *pattern = kitState.fillPattern;
  *colour = kitState.fillColour;
  *transparent = kitState.fillTransparent;
  return 0;
}

// ---- shapes ---------------------------------------------------------------------------------

int16_t moveTo(int16_t x, int16_t y) {
  kitState.penX = x;
  kitState.penY = y;
  return 0;
}

int16_t getPosition(int16_t* x, int16_t* y) {
  if (!x || !y) return kitErrBadArg;
  *x = kitState.penX;
  *y = kitState.penY;
  return 0;
}

int16_t drawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  if (!kitState.graphicsMode) return kitErrNoGraphics;
  linePixels(toPixelX(x0), toPixelY(y0), toPixelX(x1), toPixelY(y1), penColour(), false);
  kitState.penX = x1;
  kitState.penY = y1;
  return 0;
}

int16_t drawRect(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t style) {
  if (!kitState.graphicsMode) return kitErrNoGraphics;
  if (style < 1 || style > 3) return kitErrBadArg;
  const PixelRect r = cornersToPixels(x0, y0, x1, y1);
  if (style & 2) fillRectPixels(r.x0, r.y0, r.x1, r.y1);
  if (style & 1) outlinePixels(r.x0, r.y0, r.x1, r.y1, penColour());
  return 0;
}

int16_t drawFramedRect(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t style,
                       int16_t topLeft, int16_t bottomRight) {
  if (!kitState.graphicsMode) return kitErrNoGraphics;
  if (style < 1 || style > 3 || !validColour(topLeft) || !validColour(bottomRight))
    return kitErrBadArg;
  const PixelRect r = cornersToPixels(x0, y0, x1, y1);
  if (style & 2) fillRectPixels(r.x0, r.y0, r.x1, r.y1);
  if (style & 1)
    ringPixels(r.x0, r.y0, r.x1, r.y1, static_cast<uint8_t>(topLeft),
               static_cast<uint8_t>(bottomRight));
  return 0;
}

int16_t drawFramedSquare(int16_t x, int16_t y, int16_t side, int16_t style, int16_t topLeft,
                         int16_t bottomRight) {
  const auto far = [](int v, int d) { return static_cast<int16_t>(std::clamp(v + d, -32768, 32767)); };
  return drawFramedRect(x, y, far(x, side), far(y, side), style, topLeft, bottomRight);
}

int16_t drawBevelBox(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t light,
                     int16_t dark, int16_t width, int16_t pressed) {
  if (!kitState.graphicsMode) return kitErrNoGraphics;
  if (!validColour(light) || !validColour(dark) || width < 0) return kitErrBadArg;
  const PixelRect r = cornersToPixels(x0, y0, x1, y1);
  auto lightC = static_cast<uint8_t>(light), darkC = static_cast<uint8_t>(dark);
  if (pressed) std::swap(lightC, darkC);
  outlinePixels(r.x0, r.y0, r.x1, r.y1, 0);
  int inset = 1;
  for (; inset <= width; ++inset) {
    if (r.x0 + inset > r.x1 - inset || r.y0 + inset > r.y1 - inset) return 0;
    ringPixels(r.x0 + inset, r.y0 + inset, r.x1 - inset, r.y1 - inset, lightC, darkC);
  }
  if (r.x0 + inset <= r.x1 - inset && r.y0 + inset <= r.y1 - inset)
    fillRectPixels(r.x0 + inset, r.y0 + inset, r.x1 - inset, r.y1 - inset);
  return 0;
}

int16_t drawCircle(int16_t x, int16_t y, int16_t radius, int16_t style) {
  if (!kitState.graphicsMode) return kitErrNoGraphics;
  if (style < 1 || style > 3 || radius < 0) return kitErrBadArg;
  const int64_t cx = toPixelX(x), cy = toPixelY(y);
  const int64_t rx = lengthToPixelsX(radius);
  // The vertical radius follows the pixel aspect, so a circle looks round on the monitor.
  const int64_t ry = floorDiv(2 * rx * 100 + kitState.aspect, 2 * int64_t{kitState.aspect});
  const int top = static_cast<int>(std::max<int64_t>(cy - ry, 0));
  const int bottom = static_cast<int>(std::min<int64_t>(cy + ry, kitScreen.height - 1));
  if (style & 2)
    for (int py = top; py <= bottom; ++py) {
      const int64_t w = ellipseHalfWidth(py - cy, rx, ry);
      fillSpan(nearScreenX(cx - w), nearScreenX(cx + w), py);
    }
  if (style & 1) {
    const uint8_t c = penColour();
    const int16_t mode = kitState.writeMode;
    for (int py = top; py <= bottom; ++py) {
      const int64_t dy = std::abs(py - cy);
      const int64_t w = ellipseHalfWidth(dy, rx, ry);
      // Each row outlines the stretch its outer neighbour row does not reach, which keeps the
      // outline closed and touches every pixel once.
      const int64_t outer = dy + 1 <= ry ? ellipseHalfWidth(dy + 1, rx, ry) : -1;
      const int64_t inner = std::min(outer + 1, w);
      if (inner == 0) {
        rasterSpan(nearScreenX(cx - w), nearScreenX(cx + w), py, c, mode);
      } else {
        rasterSpan(nearScreenX(cx - w), nearScreenX(cx - inner), py, c, mode);
        rasterSpan(nearScreenX(cx + inner), nearScreenX(cx + w), py, c, mode);
      }
    }
  }
  return 0;
}

int16_t drawPolygon(int16_t count, const int16_t* xy, int16_t style) {
  if (!kitState.graphicsMode) return kitErrNoGraphics;
  if (count < 1 || !xy || style < 1 || style > 3) return kitErrBadArg;
  std::vector<int> px, py;
  try {
    px.resize(count);
    py.resize(count);
  } catch (const std::bad_alloc&) {
    return kitErrNoMemory;
  }
  int minY = INT32_MAX, maxY = INT32_MIN;
  for (int i = 0; i < count; ++i) {
    px[i] = toPixelX(xy[2 * i]);
    py[i] = toPixelY(xy[2 * i + 1]);
    minY = std::min(minY, py[i]);
    maxY = std::max(maxY, py[i]);
  }

  if (style & 2) {
    // Even-odd scanline fill sampled at each row, edges taken half-open in y so that a
    // vertex shared by two edges counts once.
    std::vector<double> xs;
    xs.reserve(count);
    clipRows(minY, maxY);
    for (int y = minY; y <= maxY; ++y) {
      xs.clear();
      for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        const int ya = py[i], yb = py[j];
        if ((ya <= y && y < yb) || (yb <= y && y < ya))
          xs.push_back(px[i] + static_cast<double>(y - ya) * (px[j] - px[i]) / (yb - ya));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        const double l = std::ceil(xs[k]), r = std::floor(xs[k + 1]);
        if (l <= r)
          fillSpan(static_cast<int>(std::max(l, -1.0)),
                   static_cast<int>(std::min(r, static_cast<double>(kitScreen.width))), y);
      }
    }
  }

  if (style & 1) {
    const uint8_t c = penColour();
    if (count == 2) {
      linePixels(px[0], py[0], px[1], py[1], c, false);
    } else {
      bool drawn = false;
      for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        if (px[i] == px[j] && py[i] == py[j]) continue;
        linePixels(px[i], py[i], px[j], py[j], c, true);
        drawn = true;
      }
      if (!drawn) rasterPixel(px[0], py[0], c, kitState.writeMode);
    }
  }
  return 0;
}

int16_t floodFill(int16_t x, int16_t y, int16_t borderColour) {
  if (!kitState.graphicsMode) return kitErrNoGraphics;
  if (!validColour(borderColour)) return kitErrBadArg;
  const int sx = toPixelX(x), sy = toPixelY(y);
  const int w = kitScreen.width, h = kitScreen.height;
  if (sx < 0 || sy < 0 || sx >= w || sy >= h) return 0;
  const auto border = static_cast<uint8_t>(borderColour & (kitScreen.colours - 1));
  const uint8_t* pixels = kitScreen.pixels;
  if (pixels[static_cast<size_t>(sy) * w + sx] == border) return 0;

  // The region is found on the untouched screen first and painted afterwards, so the fill
  // colour and pattern cannot change what counts as inside; the seen map keeps every pixel
  // to one visit and the explicit stack keeps the depth flat.
  std::unique_ptr<uint8_t[]> seen(new (std::nothrow) uint8_t[static_cast<size_t>(w) * h]());
  if (!seen) return kitErrNoMemory;
  struct Span {
    int x0, x1, y;
  };
  std::vector<Span> spans;
  std::vector<std::pair<int, int>> stack;
  const auto open = [&](int px, int py) {
    const size_t i = static_cast<size_t>(py) * w + px;
    return !seen[i] && pixels[i] != border;
  };
  try {
    stack.emplace_back(sx, sy);
    while (!stack.empty()) {
      const auto [cx, cy] = stack.back();
      stack.pop_back();
      if (!open(cx, cy)) continue;
      int l = cx, r = cx;
      while (l > 0 && open(l - 1, cy)) --l;
      while (r < w - 1 && open(r + 1, cy)) ++r;
      for (int i = l; i <= r; ++i) seen[static_cast<size_t>(cy) * w + i] = 1;
      spans.push_back({l, r, cy});
      for (int ny : {cy - 1, cy + 1}) {
        if (ny < 0 || ny >= h) continue;
        bool inRun = false;
        for (int i = l; i <= r; ++i) {
          const bool o = open(i, ny);
          if (o && !inRun) stack.emplace_back(i, ny);
          inRun = o;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return kitErrNoMemory;
  }
  for (const Span& s : spans) fillSpan(s.x0, s.x1, s.y);
  return 0;
}
