// SPDX-License-Identifier: GPL-3.0-or-later
// Off-screen images: round trips, clipping, exclusive-or copies, one-bit images, records.
#include <gtest/gtest.h>

#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

constexpr int W = 640, H = 480;
using Screen = std::vector<uint8_t>;
Screen snapshot() { return Screen(kitScreen.pixels, kitScreen.pixels + W * H); }

class Image : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(setDisplayType(37), 0);
    ASSERT_EQ(setGraphicsMode(1), 0);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) rasterPixel(x, y, static_cast<uint8_t>(x * 3 + y * 7), kitReplace);
  }
  void TearDown() override {
    if (image.magic == kitImageMagic) destroyImage(&image);
    setGraphicsMode(0);
  }
  KitImage image{};
};

TEST_F(Image, RoundTripRestoresTheArea) {
  const Screen before = snapshot();
  ASSERT_EQ(createImage(0, &image, 37, 105, 85), 0);  // a little larger than the area
  EXPECT_EQ(image.stride, 105);
  ASSERT_EQ(copyScreenToImage(&image, 0, 0, 30, 40, 129, 119, 0), 0);
  setFillStyle(0, 1, 0);
  drawRect(0, 0, W - 1, H - 1, 2);
  ASSERT_EQ(copyImageToScreen(&image, 0, 0, 30, 40, 129, 119, 0), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool inside = x >= 30 && x <= 129 && y >= 40 && y <= 119;
      ASSERT_EQ(rasterGet(x, y), inside ? before[y * W + x] : 1) << x << "," << y;
    }
  kitPoll(0);
  ASSERT_EQ(copyImageToScreen(&image, 0, 0, 30, 40, 129, 119, 0), 0);
  EXPECT_LT(kitScreen.dirty.x1, kitScreen.dirty.x0);  // nothing changed, nothing to present
}

TEST_F(Image, CopiesAreClippedToImageRectangleAndScreen) {
  const Screen before = snapshot();
  ASSERT_EQ(createImage(0, &image, 37, 20, 10), 0);
  // Taking more than fits leaves the image's own size; an offset into the image shifts it.
  ASSERT_EQ(copyScreenToImage(&image, 5, 2, 0, 0, 200, 200, 0), 0);
  EXPECT_EQ(image.pixels[2 * 20 + 5], before[0]);
  EXPECT_EQ(image.pixels[9 * 20 + 19], before[7 * W + 14]);
  EXPECT_EQ(image.pixels[0], 0);

  // Off the right and bottom edges only the visible corner is written.
  ASSERT_EQ(copyImageToScreen(&image, 0, 0, 630, 475, 32767, 32767, 0), 0);
  // Partly off the left and top: the image's hidden part is skipped, not shifted.
  ASSERT_EQ(copyImageToScreen(&image, 0, 0, -3, -4, 100, 100, 0), 0);
  // A rectangle smaller than the image is an upper bound.
  ASSERT_EQ(copyImageToScreen(&image, 0, 0, 300, 300, 301, 300, 0), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int ix = -1, iy = -1;
      if (x >= 630 && y >= 475) ix = x - 630, iy = y - 475;
      if (x < 17 && y < 6) ix = x + 3, iy = y + 4;
      if (y == 300 && (x == 300 || x == 301)) ix = x - 300, iy = 0;
      const uint8_t want = ix >= 0 ? image.pixels[iy * 20 + ix] : before[y * W + x];
      ASSERT_EQ(rasterGet(x, y), want) << x << "," << y;
    }
  EXPECT_EQ(copyImageToScreen(&image, 25, 0, 0, 0, 10, 10, 0), 0);  // nothing left to copy
  // Taking from beyond the screen or into a place past the image's end copies nothing.
  const std::vector<uint8_t> held(image.pixels, image.pixels + 20 * 10);
  EXPECT_EQ(copyScreenToImage(&image, 0, 0, 700, 0, 800, 5, 0), 0);
  EXPECT_EQ(copyScreenToImage(&image, 0, 0, -300, 0, -200, 5, 0), 0);
  EXPECT_EQ(copyScreenToImage(&image, 25, 0, 0, 0, 100, 5, 0), 0);
  EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + 20 * 10), held);
  EXPECT_EQ(copyImageToScreen(&image, -1, 0, 0, 0, 10, 10, 0), kitErrBadArg);
  EXPECT_EQ(copyImageToScreen(&image, 0, 0, 0, 0, 10, 10, 1), kitErrBadArg);
}

