// SPDX-License-Identifier: GPL-3.0-or-later
// World coordinates: the rounding rule at every resolution, inversion, offsets and limits.
#include <gtest/gtest.h>

#include "kit/kit.h"

namespace {

// Checks the conversions between world units and display pixels, and the setters that feed them.
// The viewport and world rectangle are state shared across tests and are not reset by TearDown, so
// a test sets both before it converts anything. The two table tests go through standardWorld for
// each row, while the others set their own rectangles to reach offsets, inversion and limits.
class World : public ::testing::Test {
 protected:
  void TearDown() override {
    setWorldInvertY(0);
    setWorldMode(0);
    setGraphicsMode(0);
  }
  // The program's standard set-up: the 1024 x 768 world over the whole screen.
  static void standardWorld(int width, int height) {
    // Corners are inclusive, hence the minus one. The helper returns void because ASSERT macros
    // need that, and a failure here leaves only the helper, not the calling test.
    ASSERT_EQ(setViewport(0, 0, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1)), 0);
    ASSERT_EQ(setWorld(0, 0, 1024, 768), 0);
  }
};

// One row serves either direction: the display-to-world test feeds in display and expects world.
struct Conversion {
  int pixels;        // viewport width or height
  int16_t world;     // a world value
  int16_t display;   // what it converts to
};

// Scale (pixels) / 1024 across and (pixels) / 768 down; halves round upwards.
TEST_F(World, WorldToDisplayAtEveryResolution) {
  // Halves go towards plus infinity, not away from zero: at 640 pixels, world 4 gives 2.5 and
  // becomes 3, while -4 gives -2.5 and becomes -2.
  const Conversion across[] = {
      {640, 1024, 640}, {640, 512, 320}, {640, 1, 1},    {640, 4, 3},     {640, -4, -2},
      {640, 10, 6},     {640, 1014, 634}, {800, 1024, 800}, {800, 100, 78}, {800, 924, 722},
      {1024, 777, 777}, {1024, -5, -5},
  };
  for (const Conversion& c : across) {
    SCOPED_TRACE(testing::Message() << c.pixels << " across, world " << c.world);
    standardWorld(c.pixels, 480);
    EXPECT_EQ(worldToDisplayX(c.world), c.display);
  }
  const Conversion down[] = {
      {350, 768, 350}, {350, 384, 175}, {350, 1, 0},    {350, 2, 1},     {350, 678, 309},
      {480, 678, 424}, {480, 758, 474}, {480, 150, 94}, {600, 678, 530}, {600, 768, 600},
      {768, 133, 133},
  };
  for (const Conversion& c : down) {
    SCOPED_TRACE(testing::Message() << c.pixels << " down, world " << c.world);
    standardWorld(640, c.pixels);
    EXPECT_EQ(worldToDisplayY(c.world), c.display);
  }
}

TEST_F(World, DisplayToWorldAtEveryResolution) {
  // Rounding means a trip there and back can shift a value: at 640 pixels, world 1 becomes pixel
  // 1, but pixel 1 is 1.6 units and becomes world 2.
  const Conversion across[] = {
      {640, 512, 320}, {640, 2, 1},  {640, -2, -1}, {640, 1024, 640}, {640, 13, 8},
      {800, 512, 400}, {800, 4, 3},  {800, 1024, 800}, {1024, 300, 300},
  };
  for (const Conversion& c : across) {
    SCOPED_TRACE(testing::Message() << c.pixels << " across, pixel " << c.display);
    standardWorld(c.pixels, 480);
    EXPECT_EQ(displayToWorldX(c.display), c.world);
  }
  const Conversion down[] = {
      {350, 384, 175}, {350, 2, 1},   {350, 33, 15}, {480, 14, 9}, {480, 26, 16},
      {600, 20, 16},   {768, 16, 16},
  };
  for (const Conversion& c : down) {
    SCOPED_TRACE(testing::Message() << c.pixels << " down, pixel " << c.display);
    standardWorld(640, c.pixels);
    EXPECT_EQ(displayToWorldY(c.display), c.world);
  }
}

TEST_F(World, ViewportOffsetAndInvertedY) {
  ASSERT_EQ(setViewport(100, 50, 419, 289), 0);  // 320 x 240
  ASSERT_EQ(setWorld(0, 0, 1024, 768), 0);
  EXPECT_EQ(worldToDisplayX(0), 100);
  EXPECT_EQ(worldToDisplayX(512), 260);
  EXPECT_EQ(displayToWorldX(260), 512);
  EXPECT_EQ(worldToDisplayY(384), 170);
  ASSERT_EQ(setWorldInvertY(1), 0);
  EXPECT_EQ(worldToDisplayY(768), 50);
  // Inverted, y counts up from the bottom: world 0 lands at 50 + 240 = 290, one past the last row,
  // and 192 at 50 + 576 * 240 / 768 = 230.
  EXPECT_EQ(worldToDisplayY(0), 290);
  EXPECT_EQ(worldToDisplayY(192), 230);
  EXPECT_EQ(displayToWorldY(50), 768);
  EXPECT_EQ(displayToWorldY(230), 192);
}

TEST_F(World, ExtremeValuesSaturate) {
  ASSERT_EQ(setViewport(0, 0, 1023, 767), 0);
  ASSERT_EQ(setWorld(0, 0, 100, 100), 0);  // ten pixels per unit and more
  // At 10.24 pixels a unit the result is about 335,534, so it is held at the int16_t limit instead
  // of wrapping.
  EXPECT_EQ(worldToDisplayX(32767), 32767);
  EXPECT_EQ(worldToDisplayX(-32768), -32768);
  EXPECT_EQ(worldToDisplayY(-32768), -32768);
  // This world spans 65535 units, more than int16_t holds, so the span needs wider arithmetic.
  ASSERT_EQ(setWorld(-32768, -32768, 32767, 32767), 0);
  EXPECT_EQ(worldToDisplayX(-32768), 0);
  EXPECT_EQ(worldToDisplayX(32767), 1024);
  EXPECT_EQ(displayToWorldX(1024), 32767);
}

TEST_F(World, SettingsAreCheckedAndReadBack) {
  // An empty span would mean dividing by zero; a reversed one is refused as well.
  EXPECT_EQ(setWorld(0, 0, 0, 768), kitErrBadArg);
  EXPECT_EQ(setWorld(0, 768, 1024, 0), kitErrBadArg);
  EXPECT_EQ(setViewport(10, 0, 9, 10), kitErrBadArg);
  EXPECT_EQ(setWorldMode(2), kitErrBadArg);
  ASSERT_EQ(setWorld(1, 2, 3, 4), 0);
  ASSERT_EQ(setViewport(5, 6, 7, 8), 0);
  int16_t a, b, c, d;
  ASSERT_EQ(getWorld(&a, &b, &c, &d), 0);
  // Single digits packed into one number reveal swapped or missing fields in one comparison.
  EXPECT_EQ(a * 1000 + b * 100 + c * 10 + d, 1234);
  ASSERT_EQ(getViewport(&a, &b, &c, &d), 0);
  EXPECT_EQ(a * 1000 + b * 100 + c * 10 + d, 5678);
  ASSERT_EQ(setWorldMode(1), 0);
  EXPECT_EQ(getWorldMode(), 1);
}

}  // namespace
