// SPDX-License-Identifier: GPL-3.0-or-later
// ROM-font text: the glyph tables, cell drawing and justification.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

// Starts inside out, so the first painted pixel sets all four edges. If nothing was painted, x1
// and y1 stay -1 and the comparisons in the tests fail. The right and bottom edges are inclusive.
struct Box {
  int x0 = 9999, y0 = 9999, x1 = -1, y1 = -1;
};

// The rectangle of pixels that differ from the background colour.
Box paintedBox(uint8_t background) {
  Box b;
  for (int y = 0; y < kitScreen.height; ++y)
    for (int x = 0; x < kitScreen.width; ++x)
      if (rasterGet(x, y) != background) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

class RomText : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(setDisplayType(37), 0);
    ASSERT_EQ(setGraphicsMode(1), 0);
  }
  // Leaves graphics mode so that the screen set up here does not carry over into the next test.
  void TearDown() override { setGraphicsMode(0); }
};

// Needs no fixture, since the glyph tables can be read without a graphics screen.
TEST(RomGlyphs, EverySetHasDistinctPrintableGlyphs) {
  for (int16_t height : {8, 14, 16}) {
    SCOPED_TRACE(height);
    std::set<std::vector<uint8_t>> seen;
    for (int c = 33; c < 127; ++c) {
      const uint8_t* g = romGlyph(height, static_cast<uint8_t>(c));
      ASSERT_NE(g, nullptr);
      std::vector<uint8_t> rows(g, g + height);
      EXPECT_NE(rows, std::vector<uint8_t>(height, 0)) << "code " << c;
      // insert reports false in second when the same rows are already in the set, which catches
      // two codes sharing one picture.
      EXPECT_TRUE(seen.insert(rows).second) << "code " << c << " repeats another glyph";
    }
    const uint8_t* space = romGlyph(height, ' ');
    EXPECT_EQ(std::vector<uint8_t>(space, space + height), std::vector<uint8_t>(height, 0));
    const uint8_t* block = romGlyph(height, 219);
    EXPECT_EQ(std::vector<uint8_t>(block, block + height), std::vector<uint8_t>(height, 0xFF));
    // Line drawing reaches the cell edges so that neighbouring cells join.
    const uint8_t* cross = romGlyph(height, 197);
    EXPECT_NE(cross[0], 0);
    EXPECT_NE(cross[height - 1], 0);
  }
  // Only heights with a glyph set give a pointer; callers must be ready for null with others.
  EXPECT_EQ(romGlyph(12, 'A'), nullptr);
}

TEST_F(RomText, CellsCarryTheGlyphBitsInPenAndBackColour) {
  // Background 1, pen 14 and cell colour 4 all differ, so each pixel shows whether it was left
  // alone, inked or filled.
  clearDisplay(1, 0);
  setColour(14);
  setBackColour(4);
  ASSERT_EQ(setRomFont(kitRom8x16, 0), 0);
  setTextJustify(1, 1);
  moveTo(3, 5);
  ASSERT_EQ(drawRomText("Ag"), 0);
  for (int c = 0; c < 2; ++c) {
    const uint8_t* g = romGlyph(16, static_cast<uint8_t>("Ag"[c]));
    for (int row = 0; row < 16; ++row)
      for (int col = 0; col < 8; ++col)
        ASSERT_EQ(rasterGet(3 + c * 8 + col, 5 + row), (g[row] & (0x80 >> col)) ? 14 : 4)
            << c << " " << row << " " << col;
  }
  // The two cells cover x 3 to 18, so 2 and 19 are the first columns outside and must keep the
  // background.
  EXPECT_EQ(rasterGet(2, 5), 1);
  EXPECT_EQ(rasterGet(19, 5), 1);

  // Transparent cells leave the background where the glyph has no ink.
  clearDisplay(1, 0);
  ASSERT_EQ(setRomFont(kitRom8x14, 1), 0);
  moveTo(0, 0);
  drawRomText("A");
  const uint8_t* a = romGlyph(14, 'A');
  for (int row = 0; row < 14; ++row)
    for (int col = 0; col < 8; ++col)
      ASSERT_EQ(rasterGet(col, row), (a[row] & (0x80 >> col)) ? 14 : 1);
  int16_t size, transparent;
  getRomFont(&size, &transparent);
  EXPECT_EQ(size, kitRom8x14);
  EXPECT_EQ(transparent, 1);
}