TEST_F(Image, ExclusiveOrCopyTwiceRestores) {
  const Screen before = snapshot();
  ASSERT_EQ(createImage(0, &image, 37, 50, 50), 0);
  for (int i = 0; i < 2500; ++i) image.pixels[i] = static_cast<uint8_t>(i);
  setWriteMode(kitXor);
  copyImageToScreen(&image, 0, 0, 10, 10, 59, 59, 0);
  EXPECT_NE(snapshot(), before);
  copyImageToScreen(&image, 0, 0, 10, 10, 59, 59, 0);
  setWriteMode(kitReplace);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Image, OneBitImagesHoldInkAndPaintInPenAndBackColours) {
  ASSERT_EQ(createImage(0, &image, kitImageOneBit, 10, 3), 0);
  EXPECT_EQ(image.stride, 2);
  clearDisplay(0, 0);
  rasterPixel(0, 0, 9, kitReplace);
  rasterPixel(9, 2, 9, kitReplace);
  ASSERT_EQ(copyScreenToImage(&image, 0, 0, 0, 0, 9, 2, 0), 0);
  EXPECT_EQ(image.pixels[0], 0x80);
  EXPECT_EQ(image.pixels[5], 0x40);
  setColour(14);
  setBackColour(2);
  ASSERT_EQ(copyImageToScreen(&image, 0, 0, 100, 100, 109, 102, 0), 0);
  EXPECT_EQ(rasterGet(100, 100), 14);
  EXPECT_EQ(rasterGet(101, 100), 2);
  EXPECT_EQ(rasterGet(109, 102), 14);
  EXPECT_EQ(rasterGet(110, 102), 0);
}

TEST_F(Image, RecordsAreChecked) {
  for (int16_t side : {0, -1, 4097})
    EXPECT_EQ(createImage(0, &image, 37, side, 10), kitErrBadArg) << side;
  EXPECT_EQ(createImage(0, &image, 37, 10, 4097), kitErrBadArg);
  EXPECT_EQ(createImage(0, &image, 99, 10, 10), kitErrDisplayType);
  EXPECT_EQ(createImage(0, nullptr, 37, 10, 10), kitErrBadArg);
  ASSERT_EQ(createImage(0, &image, 5, 4096, 4096), 0);
  EXPECT_EQ(image.pixels[4096 * 4096 - 1], 0);
  ASSERT_EQ(destroyImage(&image), 0);
  EXPECT_EQ(destroyImage(&image), kitErrBadImage);
  // A font's one-bit glyph strip is much wider than any screen.
  ASSERT_EQ(createImage(0, &image, kitImageOneBit, 30000, 40), 0);
  EXPECT_EQ(image.stride, 3750);
  ASSERT_EQ(destroyImage(&image), 0);
  EXPECT_EQ(createImage(0, &image, kitImageOneBit, 30000, 4097), kitErrBadArg);
  KitImage blank{};
  EXPECT_EQ(destroyImage(&blank), kitErrBadImage);
  EXPECT_EQ(destroyImage(nullptr), kitErrBadImage);
  EXPECT_EQ(copyImageToScreen(&blank, 0, 0, 0, 0, 5, 5, 0), kitErrBadImage);
  EXPECT_EQ(copyScreenToImage(&blank, 0, 0, 0, 0, 5, 5, 0), kitErrBadImage);
}

}  // namespace
