// SPDX-License-Identifier: GPL-3.0-or-later
// Pen and shapes on a 640 x 480 x 256 framebuffer: bevel rings, exclusive-or reversibility,
// the highlight, flood fill, polygon and circle fills, and clipping at the framebuffer edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

constexpr int W = 640, H = 480;

using Screen = std::vector<uint8_t>;

Screen snapshot() { return Screen(kitScreen.pixels, kitScreen.pixels + W * H); }
uint8_t px(int x, int y) { return rasterGet(x, y); }

class Shapes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(setDisplayType(37), 0);
    ASSERT_EQ(setGraphicsMode(1), 0);
  }
  void TearDown() override { setGraphicsMode(0); }
};

// Something to draw over: stripes of several colours.
void busyBackground() {
  for (int y = 0; y < H; ++y) rasterSpan(0, W - 1, y, static_cast<uint8_t>(1 + (y / 7) % 13), kitReplace);
}

TEST_F(Shapes, BevelBoxHasABlackRingBevelRingsAndAFilledInside) {
  clearDisplay(1, 0);
  setFillStyle(0, 7, 0);
  ASSERT_EQ(drawBevelBox(10, 10, 30, 25, 15, 8, 2, 0), 0);
  // Across the middle row and down the middle column.
  const uint8_t row[] = {0, 15, 15, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 0};
  for (int i = 0; i < 21; ++i) EXPECT_EQ(px(10 + i, 17), row[i]) << "x " << 10 + i;
  const uint8_t col[] = {0, 15, 15, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(px(20, 10 + i), col[i]) << "y " << 10 + i;
  // The light rings own the top-left corner, the dark ones the other three.
  EXPECT_EQ(px(10, 10), 0);
  EXPECT_EQ(px(11, 11), 15);
  EXPECT_EQ(px(29, 11), 8);
  EXPECT_EQ(px(11, 24), 8);
  EXPECT_EQ(px(9, 17), 1);
  EXPECT_EQ(px(31, 17), 1);

  ASSERT_EQ(drawBevelBox(10, 10, 30, 25, 15, 8, 2, 1), 0);  // pressed: colours swap
  EXPECT_EQ(px(11, 17), 8);
  EXPECT_EQ(px(29, 17), 15);
  EXPECT_EQ(px(20, 11), 8);
  EXPECT_EQ(px(20, 24), 15);
}

TEST_F(Shapes, FramedRectAndSquare) {
  setFillStyle(0, 7, 0);
  ASSERT_EQ(drawFramedRect(5, 5, 15, 12, 3, 15, 8), 0);
  EXPECT_EQ(px(5, 5), 15);
  EXPECT_EQ(px(14, 5), 15);
  EXPECT_EQ(px(15, 5), 8);
  EXPECT_EQ(px(5, 11), 15);
  EXPECT_EQ(px(5, 12), 8);
  EXPECT_EQ(px(15, 12), 8);
  EXPECT_EQ(px(10, 8), 7);
  EXPECT_EQ(px(16, 8), 0);
  ASSERT_EQ(drawFramedSquare(100, 100, 10, 1, 9, 1), 0);
  EXPECT_EQ(px(100, 105), 9);
  EXPECT_EQ(px(110, 105), 1);
  EXPECT_EQ(px(105, 110), 1);
  EXPECT_EQ(px(105, 105), 0);  // outline only
}

TEST_F(Shapes, HighlightInvertsTheInsideAndKeepsTheBorder) {
  busyBackground();
  const Screen before = snapshot();
  const auto toggle = [] {
    setColour(7);
    setWriteMode(kitXor);
    setFillStyle(0, 7, 0);
    drawRect(50, 40, 120, 90, 2);
    drawRect(50, 40, 120, 90, 1);
    setWriteMode(kitReplace);
  };
  toggle();
  for (int y = 39; y <= 91; ++y)
    for (int x = 49; x <= 121; ++x) {
      const bool inside = x > 50 && x < 120 && y > 40 && y < 90;
      const uint8_t was = before[y * W + x];
      ASSERT_EQ(px(x, y), inside ? was ^ 7 : was) << x << "," << y;
    }
  toggle();
  EXPECT_EQ(snapshot(), before);
}

// Each shape drawn twice in exclusive-or mode leaves the screen as it was; the first drawing
// must have changed something.
TEST_F(Shapes, ExclusiveOrTwiceRestoresTheScreen) {
  const int16_t star[] = {100, 20, 147, 165, 24, 75, 176, 75, 53, 165};
  const std::vector<std::pair<const char*, std::function<void()>>> shapes = {
      {"line", [] { drawLine(3, 400, 600, 17); }},
      {"steep line", [] { drawLine(300, 0, 310, 479); }},
      {"rect outline", [] { drawRect(10, 10, 200, 100, 1); }},
      {"rect fill", [] { drawRect(10, 10, 200, 100, 2); }},
      {"rect both", [] { drawRect(10, 10, 200, 100, 3); }},
      {"one-pixel rect", [] { drawRect(7, 7, 7, 7, 1); }},
      {"flat rect", [] { drawRect(7, 9, 70, 9, 1); }},
      {"framed", [] { drawFramedRect(30, 30, 90, 80, 3, 15, 8); }},
      {"bevel", [] { drawBevelBox(200, 200, 300, 260, 15, 8, 3, 0); }},
      {"circle outline", [] { drawCircle(320, 240, 50, 1); }},
      {"circle filled", [] { drawCircle(320, 240, 50, 3); }},
      {"ellipse", [] { setAspect(137); drawCircle(320, 240, 80, 1); setAspect(100); }},
      {"star", [&] { drawPolygon(5, star, 3); }},
      {"text", [] { moveTo(40, 300); drawRomText("Exclusive or"); }},
      {"hatched", [] { setFillStyle(5, 12, 0); drawRect(400, 300, 500, 400, 2); setFillStyle(0, 14, 0); }},
  };
  busyBackground();
  const Screen before = snapshot();
  setColour(11);
  setFillStyle(0, 14, 0);
  setWriteMode(kitXor);
  for (const auto& [name, draw] : shapes) {
    SCOPED_TRACE(name);
    draw();
    EXPECT_NE(snapshot(), before);
    draw();
    EXPECT_EQ(snapshot(), before);
  }
}

// On a blank screen an exclusive-or outline must look like the replace one: a pixel written
// twice would vanish.
TEST_F(Shapes, OutlinesWriteEachPixelOnce) {
  const int16_t tri[] = {10, 10, 200, 40, 60, 300, 10, 10};  // closed by a repeated point
  const std::vector<std::pair<const char*, std::function<void()>>> outlines = {
      {"rect", [] { drawRect(20, 20, 300, 200, 1); }},
      {"framed", [] { drawFramedRect(20, 20, 300, 200, 1, 3, 3); }},
      {"bevel", [] { setFillStyle(0, 0, 1); drawBevelBox(20, 20, 300, 200, 3, 3, 4, 0); }},
      {"circle", [] { drawCircle(300, 200, 120, 1); }},
      {"small circle", [] { drawCircle(300, 200, 2, 1); }},
      {"ellipse", [] { setAspect(240); drawCircle(300, 200, 120, 1); setAspect(100); }},
      {"triangle", [&] { drawPolygon(4, tri, 1); }},
  };
  setColour(3);
  for (const auto& [name, draw] : outlines) {
    SCOPED_TRACE(name);
    clearDisplay(0, 0);
    setWriteMode(kitReplace);
    draw();
    const Screen replaced = snapshot();
    clearDisplay(0, 0);
    setWriteMode(kitXor);
    draw();
    EXPECT_EQ(snapshot(), replaced);
  }
  setWriteMode(kitReplace);
}

TEST_F(Shapes, FloodFillStopsAtItsBorderColour) {
  clearDisplay(0, 0);
  setColour(4);
  drawRect(20, 20, 60, 60, 1);
  drawLine(40, 20, 40, 60);  // splits the box in two
  setFillStyle(0, 2, 0);
  ASSERT_EQ(floodFill(30, 30, 4), 0);
  EXPECT_EQ(px(21, 21), 2);
  EXPECT_EQ(px(39, 59), 2);
  EXPECT_EQ(px(41, 30), 0);  // the other half
  EXPECT_EQ(px(20, 30), 4);
  EXPECT_EQ(px(19, 30), 0);
  EXPECT_EQ(px(0, 0), 0);

  // Filling with the colour already there, or with a pattern, still ends and stays inside.
  setFillStyle(0, 0, 0);
  ASSERT_EQ(floodFill(50, 50, 4), 0);
  EXPECT_EQ(px(50, 50), 0);
  setFillStyle(6, 9, 1);
  ASSERT_EQ(floodFill(50, 50, 4), 0);
  EXPECT_EQ(px(48, 48) + px(49, 48), 9);  // half tone: one of two neighbours
  EXPECT_EQ(px(61, 50), 0);
  ASSERT_EQ(floodFill(20, 40, 4), 0);  // seed on the border: nothing
  EXPECT_EQ(px(20, 40), 4);
  ASSERT_EQ(floodFill(-5, 40, 4), 0);  // seed off the screen: nothing
}

TEST_F(Shapes, FloodFillCoversTheWholeScreenWithoutRecursion) {
  // A comb of vertical walls open at alternate ends makes one long winding region.
  clearDisplay(0, 0);
  setColour(15);
  for (int x = 2; x < W; x += 2) drawLine(static_cast<int16_t>(x), x % 4 ? 0 : 1,
                                          static_cast<int16_t>(x), x % 4 ? H - 2 : H - 1);
  setFillStyle(0, 5, 0);
  ASSERT_EQ(floodFill(0, 0, 15), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint8_t p = px(x, y);
      ASSERT_TRUE(p == 5 || p == 15) << x << "," << y;
    }
  EXPECT_EQ(px(W - 1, H - 1), 5);
}

TEST_F(Shapes, CircleFillFollowsRadiusAndAspect) {
  setFillStyle(0, 2, 0);
  ASSERT_EQ(drawCircle(100, 100, 20, 2), 0);
  EXPECT_EQ(px(100, 100), 2);
  EXPECT_EQ(px(120, 100), 2);
  EXPECT_EQ(px(121, 100), 0);
  EXPECT_EQ(px(100, 80), 2);
  EXPECT_EQ(px(100, 79), 0);
  EXPECT_EQ(px(114, 114), 2);
  EXPECT_EQ(px(115, 115), 0);
  ASSERT_EQ(setAspect(200), 0);  // tall pixels: half the rows
  ASSERT_EQ(drawCircle(300, 100, 20, 2), 0);
  EXPECT_EQ(px(300, 90), 2);
  EXPECT_EQ(px(300, 89), 0);
  EXPECT_EQ(px(320, 100), 2);

  // The outline is closed: a fill from the centre stays inside.
  clearDisplay(0, 0);
  setAspect(137);
  setColour(4);
  ASSERT_EQ(drawCircle(320, 240, 90, 1), 0);
  ASSERT_EQ(floodFill(320, 240, 4), 0);
  EXPECT_EQ(px(320, 240), 2);
  EXPECT_EQ(px(0, 0), 0);
  EXPECT_EQ(px(320, 240 - 70), 0);  // 90 * 100 / 137 = 66 rows up
}

TEST_F(Shapes, PolygonFillIsEvenOdd) {
  setFillStyle(0, 6, 0);
  const int16_t tri[] = {10, 10, 50, 10, 10, 50};
  ASSERT_EQ(drawPolygon(3, tri, 2), 0);
  EXPECT_EQ(px(10, 10), 6);
  EXPECT_EQ(px(20, 20), 6);
  EXPECT_EQ(px(45, 45), 0);
  EXPECT_EQ(px(9, 20), 0);
  // A five-pointed star drawn in one stroke: its centre lies inside twice, so stays empty.
  const int16_t star[] = {200, 20, 247, 165, 124, 75, 276, 75, 153, 165};
  ASSERT_EQ(drawPolygon(5, star, 2), 0);
  EXPECT_EQ(px(200, 100), 0);
  EXPECT_EQ(px(200, 40), 6);
  EXPECT_EQ(px(140, 78), 6);
  EXPECT_EQ(drawPolygon(0, star, 1), kitErrBadArg);
  EXPECT_EQ(drawPolygon(3, nullptr, 1), kitErrBadArg);
}

TEST_F(Shapes, LinesUseWorldUnitsAndLeaveThePenAtTheEnd) {
  setViewport(0, 0, W - 1, H - 1);
  setWorld(0, 0, 1024, 768);
  setWorldMode(1);
  setColour(9);
  ASSERT_EQ(drawLine(0, 384, 1024, 384), 0);  // y 240; x 0..640, clipped at 639
  int16_t x, y;
  getPosition(&x, &y);
  EXPECT_EQ(x, 1024);
  EXPECT_EQ(y, 384);
  for (int i = 0; i < W; ++i) ASSERT_EQ(px(i, 240), 9) << i;
  EXPECT_EQ(px(0, 241), 0);
  setFillStyle(0, 3, 0);
  ASSERT_EQ(drawRect(10, 678, 1014, 758, 2), 0);  // the error box band: x 6..634, y 424..474
  EXPECT_EQ(px(6, 424), 3);
  EXPECT_EQ(px(634, 474), 3);
  EXPECT_EQ(px(5, 424), 0);
  EXPECT_EQ(px(634, 475), 0);
  setWorldMode(0);
}

TEST_F(Shapes, FillPatternsOpaqueAndTransparent) {
  clearDisplay(1, 0);
  setBackColour(3);
  ASSERT_EQ(setFillStyle(6, 14, 0), 0);
  drawRect(0, 0, 7, 1, 2);
  EXPECT_EQ(px(0, 0), 14);
  EXPECT_EQ(px(1, 0), 3);
  EXPECT_EQ(px(0, 1), 3);
  EXPECT_EQ(px(1, 1), 14);
  ASSERT_EQ(setFillStyle(6, 14, 1), 0);
  drawRect(8, 0, 15, 1, 2);
  EXPECT_EQ(px(8, 0), 14);
  EXPECT_EQ(px(9, 0), 1);
  int16_t pattern, colour, transparent;
  getFillStyle(&pattern, &colour, &transparent);
  EXPECT_EQ(pattern * 10000 + colour * 10 + transparent, 60141);
}

// Whatever the coordinates, only the part on the framebuffer is drawn.
TEST_F(Shapes, ExtremeCoordinatesAreClipped) {
  const int16_t lo = -32768, hi = 32767;
  setColour(5);
  setFillStyle(0, 5, 0);
  ASSERT_EQ(drawRect(lo, lo, hi, hi, 1), 0);  // the outline lies off the screen
  EXPECT_EQ(snapshot(), Screen(W * H, 0));
  ASSERT_EQ(drawLine(lo, 5, hi, 5), 0);
  ASSERT_EQ(drawLine(lo, lo, hi, hi), 0);  // the diagonal through (0, 0)
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(px(x, y), (y == 5 || x == y) ? 5 : 0) << x << "," << y;

  clearDisplay(0, 0);
  ASSERT_EQ(drawCircle(W - 1, H - 1, 50, 3), 0);
  ASSERT_EQ(drawCircle(lo, hi, hi, 3), 0);
  ASSERT_EQ(drawBevelBox(lo, lo, hi, hi, 15, 8, 5, 0), 0);  // rings off screen, fill all
  EXPECT_EQ(px(0, 0), 5);
  clearDisplay(0, 0);
  ASSERT_EQ(drawCircle(W - 1, H - 1, 50, 3), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (px(x, y)) {
        ASSERT_LE(std::hypot(x - (W - 1), y - (H - 1)), 51.0) << x << "," << y;
      }
    }

  clearDisplay(0, 0);
  const int16_t big[] = {lo, lo, hi, lo, hi, hi};  // covers the screen where y <= x
  ASSERT_EQ(drawPolygon(3, big, 3), 0);
  EXPECT_EQ(px(100, 50), 5);
  EXPECT_EQ(px(50, 100), 0);
  ASSERT_EQ(drawFramedSquare(hi, hi, hi, 3, 1, 2), 0);
  ASSERT_EQ(floodFill(hi, lo, 5), 0);

  setWorldMode(1);
  setWorld(0, 0, 1024, 768);
  setViewport(0, 0, W - 1, H - 1);
  clearDisplay(0, 0);
  ASSERT_EQ(drawRect(lo, lo, hi, hi, 2), 0);
  EXPECT_EQ(snapshot(), Screen(W * H, 5));
  ASSERT_EQ(drawCircle(512, 384, hi, 1), 0);

  // A tiny world on a huge viewport: radii of millions of pixels still cover what they cover.
  setViewport(lo, lo, hi, hi);
  setWorld(-1, -1, 1, 1);  // (0, 0) is the top-left pixel, 32768 pixels a unit
  setAspect(10);
  clearDisplay(0, 0);
  ASSERT_EQ(drawCircle(0, 0, 6554, 2), 0);
  EXPECT_EQ(snapshot(), Screen(W * H, 5));
  ASSERT_EQ(drawCircle(0, 0, 6554, 1), 0);  // the rim lies far off the screen
  EXPECT_EQ(snapshot(), Screen(W * H, 5));
  setAspect(100);
  setWorldMode(0);
}

TEST_F(Shapes, BadArgumentsAreRefused) {
  EXPECT_EQ(drawRect(0, 0, 5, 5, 0), kitErrBadArg);
  EXPECT_EQ(drawRect(0, 0, 5, 5, 4), kitErrBadArg);
  EXPECT_EQ(drawFramedRect(0, 0, 5, 5, 3, 256, 0), kitErrBadArg);
  EXPECT_EQ(drawBevelBox(0, 0, 5, 5, 15, 8, -1, 0), kitErrBadArg);
  EXPECT_EQ(drawCircle(5, 5, -1, 1), kitErrBadArg);
  EXPECT_EQ(setWriteMode(1), kitErrBadArg);
  EXPECT_EQ(setColour(-1), kitErrBadArg);
  EXPECT_EQ(setBackColour(256), kitErrBadArg);
  EXPECT_EQ(setFillStyle(99, 1, 0), kitErrBadArg);
  EXPECT_EQ(setAspect(0), kitErrBadArg);
  EXPECT_EQ(getWriteMode(), kitReplace);
}

}  // namespace
