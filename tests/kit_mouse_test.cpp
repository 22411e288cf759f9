// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse as the program reads it: presses counted on release, nested show/hide, bounds.
#include <gtest/gtest.h>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

// A 640x480 screen for the bounds; no pixels, so nothing is presented.
class Mouse : public testing::Test {
 protected:
  void SetUp() override {
    savedWidth = kitScreen.width;
    savedHeight = kitScreen.height;
    kitScreen.width = 640;
    kitScreen.height = 480;
    initMouse();
    kitPostMouseButton(0, 0);
    kitPostMouseButton(1, 0);
    clearEvents();
  }
  void TearDown() override {
    stopMouse();
    kitScreen.width = savedWidth;
    kitScreen.height = savedHeight;
  }
  int savedWidth = 0, savedHeight = 0;
};

void click(int button, int x, int y) {
  kitPostMouseMotion(x, y);
  kitPostMouseButton(button, 1);
  kitPostMouseButton(button, 0);
}

TEST_F(Mouse, PressesAreCountedOnReleaseAtTheReleasePosition) {
  int16_t count = -1, x = -1, y = -1;
  kitPostMouseMotion(100, 50);
  kitPostMouseButton(0, 1);
  EXPECT_EQ(getMouseButtons(), 1);
  ASSERT_EQ(getButtonPresses(1, &count, &x, &y), 0);
  EXPECT_EQ(count, 0);  // held down: not a press yet

  kitPostMouseMotion(120, 60);
  kitPostMouseButton(0, 0);
  EXPECT_EQ(getMouseButtons(), 0);
  click(0, 300, 200);
  ASSERT_EQ(getButtonPresses(1, &count, &x, &y), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);

  // The call resets the count; the right button keeps its own.
  click(1, 10, 20);
  ASSERT_EQ(getButtonPresses(1, &count, &x, &y), 0);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(getButtonPresses(2, &count, &x, &y), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);

  // A release that was never pressed (the press happened before the reset) is no press.
  kitPostMouseButton(0, 0);
  getButtonPresses(1, &count, &x, &y);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(getButtonPresses(3, &count, &x, &y), kitErrBadArg);
}

// peekMouseButtons reports what the device last delivered and never waits: the clock does
// not move (on the headless device a waiting poll would move it).
TEST_F(Mouse, PeekingAtTheButtonsNeverWaits) {
  initTimer(1);
  kitPostMouseButton(1, 1);
  EXPECT_EQ(peekMouseButtons(), 2);
  kitPostMouseButton(0, 1);
  EXPECT_EQ(peekMouseButtons(), 3);
  kitPostMouseButton(1, 0);
  kitPostMouseButton(0, 0);
  EXPECT_EQ(peekMouseButtons(), 0);
  EXPECT_EQ(readTimer(), 0u);
  EXPECT_EQ(getMouseButtons(), 0);  // the waiting query, for contrast
  EXPECT_GT(readTimer(), 0u);
  int16_t count = 0;
  getButtonPresses(1, &count, nullptr, nullptr);
  EXPECT_EQ(count, 1);  // peeking took no press away
  getButtonPresses(2, &count, nullptr, nullptr);
  EXPECT_EQ(count, 1);
}

TEST_F(Mouse, ClearEventsDropsPressesButNotKeys) {
  while (kitPendingKeys() > 0) readKey();
  click(0, 5, 5);
  kitPostKeystroke(0x1E61);
  clearEvents();
  int16_t count = -1, x, y;
  getButtonPresses(1, &count, &x, &y);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(readKey(), 0x1E61);
}

TEST_F(Mouse, ShowAndHideNest) {
  EXPECT_FALSE(kitPointer().visible);  // hidden until the program turns it on
  setMouseVisible(1);
  EXPECT_TRUE(kitPointer().visible);
  showMouseCursor(0);
  showMouseCursor(0);
  showMouseCursor(1);
  EXPECT_FALSE(kitPointer().visible);  // one hide still open
  showMouseCursor(1);
  EXPECT_TRUE(kitPointer().visible);
  showMouseCursor(1);                  // an extra show does not bank a future hide
  showMouseCursor(0);
  EXPECT_FALSE(kitPointer().visible);
  showMouseCursor(1);
  setMouseVisible(0);
  EXPECT_FALSE(kitPointer().visible);
}

TEST_F(Mouse, PositionIsClampedToTheBounds) {
  int16_t x, y;
  kitPostMouseMotion(700, -5);  // the real pointer may be anywhere
  getMousePosition(&x, &y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 0);

  // Reversed corners are put in order; bounds beyond the screen are cut to it.
  setMouseBounds(400, 300, 100, 50);
  kitPostMouseMotion(20, 20);
  getMousePosition(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  kitPostMouseMotion(500, 350);
  getMousePosition(&x, &y);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
  EXPECT_EQ(kitPointer().x, 400);

  setMouseBounds(-100, -100, 2000, 2000);
  kitPostMouseMotion(1000, 1000);
  getMousePosition(&x, &y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 479);

  // A press released outside the bounds is reported where the program saw the pointer.
  setMouseBounds(0, 0, 99, 99);
  click(0, 300, 10);
  int16_t count;
  getButtonPresses(1, &count, &x, &y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x, 99);
  EXPECT_EQ(y, 10);

  setMousePosition(500, 500);
  getMousePosition(&x, &y);
  EXPECT_EQ(x, 99);
  EXPECT_EQ(y, 99);
}

TEST_F(Mouse, CursorShapes) {
  EXPECT_EQ(setMouseCursor(8, 15), 0);
  EXPECT_EQ(kitPointer().shape, 8);
  EXPECT_EQ(setMouseCursor(3, 15), kitErrBadArg);
  EXPECT_EQ(kitPointer().shape, 8);
  EXPECT_EQ(setMouseCursor(0, 15), 0);
  EXPECT_EQ(kitPointer().shape, 0);
}

}  // namespace
