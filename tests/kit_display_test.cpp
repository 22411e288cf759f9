// SPDX-License-Identifier: GPL-3.0-or-later
// Display modes, the palette and the raster writes' dirty tracking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/device/headless.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

struct ModeCase {
  int16_t type;
  int width, height, colours, paletteType;
};

const ModeCase kModes[] = {
    {40, 1024, 768, 256, 5}, {26, 1024, 768, 256, 5}, {28, 1024, 768, 256, 5},
    {29, 1024, 768, 256, 5}, {30, 1024, 768, 256, 5}, {35, 1024, 768, 256, 5},
    {39, 800, 600, 256, 5},  {13, 800, 600, 256, 5},  {27, 800, 600, 256, 5},
    {21, 800, 600, 256, 5},  {25, 800, 600, 256, 5},  {34, 800, 600, 256, 5},
    {37, 640, 480, 256, 5},  {12, 640, 480, 256, 5},  {17, 640, 480, 256, 5},
    {20, 640, 480, 256, 5},  {24, 640, 480, 256, 5},  {33, 640, 480, 256, 5},
    {38, 800, 600, 16, 4},   {10, 800, 600, 16, 4},   {14, 800, 600, 16, 4},
    {18, 800, 600, 16, 4},   {22, 800, 600, 16, 4},   {31, 800, 600, 16, 4},
    {7, 640, 480, 16, 4},    {5, 640, 350, 16, 3},
};

bool dirtyEmpty() { return kitScreen.dirty.x1 < kitScreen.dirty.x0; }

// Presents what is pending so that the dirty rectangle starts empty.
void settle() { kitPoll(0); }

class Display : public ::testing::Test {
 protected:
  void TearDown() override { setGraphicsMode(0); }
};

TEST_F(Display, EveryListedModeOpensAFramebufferOfItsSize) {
  for (const ModeCase& m : kModes) {
    SCOPED_TRACE(m.type);
    EXPECT_EQ(verifyDisplayType(m.type), 0);
    EXPECT_EQ(getPaletteType(m.type), m.paletteType);
    ASSERT_EQ(setDisplayType(m.type), 0);
    EXPECT_EQ(getMaxX(), m.width - 1);  // known before the mode is opened
    ASSERT_EQ(setGraphicsMode(1), 0);
    EXPECT_EQ(isGraphicsMode(), 1);
    EXPECT_EQ(getDisplayType(), m.type);
    EXPECT_EQ(kitScreen.width, m.width);
    EXPECT_EQ(kitScreen.height, m.height);
    EXPECT_EQ(getMaxX(), m.width - 1);
    EXPECT_EQ(getMaxY(), m.height - 1);
    EXPECT_EQ(getMaxColour(), m.colours - 1);
    std::vector<uint8_t> zero(static_cast<size_t>(m.width) * m.height, 0);
    EXPECT_EQ(std::memcmp(kitScreen.pixels, zero.data(), zero.size()), 0);
    EXPECT_EQ(std::memcmp(kitScreen.palette, kitStandardPalette, 48), 0);
    // The fresh world maps one unit to one pixel.
    EXPECT_EQ(worldToDisplayX(static_cast<int16_t>(m.width / 2)), m.width / 2);
    EXPECT_EQ(displayToWorldY(static_cast<int16_t>(m.height - 1)), m.height - 1);
    ASSERT_EQ(setGraphicsMode(0), 0);
    EXPECT_EQ(isGraphicsMode(), 0);
    EXPECT_EQ(kitScreen.pixels, nullptr);
  }
}

TEST_F(Display, UnlistedTypesAreRefused) {
  for (int16_t type : {0, 1, 2, 3, 4, 6, 8, 9, 11, 15, 16, 19, 23, 32, 36, 41, -1, 255}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(verifyDisplayType(type), kitErrDisplayType);
    EXPECT_EQ(setDisplayType(type), kitErrDisplayType);
    EXPECT_LT(getPaletteType(type), 0);
  }
  EXPECT_EQ(setGraphicsMode(2), kitErrBadArg);
}

