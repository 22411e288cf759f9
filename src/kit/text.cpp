// SPDX-License-Identifier: GPL-3.0-or-later
// Text with the current bitmap font: measuring, drawing (aligned, in faces, turned) and the
// word-wrapping layout that the exercise text loop uses to find its lines.
#include <cstring>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

constexpr int kMaxScan = 127;     // strings are read up to their terminator, at most this far
constexpr int kMaxWrapText = 128;

struct TextState {
  Font* current = nullptr;
  int16_t x1 = 0, y1 = 0, x2 = 1023, y2 = 1023;  // text window, display pixels
};
TextState text;

bool valid(const Font* f) {
  return f != nullptr && f->magic == kitFontMagic && f->positions != nullptr &&
         f->widths != nullptr && f->glyphs.magic == kitImageMagic;
}

Font* currentFont() { return valid(text.current) ? text.current : nullptr; }

bool inRange(const Font* f, int c) { return c >= f->first && c <= f->last; }

bool fixedPitch(const Font* f) { return (f->face & kitFaceFixed) != 0; }

// Width of chars[0..n): each character of the font adds its width, and the spacing unless it
// is the last character; with fixed pitch each adds the fixed advance instead.
int32_t widthOf(const Font* f, const uint8_t* chars, int n) {
  int32_t w = 0;
  for (int i = 0; i < n; ++i) {
    int c = chars[i];
    if (!inRange(f, c)) continue;
    if (fixedPitch(f)) {
      w += f->fixedAdvance;
    } else if (f->widths[c] > 0) {
      w += f->widths[c];
      if (i + 1 < n) w += f->spacing;
    }
  }
  return w;
}

int scanLength(const char* s) {
  int n = 0;
  while (n < kMaxScan && s[n] != '\0') ++n;
  return n;
}

int16_t clamp16(int32_t v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// Unit steps of the turned axes: along the text and down the character cell.
struct Axes {
  int ax, ay, dx, dy;
};
Axes axesOf(int16_t rotation) {
  switch (rotation) {
    case 1: return {0, -1, 1, 0};   // a quarter turn counter-clockwise: text runs upward
    case 2: return {-1, 0, 0, -1};
    case 3: return {0, 1, -1, 0};
    default: return {1, 0, 0, 1};
  }
}

bool inkAt(const Font* f, int c, int gx, int gy) {
  int32_t col = f->positions[c] + gx;
  const uint8_t* row = f->glyphs.pixels + static_cast<size_t>(gy) * f->glyphs.stride;
  return ((row[col >> 3] >> (7 - (col & 7))) & 1) != 0;
}

void plot(const Axes& a, int ox, int oy, int gx, int gy, int16_t colour, int16_t mode) {
  rasterPixel(ox + a.ax * gx + a.dx * gy, oy + a.ay * gx + a.dy * gy,
              static_cast<uint8_t>(colour), mode);
}

void drawTurnedGlyph(const Font* f, const Axes& a, int c, int ox, int oy, int16_t mode);

void drawGlyph(const Font* f, const Axes& a, int c, int ox, int oy, int16_t mode) {
  int w = f->widths[c];
  bool transparent = (f->face & kitFaceTransparent) != 0;
  if (f->rotation == 0) {
    // Upright text, the common case: whole glyph rows at a time.
    const auto fg = static_cast<uint8_t>(f->foreground), bg = static_cast<uint8_t>(f->background);
    const bool bold = (f->face & kitFaceBold) != 0;
    KitRect changed{0, 0, -1, -1};  // marked once per glyph
    for (int gy = 0; gy < f->height; ++gy) {
      const uint8_t* row = f->glyphs.pixels + static_cast<size_t>(gy) * f->glyphs.stride;
      rasterBits(ox, oy + gy, row, f->positions[c], w, fg, bg, !transparent, mode, &changed);
    }
    if (bold) {
      for (int gy = 0; gy < f->height; ++gy) {
        const uint8_t* row = f->glyphs.pixels + static_cast<size_t>(gy) * f->glyphs.stride;
        rasterBits(ox + 1, oy + gy, row, f->positions[c], w, fg, bg, false, mode, &changed);
      }
    }
    if (changed.x1 >= changed.x0) rasterMarkDirty(changed.x0, changed.y0, changed.x1, changed.y1);
  } else {
    drawTurnedGlyph(f, a, c, ox, oy, mode);
  }
  if ((f->face & kitFaceUnderline) != 0) {
    int row = f->height - f->descent + f->underlineOffset;
    for (int gx = 0; gx < w; ++gx) plot(a, ox, oy, gx, row, f->foreground, mode);
  }
}

void drawTurnedGlyph(const Font* f, const Axes& a, int c, int ox, int oy, int16_t mode) {
  int w = f->widths[c];
  bool transparent = (f->face & kitFaceTransparent) != 0;
  for (int gy = 0; gy < f->height; ++gy) {
    for (int gx = 0; gx < w; ++gx) {
      if (inkAt(f, c, gx, gy)) {
        plot(a, ox, oy, gx, gy, f->foreground, mode);
      } else if (!transparent) {
        plot(a, ox, oy, gx, gy, f->background, mode);
      }
    }
  }
  if ((f->face & kitFaceBold) != 0) {
    for (int gy = 0; gy < f->height; ++gy) {
      for (int gx = 0; gx < w; ++gx) {
        if (inkAt(f, c, gx, gy)) plot(a, ox + a.ax, oy + a.ay, gx, gy, f->foreground, mode);
      }
    }
  }
}

// Draws chars[0..n) from (x, y), relative to the text window, with the given alignment.
void drawRun(const Font* f, const uint8_t* chars, int n, int x, int y, int16_t alignH,
             int16_t alignV, int16_t mode) {
  Axes a = axesOf(f->rotation);
  int32_t width = widthOf(f, chars, n);
  int32_t along = alignH == 2 ? width / 2 : (alignH == 4 ? width : 0);
  int32_t down = 0;
  switch (alignV) {
    case 1: down = f->rotation == 0 ? f->height : f->height - 1; break;
    case 2: down = f->ascent; break;
    case 4: down = f->height / 2; break;
    default: break;
  }
  int32_t ox = x + text.x1 - a.ax * along - a.dx * down;
  int32_t oy = y + text.y1 - a.ay * along - a.dy * down;
  for (int i = 0; i < n; ++i) {
    int c = chars[i];
    if (!inRange(f, c)) continue;
    int32_t advance;
    if (fixedPitch(f)) {
      advance = f->fixedAdvance;
    } else {
      if (f->widths[c] <= 0) continue;
      advance = f->widths[c] + f->spacing;
    }
    if (f->widths[c] > 0) drawGlyph(f, a, c, static_cast<int>(ox), static_cast<int>(oy), mode);
    ox += a.ax * advance;
    oy += a.ay * advance;
  }
}

}  // namespace

