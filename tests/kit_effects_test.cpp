// SPDX-License-Identifier: GPL-3.0-or-later
// Effects on the headless device's virtual clock: palette fades, the slide wipe and effect
// images with a transparent key colour.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/device/headless.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

// Runs palette fades, rectangle clears and keyed image copies on a 640x480, 256-colour screen,
// then reads back the palette and pixels. Timed cases restart the timer and note the present count
// before the call, so the differences measure that effect alone. The tests share the kit's global
// screen and effect settings, which the fixture opens and resets around each one.
class Effects : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(setDisplayType(37), 0);
    ASSERT_EQ(setGraphicsMode(1), 0);
  }
  void TearDown() override {
    // Teardown also runs after a failed ASSERT has left a test early, so a wipe selected there
    // cannot leak into the next test.
    setEffect(0);
    setGraphicsMode(0);
  }
};

TEST_F(Effects, FadesAnimateAndEndExactlyAtTheirTarget) {
  uint8_t rgb[768];
  for (int i = 0; i < 768; ++i) rgb[i] = static_cast<uint8_t>(255 - i % 256);
  ASSERT_EQ(setDisplayPalette(rgb), 0);
  uint8_t other[768];
  // Snapshot taken before the fade, to show that entries outside the faded range keep their
  // values.
  std::memcpy(other, kitScreen.palette, 768);

  initTimer(1);
  const long presents = headlessPresentCount();
  ASSERT_EQ(fadePalette(rgb, 16, 100, 1, kitFadeOut), 0);
  const uint32_t took = readTimer();
  EXPECT_GE(took, 300u);
  EXPECT_LE(took, 500u);
  EXPECT_GE(headlessPresentCount() - presents, 10);  // shown in steps, not at once
  for (int i = 0; i < 768; ++i) {
    // Three bytes per entry: start 16 and count 100 cover entries 16 to 115, bytes 48 to 347.
    const bool faded = i >= 16 * 3 && i < 116 * 3;
    ASSERT_EQ(kitScreen.palette[i], faded ? 0 : other[i]) << i;
  }

  ASSERT_EQ(fadePalette(rgb, 16, 100, 1, kitFadeIn), 0);
  EXPECT_EQ(std::memcmp(kitScreen.palette + 48, rgb, 300), 0);
  initTimer(1);
  ASSERT_EQ(fadePalette(rgb, 0, 256, 8, kitFadeOut), 0);  // a larger step is quicker
  EXPECT_LT(readTimer(), 300u);
  EXPECT_EQ(std::memcmp(kitScreen.palette, std::vector<uint8_t>(768, 0).data(), 768), 0);
  EXPECT_EQ(fadePalette(rgb, 0, 16, 1, 999), kitErrBadArg);
  EXPECT_EQ(fadePalette(rgb, 0, 16, 0, kitFadeIn), kitErrBadArg);
}

TEST_F(Effects, SlideWipeClearsTheRectangleInBandsOverAFractionOfASecond) {
  setEffectDelay(0, 0);
  ASSERT_EQ(setEffectGrain(20, 20, 1), 0);
  int16_t gx, gy, step;
  getEffectGrain(&gx, &gy, &step);
  EXPECT_EQ(gx * 100 + gy * 10 + step, 2201);
  for (int16_t direction : {1, 2, 3, 4}) {
    SCOPED_TRACE(direction);
    clearDisplay(3, 0);
    // Presents the clear to colour 3 now, so that it is not counted among the wipe's presents
    // below.
    kitPoll(0);
    ASSERT_EQ(setEffect(7), 0);
    initTimer(1);
    const long presents = headlessPresentCount();
    // The rectangle is 200 pixels both ways, so horizontal and vertical directions alike give ten
    // bands.
    ASSERT_EQ(clearWithEffect(100, 50, 299, 249, 8, direction), 0);  // 10 bands of 20
    EXPECT_GE(readTimer(), 200u);
    EXPECT_LE(readTimer(), 1000u);
    EXPECT_GE(headlessPresentCount() - presents, 10);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool inside = x >= 100 && x <= 299 && y >= 50 && y <= 249;
        ASSERT_EQ(rasterGet(x, y), inside ? 8 : 3) << x << "," << y;
      }
  }
  // Other effects clear at once; the rectangle is clipped to the screen.
  setEffect(0);
  initTimer(1);
  ASSERT_EQ(clearWithEffect(-100, -100, 32767, 32767, 5, 2), 0);
  EXPECT_EQ(readTimer(), 0u);
  EXPECT_EQ(rasterGet(639, 479), 5);
  EXPECT_EQ(clearWithEffect(0, 0, 5, 5, 5, 0), kitErrBadArg);
  EXPECT_EQ(setEffectGrain(0, 1, 1), kitErrBadArg);
}

TEST_F(Effects, EffectImagesSkipTheirKeyColour) {
  KitImage source{};
  ASSERT_EQ(createImage(0, &source, 37, 4, 3), 0);
  // The width is even, so the alternation lines up in columns: even columns hold 5, odd ones the
  // key.
  for (int i = 0; i < 12; ++i) source.pixels[i] = i % 2 ? 1 : 5;  // 1 is the key colour
  ASSERT_EQ(setKeyColour(1), 0);
  KitEffectImage effect{};
  ASSERT_EQ(createEffectImage(&source, &effect), 0);
  source.pixels[0] = 9;  // the effect image is a copy
  ASSERT_EQ(destroyImage(&source), 0);
  EXPECT_EQ(effect.width, 4);
  EXPECT_EQ(effect.height, 3);
  EXPECT_EQ(effect.keyColour, 1);

  clearDisplay(3, 0);
  ASSERT_EQ(showEffectImage(&effect, 10, 20, 0), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(rasterGet(10 + x, 20 + y), x % 2 ? 3 : 5);
  // Screen (0,0) gets image column 2, row 1, which is 5; column 3 is the key, and x = 2 lies past
  // the image.
  ASSERT_EQ(showEffectImage(&effect, -2, -1, 0), 0);  // clipped at the top-left corner
  EXPECT_EQ(rasterGet(0, 0), 5);
  EXPECT_EQ(rasterGet(1, 0), 3);
  EXPECT_EQ(rasterGet(2, 0), 3);
  ASSERT_EQ(showEffectImage(&effect, 638, 478, 0), 0);
  EXPECT_EQ(rasterGet(638, 479), 5);
  ASSERT_EQ(destroyEffectImage(&effect), 0);
  EXPECT_EQ(destroyEffectImage(&effect), kitErrBadImage);
  EXPECT_EQ(showEffectImage(&effect, 0, 0, 0), kitErrBadImage);
  EXPECT_EQ(createEffectImage(&source, &effect), kitErrBadImage);  // source destroyed
}

}  // namespace