TEST_F(Display, DrawingOutsideGraphicsModeIsRefused) {
  ASSERT_EQ(setGraphicsMode(0), 0);
  uint8_t rgb[768] = {};
  KitImage image{};
  ASSERT_EQ(createImage(0, &image, 37, 4, 4), 0);  // images need no screen
  EXPECT_EQ(clearDisplay(0, 0), kitErrNoGraphics);
  EXPECT_EQ(setDisplayPalette(rgb), kitErrNoGraphics);
  EXPECT_EQ(drawLine(0, 0, 5, 5), kitErrNoGraphics);
  EXPECT_EQ(drawRect(0, 0, 5, 5, 3), kitErrNoGraphics);
  EXPECT_EQ(drawBevelBox(0, 0, 5, 5, 15, 8, 1, 0), kitErrNoGraphics);
  EXPECT_EQ(drawCircle(5, 5, 3, 1), kitErrNoGraphics);
  EXPECT_EQ(floodFill(5, 5, 1), kitErrNoGraphics);
  EXPECT_EQ(drawRomText("x"), kitErrNoGraphics);
  EXPECT_EQ(copyImageToScreen(&image, 0, 0, 0, 0, 3, 3, 0), kitErrNoGraphics);
  EXPECT_EQ(fadePalette(rgb, 0, 16, 1, kitFadeOut), kitErrNoGraphics);
  EXPECT_EQ(clearWithEffect(0, 0, 5, 5, 1, 2), kitErrNoGraphics);
  EXPECT_EQ(destroyImage(&image), 0);
}

TEST_F(Display, PaletteWritesAreClampedToTheModeAndMarkChangesOnly) {
  ASSERT_EQ(setDisplayType(7), 0);  // 16 colours
  ASSERT_EQ(setGraphicsMode(1), 0);
  uint8_t rgb[768];
  for (int i = 0; i < 768; ++i) rgb[i] = static_cast<uint8_t>(i * 7);
  settle();
  EXPECT_FALSE(kitScreen.paletteChanged);
  // Entries 10..15 take rgb's first six; the rest of the request lies beyond the mode.
  ASSERT_EQ(setDisplayPalette(rgb, 10, 100), 0);
  EXPECT_TRUE(kitScreen.paletteChanged);
  EXPECT_EQ(std::memcmp(kitScreen.palette + 30, rgb, 18), 0);
  EXPECT_EQ(std::memcmp(kitScreen.palette, kitStandardPalette, 30), 0);
  EXPECT_EQ(kitScreen.palette[16 * 3], 0);
  uint8_t out[768];
  ASSERT_EQ(getDisplayPalette(out), 0);
  EXPECT_EQ(std::memcmp(out, kitScreen.palette, 768), 0);
  settle();
  ASSERT_EQ(setDisplayPalette(rgb, 10, 6), 0);  // the same values again
  EXPECT_FALSE(kitScreen.paletteChanged);
  ASSERT_EQ(setDisplayPalette(rgb, 16, 1), 0);  // wholly beyond the mode
  EXPECT_FALSE(kitScreen.paletteChanged);
  EXPECT_EQ(setDisplayPalette(nullptr), kitErrBadArg);
  EXPECT_EQ(setDisplayPalette(rgb, -1, 4), kitErrBadArg);
}

TEST_F(Display, SixteenColourModesKeepOnlyTheLowFourBits) {
  ASSERT_EQ(setDisplayType(5), 0);
  ASSERT_EQ(setGraphicsMode(1), 0);
  ASSERT_EQ(clearDisplay(0x1C, 0), 0);
  EXPECT_EQ(rasterGet(0, 0), 0x0C);
  ASSERT_EQ(setColour(0xF3), 0);
  ASSERT_EQ(drawLine(0, 1, 9, 1), 0);
  EXPECT_EQ(rasterGet(5, 1), 0x03);
}

TEST_F(Display, RasterWritesMarkOnlyPixelsThatChange) {
  ASSERT_EQ(setDisplayType(37), 0);
  ASSERT_EQ(setGraphicsMode(1), 0);
  ASSERT_EQ(clearDisplay(1, 0), 0);
  settle();
  ASSERT_EQ(clearDisplay(1, 0), 0);  // nothing changes
  EXPECT_TRUE(dirtyEmpty());
  setFillStyle(0, 1, 0);
  ASSERT_EQ(drawRect(10, 10, 50, 50, 2), 0);
  EXPECT_TRUE(dirtyEmpty());

  rasterSpan(20, 60, 7, 1, kitReplace);  // all equal but one in the middle
  kitScreen.pixels[7 * 640 + 33] = 9;
  rasterSpan(20, 60, 7, 1, kitReplace);
  EXPECT_EQ(kitScreen.dirty.x0, 33);
  EXPECT_EQ(kitScreen.dirty.x1, 33);
  EXPECT_EQ(kitScreen.dirty.y0, 7);
  EXPECT_EQ(kitScreen.dirty.y1, 7);
  rasterPixel(100, 200, 4, kitReplace);
  EXPECT_EQ(kitScreen.dirty.x1, 100);
  EXPECT_EQ(kitScreen.dirty.y1, 200);
  settle();
  rasterSpan(0, 639, 3, 0, kitXor);  // exclusive-or with 0 changes nothing
  rasterPixel(-1, 5, 3, kitReplace);
  rasterSpan(640, 700, 5, 3, kitReplace);
  rasterSpan(10, 5, 5, 3, kitReplace);
  EXPECT_TRUE(dirtyEmpty());
  EXPECT_EQ(rasterGet(-1, 0), 0);
  EXPECT_EQ(rasterGet(0, 480), 0);
}