int16_t freeFont(Font* font) {
  if (font == nullptr || font->magic != kitFontMagic) return kitErrNoFont;
  if (font->glyphs.magic == kitImageMagic) destroyImage(&font->glyphs);
  delete[] font->positions;
  delete[] font->widths;
  font->positions = nullptr;
  font->widths = nullptr;
  font->magic = 0;
  if (text.current == font) text.current = nullptr;
  return 0;
}

int16_t selectFont(Font* font) {
  if (!valid(font)) return kitErrNoFont;
  text.current = font;
  return 0;
}

int16_t setTextColour(int16_t foreground, int16_t background) {
  Font* f = currentFont();
  if (f == nullptr) return kitErrNoFont;
  f->foreground = foreground;
  f->background = background;
  return 0;
}

int16_t setTextAlign(int16_t horizontal, int16_t vertical) {
  Font* f = currentFont();
  if (f == nullptr) return kitErrNoFont;
  if ((horizontal != 1 && horizontal != 2 && horizontal != 4) ||
      (vertical != 1 && vertical != 2 && vertical != 4 && vertical != 8)) {
    return kitErrBadArg;
  }
  f->alignH = horizontal;
  f->alignV = vertical;
  return 0;
}

int16_t setTextFace(int16_t bits) {
  Font* f = currentFont();
  if (f == nullptr) return kitErrNoFont;
  f->face = bits;
  return 0;
}

int16_t setTextWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (x1 < 0 || y1 < 0 || x2 < x1 || y2 < y1) return kitErrTextWindow;
  text.x1 = x1;
  text.y1 = y1;
  text.x2 = x2;
  text.y2 = y2;
  return 0;
}

int16_t getTextWindow(int16_t* x1, int16_t* y1, int16_t* x2, int16_t* y2) {
  if (x1 != nullptr) *x1 = text.x1;
  if (y1 != nullptr) *y1 = text.y1;
  if (x2 != nullptr) *x2 = text.x2;
  if (y2 != nullptr) *y2 = text.y2;
  return 0;
}

int16_t drawText(const char* s, int16_t x, int16_t y) {
  Font* f = currentFont();
  if (f == nullptr) return kitErrNoFont;
  if (s == nullptr) return kitErrBadArg;
  drawRun(f, reinterpret_cast<const uint8_t*>(s), scanLength(s), x, y, f->alignH, f->alignV,
          f->writeMode);
  return 0;
}

int16_t drawChar(uint8_t ch, int16_t x, int16_t y) {
  Font* f = currentFont();
  if (f == nullptr) return kitErrNoFont;
  drawRun(f, &ch, 1, x, y, f->alignH, f->alignV, f->writeMode);
  return 0;
}

