// Timer, delays, the random generator and presenting on poll, on the headless device's
// virtual clock (no script: polls only move the clock).
#include <gtest/gtest.h>

#include <set>

#include "kit/device/headless.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

void drainKeys() {
  while (kitPendingKeys() > 0) readKey();
}

TEST(Timer, DelaysRunTheirFullLengthOnTheVirtualClock) {
  drainKeys();
  int16_t old = setEscapeAbortsDelay(0);
  ASSERT_EQ(initTimer(1), 0);
  EXPECT_EQ(readTimer(), 0u);
  EXPECT_EQ(delayMs(100), 0);
  EXPECT_EQ(readTimer(), 100u);
  EXPECT_EQ(waitMs(3), 0);  // shorter than one idle poll
  EXPECT_EQ(readTimer(), 103u);
  EXPECT_EQ(delayMs(0), 0);
  EXPECT_EQ(readTimer(), 103u);
  ASSERT_EQ(initTimer(1), 0);
  EXPECT_EQ(readTimer(), 0u);
  EXPECT_EQ(initTimer(0), kitErrBadArg);
  setEscapeAbortsDelay(old);
}

TEST(Timer, EscapeEndsADelayOnlyWhenAskedAndStaysQueued) {
  drainKeys();
  EXPECT_EQ(setEscapeAbortsDelay(1), 0);
  kitPostKeystroke(0x1E61);  // another key in front does not end the delay
  initTimer(1);
  EXPECT_EQ(delayMs(50), 0);
  EXPECT_EQ(readTimer(), 50u);
  readKey();

  kitPostKeystroke(0x011B);
  initTimer(1);
  EXPECT_EQ(delayMs(5000), 1);
  EXPECT_LT(readTimer(), 5000u);
  EXPECT_EQ(kitPeekKey(), 0x011B);
  EXPECT_EQ(waitMs(40), 0);  // waitMs is never cut short
  EXPECT_GE(readTimer(), 40u);

  EXPECT_EQ(setEscapeAbortsDelay(0), 1);
  initTimer(1);
  EXPECT_EQ(delayMs(30), 0);
  EXPECT_EQ(readTimer(), 30u);
  EXPECT_EQ(readKey(), 0x011B);
}

TEST(Timer, RandomIsRepeatableAndInRange) {
  seedRandom(1234);
  uint16_t first[20];
  for (uint16_t& v : first) v = randomBelow(1000);
  seedRandom(1234);
  for (uint16_t v : first) EXPECT_EQ(randomBelow(1000), v);
  seedRandom(1235);
  int same = 0;
  for (uint16_t v : first) same += randomBelow(1000) == v;
  EXPECT_LT(same, 5);

  EXPECT_EQ(randomBelow(0), 0);
  EXPECT_EQ(randomBelow(1), 0);
  std::set<uint16_t> seen;
  for (int i = 0; i < 500; ++i) {
    uint16_t v = randomBelow(7);
    ASSERT_LT(v, 7);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 7u);
  for (int i = 0; i < 100; ++i) EXPECT_LT(randomBelow(65535), 65535);
}

// A poll presents once after pixels or the palette changed, and not again until they change.
TEST(Poll, PresentsOnlyWhatChanged) {
  uint8_t pixels[4 * 3] = {};
  KitScreen saved = kitScreen;
  kitScreen.pixels = pixels;
  kitScreen.width = 4;
  kitScreen.height = 3;
  kitScreen.dirty = KitRect{0, 0, -1, -1};
  kitScreen.paletteChanged = false;

  long before = headlessPresentCount();
  kitPoll(0);
  EXPECT_EQ(headlessPresentCount(), before);
  kitScreen.dirty = KitRect{1, 1, 2, 2};
  kitPoll(0);
  EXPECT_EQ(headlessPresentCount(), before + 1);
  EXPECT_LT(kitScreen.dirty.x1, kitScreen.dirty.x0);
  kitPoll(0);
  EXPECT_EQ(headlessPresentCount(), before + 1);
  kitScreen.paletteChanged = true;
  isKeyWaiting();
  EXPECT_EQ(headlessPresentCount(), before + 2);
  EXPECT_FALSE(kitScreen.paletteChanged);

  kitScreen = saved;
}

// An idle program wakes ever more rarely; any input makes its polls short again.
TEST(Poll, IdleWaitsLengthenUntilInputArrives) {
  kitNoteEvent();
  kitPoll(1);
  EXPECT_EQ(kitIdleWaitMs(), kitIdlePollMs);
  uint32_t last = kitIdleWaitMs();
  for (int i = 0; i < 200; ++i) {
    kitPoll(1);
    EXPECT_GE(kitIdleWaitMs(), last);
    last = kitIdleWaitMs();
  }
  EXPECT_EQ(kitIdleWaitMs(), kitIdleMaxMs);
  kitPostMouseMotion(3, 4);
  kitPoll(1);
  EXPECT_EQ(kitIdleWaitMs(), kitIdlePollMs);
  kitPoll(0);  // a poll that does not wait tells nothing about quiet
  EXPECT_EQ(kitIdleWaitMs(), kitIdlePollMs);
}

}  // namespace