// The change search skips equal pixels in blocks; any odd span and mismatch place must still
// give exactly the changed stretch, for spans and for image rows alike.
TEST_F(Display, ChangedStretchIsExactWhereverItLies) {
  ASSERT_EQ(setDisplayType(37), 0);
  ASSERT_EQ(setGraphicsMode(1), 0);
  KitImage row{};
  ASSERT_EQ(createImage(0, &row, 37, 48, 1), 0);
  for (int x0 : {0, 3, 8}) {
    for (int length : {1, 7, 8, 9, 17, 33}) {
      const int x1 = x0 + length - 1;
      for (int a = x0; a <= x1; ++a) {
        for (int b : {a, x1, (a + x1) / 2}) {
          SCOPED_TRACE(testing::Message() << x0 << ".." << x1 << " changes at " << a << ", " << b);
          clearDisplay(2, 0);
          kitPoll(0);
          kitScreen.pixels[10 * 640 + a] = 9;
          kitScreen.pixels[10 * 640 + b] = 9;
          rasterSpan(x0, x1, 10, 2, kitReplace);
          EXPECT_EQ(kitScreen.dirty.x0, std::min(a, b));
          EXPECT_EQ(kitScreen.dirty.x1, std::max(a, b));
          EXPECT_EQ(rasterGet(a, 10), 2);
          EXPECT_EQ(rasterGet(b, 10), 2);

          kitPoll(0);
          std::memset(row.pixels, 2, 48);
          row.pixels[a] = 5;
          row.pixels[b] = 6;
          ASSERT_EQ(copyImageToScreen(&row, 0, 0, 0, 20, static_cast<int16_t>(x1), 20, 0), 0);
          EXPECT_EQ(kitScreen.dirty.x0, std::min(a, b));
          EXPECT_EQ(kitScreen.dirty.x1, std::max(a, b));
          EXPECT_EQ(rasterGet(b, 20), 6);
        }
      }
    }
  }
  destroyImage(&row);
}

// Glyph rows go eight pixels at a step; every start bit, length, clip, colour pair and mode
// must give exactly what a pixel-by-pixel write gives, and the changed stretch of the row.
TEST_F(Display, BitRowsMatchAPixelByPixelWrite) {
  ASSERT_EQ(setDisplayType(37), 0);  // 640 wide
  ASSERT_EQ(setGraphicsMode(1), 0);
  const uint8_t bits[6] = {0xA5, 0x3C, 0xFF, 0x00, 0x81, 0x5A};
  uint32_t seed = 7;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int trial = 0; trial < 3000; ++trial) {
    // A third of the rows fit in one byte, as narrow glyph rows do.
    const int firstBit = trial % 3 == 0 ? 8 * static_cast<int>(next() % 2) : static_cast<int>(next() % 9);
    const int count = trial % 3 == 0 ? 1 + static_cast<int>(next() % 8) : 1 + static_cast<int>(next() % 39);
    const int xs[] = {-20, -3, 0, 5, 300, 600, 610, 636};
    const int x = xs[next() % 8];
    const uint8_t ink = static_cast<uint8_t>(next() % 4), paper = static_cast<uint8_t>(next() % 4);
    const bool opaque = next() % 2 == 0;
    const int16_t mode = next() % 2 == 0 ? kitReplace : kitXor;
    SCOPED_TRACE(testing::Message() << "bit " << firstBit << " count " << count << " x " << x
                                    << " ink " << int(ink) << " paper " << int(paper)
                                    << (opaque ? " opaque" : " clear") << " mode " << mode);
    uint8_t* row = kitScreen.pixels + 9 * 640;
    for (int i = 0; i < 640; ++i) row[i] = static_cast<uint8_t>(next() % 4);
    std::vector<uint8_t> expected(row, row + 640);
    int lo = 640, hi = -1;
    for (int i = 0; i < count; ++i) {
      const int px = x + i, bit = firstBit + i;
      if (px < 0 || px >= 640) continue;
      const bool set = (bits[bit >> 3] >> (7 - (bit & 7))) & 1;
      if (!set && !opaque) continue;
      const uint8_t c = set ? ink : paper;
      const uint8_t v = mode == kitXor ? static_cast<uint8_t>(expected[px] ^ c) : c;
      if (v != expected[px]) lo = std::min(lo, px), hi = std::max(hi, px);
      expected[px] = v;
    }
    kitClearDirty();
    rasterBits(x, 9, bits, firstBit, count, ink, paper, opaque, mode);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), row));
    if (hi < 0) {
      ASSERT_TRUE(dirtyEmpty());
    } else {
      ASSERT_EQ(kitScreen.dirty.x0, lo);
      ASSERT_EQ(kitScreen.dirty.x1, hi);
      ASSERT_EQ(kitScreen.dirty.y0, 9);
    }
  }
  kitClearDirty();
}