int16_t measureText(const char* s) {
  Font* f = currentFont();
  if (f == nullptr) return kitErrNoFont;
  if (s == nullptr) return 0;
  return clamp16(widthOf(f, reinterpret_cast<const uint8_t*>(s), scanLength(s)));
}

int16_t measureChar(uint8_t ch) {
  Font* f = currentFont();
  if (f == nullptr) return kitErrNoFont;
  if (!inRange(f, ch)) return kitErrCharRange;
  return fixedPitch(f) ? f->fixedAdvance : f->widths[ch];
}

int16_t fontHeight() {
  Font* f = currentFont();
  if (f == nullptr) return kitErrNoFont;
  return f->height;
}

int16_t drawWrappedText(const char* s, int16_t* x, int16_t* y, int16_t* firstLineLength,
                        int16_t* charsPlaced, int16_t lineSpacing) {
  if (s == nullptr || x == nullptr || y == nullptr || firstLineLength == nullptr ||
      charsPlaced == nullptr) {
    return kitErrBadArg;
  }
  int len = 0;
  while (len < kMaxWrapText && s[len] != '\0') ++len;
  if (len >= kMaxWrapText) return kitErrTextLength;
  if (len == 0) return 0;
  Font* f = currentFont();
  if (f == nullptr) return kitErrNoFont;
  if (f->rotation != 0) return kitErrRotation;
  const uint8_t* t = reinterpret_cast<const uint8_t*>(s);

  const int32_t W = text.x2 - text.x1 + 1;
  const int32_t H = text.y2 - text.y1 + 1;
  int32_t cx = *x, cy = *y;

  // Candidate piece ends, longest first: the whole text, then every blank from the last.
  int ends[kMaxWrapText + 1];
  int endCount = 0;
  ends[endCount++] = len;
  for (int i = len - 1; i >= 0; --i) {
    if (t[i] == ' ') ends[endCount++] = i;
  }

  // The first word must fit in the rest of the row, or the text starts on the next one. A
  // text that continues an earlier piece begins with the blank it was cut at; that blank goes
  // with the word, and is dropped like any break blank when the row is left.
  int start = 0;
  int lead = t[0] == ' ' && cx != 0 ? 1 : 0;
  int wordEnd = lead;
  while (wordEnd < len && t[wordEnd] != ' ') ++wordEnd;
  bool placeNothing = false;
  if (cx + widthOf(f, t, wordEnd) > W) {
    if (cx == 0) {
      placeNothing = true;
    } else {
      cx = 0;
      cy += lineSpacing;
      start = lead;
    }
  }

  int firstEnd = 0;
  bool drewAny = false, whole = false;
  int32_t lastX = 0, lastY = 0, lastWidth = 0;
  int lastEnd = 0;
  while (!placeNothing && start < len) {
    if (cy + lineSpacing > H) break;  // the window is full
    int e = -1;
    int32_t pieceWidth = 0;
    for (int k = 0; k < endCount && ends[k] > start; ++k) {
      int32_t w = widthOf(f, t + start, ends[k] - start);
      if (cx + w <= W) {
        e = ends[k];
        pieceWidth = w;
        break;
      }
    }
    // Not even the shortest piece fits: a word wider than the window. Nothing more is drawn
    // and, by our choice, this call then adds nothing to the characters placed.
    if (e < 0) break;
    drawRun(f, t + start, e - start, static_cast<int>(cx), static_cast<int>(cy), 1, 8,
            kitReplace);
    if (!drewAny) firstEnd = e;
    drewAny = true;
    lastX = cx;
    lastY = cy;
    lastWidth = pieceWidth;
    lastEnd = e;
    start = e + 1;
    if (start >= len) {
      whole = true;
      break;
    }
    cx = 0;
    cy += lineSpacing;
  }

  int n = whole ? lastEnd : 0;
  bool windowFull = drewAny && !whole && cy + lineSpacing > H;
  if (n != 0) {
    *charsPlaced = clamp16(int32_t{*charsPlaced} + n);
  } else if (windowFull && firstEnd != 0) {
    *charsPlaced = clamp16(int32_t{*charsPlaced} + firstEnd);
  }
  *firstLineLength = static_cast<int16_t>(drewAny ? firstEnd : n);
  // A following call goes on where this one ended, except after a full window: the text
  // not placed here comes first, so the point is left on the row below the window, where
  // nothing more is drawn or counted.
  if (windowFull) {
    *x = 0;
    *y = clamp16(cy);
  } else if (drewAny) {
    *x = clamp16(lastX + lastWidth);
    *y = clamp16(lastY);
  } else {
    *x = clamp16(cx);
    *y = clamp16(cy);
  }
  return 0;
}
