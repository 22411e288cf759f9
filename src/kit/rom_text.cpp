// SPDX-License-Identifier: GPL-3.0-or-later
// ROM-font text: code page 437 in cells 8 pixels wide and 8, 14 or 16 high, drawn at the pen
// position with the text justification. The glyph tables are generated (rom_font_tables.cpp).
#include <cstring>

#include "kit/kit_internal.h"

// Keeps the ROM font size, transparency and justification in the shared kitState and draws strings
// from them. The setters reject bad values before storing anything, and drawRomText reads the
// settings afresh on each call, so they must be set before drawing. It turns the pen into display
// pixels, shifts it by the justification, then passes each visible cell to the raster code row by
// row.
extern const uint8_t kitRomFont8[256 * 8];
extern const uint8_t kitRomFont14[256 * 14];
extern const uint8_t kitRomFont16[256 * 16];

// Each glyph takes one byte per row, so character 65 at height 14 starts at byte 910. Other
// heights give null; cellHeight returns only the three handled here.
const uint8_t* romGlyph(int16_t height, uint8_t ch) {
  switch (height) {
    case 8: return kitRomFont8 + ch * 8;
    case 14: return kitRomFont14 + ch * 14;
    case 16: return kitRomFont16 + ch * 16;
    default: return nullptr;
  }
}

namespace {

int cellHeight(int16_t size) {
  switch (size) {
    case kitRom8x8: return 8;
    case kitRom8x14: return 14;
    default: return 16;
  }
}

bool validJustify(int16_t j) { return j == 1 || j == 2 || j == 4; }

}  // namespace

int16_t setRomFont(int16_t size, int16_t transparent) {
  if (size != kitRom8x8 && size != kitRom8x14 && size != kitRom8x16) return kitErrBadArg;
  kitState.romSize = size;
  kitState.romTransparent = transparent ? 1 : 0;
  return 0;
}

int16_t getRomFont(int16_t* size, int16_t* transparent) {
  if (!size || !transparent) return kitErrBadArg;
  *size = kitState.romSize;
  *transparent = kitState.romTransparent;
  return 0;
}

int16_t setTextJustify(int16_t horizontal, int16_t vertical) {
  if (!validJustify(horizontal) || !validJustify(vertical)) return kitErrBadArg;
  kitState.justifyH = horizontal;
  kitState.justifyV = vertical;
  return 0;
}

int16_t getTextJustify(int16_t* horizontal, int16_t* vertical) {
  if (!horizontal || !vertical) return kitErrBadArg;
  *horizontal = kitState.justifyH;
  *vertical = kitState.justifyV;
  return 0;
}

// The pen stays where it is: callers place every string with moveTo.
int16_t drawRomText(const char* text) {
  if (!kitState.graphicsMode) return kitErrNoGraphics;
  if (!text) return kitErrBadArg;
  const int height = cellHeight(kitState.romSize);
  const size_t length = std::strlen(text);
  const long width = static_cast<long>(length) * 8;
  // Convert the pen before justifying, because the text size is in pixels. Five characters centred
  // both ways at height 14 move it 20 left and 7 up.
  long x = kitState.worldMode ? worldToDisplayX(kitState.penX) : kitState.penX;
  long y = kitState.worldMode ? worldToDisplayY(kitState.penY) : kitState.penY;
  if (kitState.justifyH == 2) x -= width / 2;
  if (kitState.justifyH == 4) x -= width;
  if (kitState.justifyV == 2) y -= height / 2;
  if (kitState.justifyV == 4) y -= height;
  if (y >= kitScreen.height || y + height <= 0) return 0;

  const auto ink = static_cast<uint8_t>(kitState.colour);
  const auto paper = static_cast<uint8_t>(kitState.backColour);
  const bool opaque = kitState.romTransparent == 0;
  const int16_t mode = kitState.writeMode;
  for (size_t i = 0; i < length; ++i) {
    const long cx = x + static_cast<long>(i) * 8;
    // Later cells lie further right, so stop here; a cell left of the screen is only skipped,
    // since later ones may show. From x = -20, the third cell, at -4, is the first drawn.
    if (cx >= kitScreen.width) break;
    if (cx + 8 <= 0) continue;
    const uint8_t* glyph = romGlyph(static_cast<int16_t>(height), static_cast<uint8_t>(text[i]));
    KitRect changed{0, 0, -1, -1};  // marked once per character
    for (int row = 0; row < height; ++row)
      rasterBits(static_cast<int>(cx), static_cast<int>(y + row), glyph + row, 0, 8, ink, paper,
                 opaque, mode, &changed);
    // The rectangle starts inverted, so a character that changed nothing marks nothing.
    if (changed.x1 >= changed.x0) rasterMarkDirty(changed.x0, changed.y0, changed.x1, changed.y1);
  }
  return 0;
}