TEST_F(RomText, JustificationPlacesTheTextAroundThePen) {
  struct Case {
    int16_t size, h, v;
    int x0, y0;  // top-left of the cells for "ABCD" (32 pixels wide) at the pen (100, 100)
    int height;
  };
  // Horizontally 1, 2 and 4 put the pen at the left, centre and right of the text; vertically at
  // the top, middle and bottom. Centred 8x14 text starts at 100 - 16 = 84 and 100 - 7 = 93.
  const Case cases[] = {
      {kitRom8x16, 1, 1, 100, 100, 16}, {kitRom8x16, 2, 1, 84, 100, 16},
      {kitRom8x16, 4, 1, 68, 100, 16},  {kitRom8x16, 1, 2, 100, 92, 16},
      {kitRom8x16, 2, 2, 84, 92, 16},   {kitRom8x16, 4, 4, 68, 84, 16},
      {kitRom8x14, 2, 2, 84, 93, 14},   {kitRom8x14, 1, 4, 100, 86, 14},
      {kitRom8x8, 4, 2, 68, 96, 8},
  };
  // Opaque cells in a colour other than the background make paintedBox measure whole cells, not
  // just the ink of the letters.
  setBackColour(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.h << " " << c.v);
    clearDisplay(1, 0);
    ASSERT_EQ(setRomFont(c.size, 0), 0);
    ASSERT_EQ(setTextJustify(c.h, c.v), 0);
    moveTo(100, 100);
    ASSERT_EQ(drawRomText("ABCD"), 0);
    const Box b = paintedBox(1);
    EXPECT_EQ(b.x0, c.x0);
    EXPECT_EQ(b.y0, c.y0);
    EXPECT_EQ(b.x1, c.x0 + 31);
    EXPECT_EQ(b.y1, c.y0 + c.height - 1);
  }
  int16_t h, v;
  getTextJustify(&h, &v);
  // The last case set 4 and 2, which read back as 42.
  EXPECT_EQ(h * 10 + v, 42);
  EXPECT_EQ(setTextJustify(3, 1), kitErrBadArg);
  EXPECT_EQ(setRomFont(4, 0), kitErrBadArg);
  EXPECT_EQ(drawRomText(nullptr), kitErrBadArg);
}

TEST_F(RomText, WorldModeConvertsThePenAndEdgesClip) {
  setViewport(0, 0, 639, 479);
  setWorld(0, 0, 1024, 768);
  setWorldMode(1);
  clearDisplay(1, 0);
  setBackColour(4);
  setRomFont(kitRom8x16, 0);
  setTextJustify(2, 2);
  // 512 * 640 / 1024 = 320 and 718 * 480 / 768 = 448.75, rounded to 449. "AB" is 16 by 16 pixels,
  // so centring takes 8 off each: the cells start at (312, 441).
  moveTo(512, 718);  // the error box's text centre: pixel (320, 449)
  drawRomText("AB");
  Box b = paintedBox(1);
  EXPECT_EQ(b.x0, 312);
  EXPECT_EQ(b.y0, 441);
  EXPECT_EQ(b.x1, 327);
  EXPECT_EQ(b.y1, 456);
  // Back to pixel coordinates, since the positions below are meant as pixels.
  setWorldMode(0);

  clearDisplay(1, 0);
  setTextJustify(1, 1);
  // -12 and 636 leave the text partly on screen, and -9 and 470 do the same vertically. The 16-bit
  // extremes would wrap round to the other side if the text's 96-pixel width were added in 16
  // bits.
  for (int16_t x : {-32768, -12, 636, 32767})
    for (int16_t y : {-32768, -9, 470, 32767}) {
      moveTo(x, y);
      ASSERT_EQ(drawRomText("Clipped text"), 0);
    }
  b = paintedBox(1);
  EXPECT_GE(b.x0, 0);
  // Only the corners' cells can show: nothing may wrap into the middle of the screen.
  for (int y = 10; y < 460; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(rasterGet(x, y), 1) << x << "," << y;
}

}  // namespace