// Changes far apart are kept as separate boxes, so one echoed character is presented as its
// own cell; rows of one cell, and cells side by side, make one box; past the box limit the
// boxes grow, and every change stays inside one of them.
TEST_F(Display, DistantChangesStayInSeparateBoxes) {
  ASSERT_EQ(setDisplayType(37), 0);
  ASSERT_EQ(setGraphicsMode(1), 0);
  settle();
  setRomFont(kitRom8x16, 0);
  setColour(15);
  setBackColour(1);
  moveTo(100, 400);
  drawRomText("ab");  // two cells side by side
  rasterSpan(500, 520, 20, 4, kitReplace);  // far away, above
  ASSERT_EQ(kitScreen.partCount, 2);
  const KitRect echo = kitScreen.parts[0];
  EXPECT_EQ(echo.x0, 100);
  EXPECT_LE(echo.x1, 115);
  EXPECT_GE(echo.y0, 400);
  EXPECT_LE(echo.y1, 415);
  EXPECT_EQ(kitScreen.parts[1].x0, 500);
  EXPECT_EQ(kitScreen.parts[1].y1, 20);
  EXPECT_EQ(kitScreen.dirty.y0, 20);  // the bounding box still holds both
  EXPECT_EQ(kitScreen.dirty.y1, echo.y1);

  settle();
  EXPECT_EQ(kitScreen.partCount, 0);
  std::vector<std::pair<int, int>> dots;
  for (int i = 0; i < 20; ++i) dots.push_back({(i * 97) % 620, (i * 53) % 470});
  for (auto [x, y] : dots) rasterPixel(x, y, 7, kitReplace);
  EXPECT_EQ(kitScreen.partCount, KitScreen::maxParts);
  for (auto [x, y] : dots) {
    bool inside = false;
    for (int i = 0; i < kitScreen.partCount; ++i) {
      const KitRect& r = kitScreen.parts[i];
      inside = inside || (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1);
    }
    EXPECT_TRUE(inside) << x << "," << y;
  }
  settle();
}

// A present sends only what differs from the frame last shown: a panel cleared and drawn
// again as it was sends nothing, and with one character changed, only that character.
TEST_F(Display, RedrawingWhatIsShownPresentsOnlyWhatDiffers) {
  ASSERT_EQ(setDisplayType(37), 0);
  ASSERT_EQ(setGraphicsMode(1), 0);
  setRomFont(kitRom8x16, 0);
  setColour(15);
  setBackColour(1);
  auto panel = [](const char* text) {
    setFillStyle(0, 1, 0);
    drawRect(20, 400, 400, 440, 2);
    moveTo(30, 410);
    drawRomText(text);
  };
  panel("Speed 23  Errors 4");
  settle();
  const long before = headlessPresentCount();
  panel("Speed 23  Errors 4");
  EXPECT_FALSE(dirtyEmpty());  // pixels were written over...
  settle();
  EXPECT_EQ(headlessPresentCount(), before);  // ...but nothing looks different

  panel("Speed 23  Errors 5");
  settle();
  ASSERT_EQ(headlessPresentCount(), before + 1);
  KitRect sent[8];
  bool palette = true;
  ASSERT_EQ(headlessLastPresent(sent, 8, &palette), 1);
  EXPECT_FALSE(palette);
  const int cellX = 30 + 17 * 8;  // the 18th character
  EXPECT_GE(sent[0].x0, cellX);
  EXPECT_LE(sent[0].x1, cellX + 7);
  EXPECT_GE(sent[0].y0, 410);
  EXPECT_LE(sent[0].y1, 425);

  // A palette change still sends everything marked, and what is shown follows the frame.
  uint8_t rgb[3] = {10, 20, 30};
  setDisplayPalette(rgb, 1, 1);
  panel("Speed 24  Errors 5");
  settle();
  ASSERT_GE(headlessLastPresent(sent, 8, &palette), 1);
  EXPECT_TRUE(palette);
  panel("Speed 24  Errors 5");
  const long after = headlessPresentCount();
  settle();
  EXPECT_EQ(headlessPresentCount(), after);
}

}  // namespace
