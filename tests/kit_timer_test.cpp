// SPDX-License-Identifier: GPL-3.0-or-later
// Timer, delays, the random generator and presenting on poll, on the headless device's
// virtual clock (no script: polls only move the clock).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "kit/device/headless.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "support/child.h"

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
  EXPECT_EQ(peekKey(), 0x011B);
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
  kitScreen.shown = nullptr;  // every marked pixel is presented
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

// A program that reads the clock wakes ever more rarely while idle, but at least every
// kitIdleMaxMs; any input makes its polls short again.
TEST(Poll, IdleWaitsLengthenWhileTheClockIsRead) {
  kitNoteEvent();
  kitPoll(1);
  EXPECT_EQ(kitIdleWaitMs(), kitIdlePollMs);
  uint32_t last = kitIdleWaitMs();
  for (int i = 0; i < 200; ++i) {
    readTimer();
    ASSERT_NE(kitIdleWaitMs(), kitWaitForever);
    kitPoll(1);
    EXPECT_GE(kitIdleWaitMs(), last);
    last = kitIdleWaitMs();
  }
  readTimer();
  EXPECT_EQ(kitIdleWaitMs(), kitIdleMaxMs);
  kitPostMouseMotion(3, 4);
  kitPoll(1);
  EXPECT_EQ(kitIdleWaitMs(), kitIdlePollMs);
  kitPoll(0);  // a poll that does not wait tells nothing about quiet
  EXPECT_EQ(kitIdleWaitMs(), kitIdlePollMs);
}

// Polls in a row that bring nothing, while nothing is drawn and the clock is not read.
void quietPolls(uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) kitPoll(1);
}

// A program that neither draws nor reads the clock sleeps until the next event, once every
// query of its loop has had the chance to see the last one; drawing, reading the clock and
// input each keep it awake for as long again.
TEST(Poll, AProgramAtRestWaitsForTheNextEvent) {
  uint8_t pixels[8 * 2] = {};
  KitScreen saved = kitScreen;
  kitScreen.pixels = pixels;
  kitScreen.shown = nullptr;
  kitScreen.width = 8;
  kitScreen.height = 2;
  kitClearDirty();
  kitScreen.paletteChanged = false;

  kitNoteEvent();
  quietPolls(kitRestPolls);
  EXPECT_NE(kitIdleWaitMs(), kitWaitForever);  // the poll that saw the event does not count
  quietPolls(1);
  EXPECT_EQ(kitIdleWaitMs(), kitWaitForever);

  struct Wake {
    const char* what;
    void (*act)();
  };
  const Wake wakes[] = {
      {"a changed pixel", [] { rasterPixel(1, 1, 9, kitReplace); }},
      {"a palette change", [] { kitScreen.paletteChanged = true; }},
      {"a clock reading", [] { readTimer(); }},
      {"input", [] { kitPostMouseMotion(5, 1); }},
  };
  for (const Wake& w : wakes) {
    quietPolls(kitRestPolls + 1);
    ASSERT_EQ(kitIdleWaitMs(), kitWaitForever) << w.what;
    w.act();
    if (std::string(w.what) != "input") {
      EXPECT_NE(kitIdleWaitMs(), kitWaitForever) << w.what;
    }
    kitPoll(1);
    quietPolls(kitRestPolls - 1);
    EXPECT_NE(kitIdleWaitMs(), kitWaitForever) << w.what;
    quietPolls(1);
    EXPECT_EQ(kitIdleWaitMs(), kitWaitForever) << w.what;
  }
  // Drawing identical pixels changes nothing, so it does not wake the program; nor does
  // clearing a pixel and drawing it again as it was, when the kit knows what was shown.
  rasterPixel(1, 1, 9, kitReplace);
  EXPECT_EQ(kitIdleWaitMs(), kitWaitForever);
  uint8_t shown[8 * 2] = {};
  kitScreen.shown = shown;
  rasterPixel(2, 0, 4, kitReplace);
  kitPoll(1);  // shown now holds the frame
  quietPolls(kitRestPolls + 1);
  ASSERT_EQ(kitIdleWaitMs(), kitWaitForever);
  rasterPixel(2, 0, 0, kitReplace);
  rasterPixel(2, 0, 4, kitReplace);
  EXPECT_EQ(kitIdleWaitMs(), kitWaitForever);
  kitScreen.shown = nullptr;

  // Without a script, a wait without limit on the headless device lasts the longest idle wait.
  initTimer(1);
  kitPoll(kitWaitForever);
  EXPECT_EQ(readTimer(), kitIdleMaxMs);
  kitScreen = saved;
}

// A wake time bounds the waits of a program that reads the clock, until it passes.
TEST(Poll, WakeTimeBoundsTheIdleWait) {
  initTimer(1);
  EXPECT_EQ(setWakeTime(1000), 0);
  readTimer();
  EXPECT_EQ(kitIdleWaitMs(), 1000u);
  EXPECT_EQ(delayMs(400), 0);
  EXPECT_EQ(kitIdleWaitMs(), 600u);
  setWakeTime(500);  // replaces the earlier one
  EXPECT_EQ(kitIdleWaitMs(), 100u);
  EXPECT_EQ(waitMs(100), 0);
  readTimer();
  EXPECT_LE(kitIdleWaitMs(), kitIdleMaxMs);  // passed: the usual rule again
  setWakeTime(200);  // already passed: no effect
  readTimer();
  EXPECT_LE(kitIdleWaitMs(), kitIdleMaxMs);
}

// A close ends every wait: readKey with nothing typed, both delays, and a program at rest is
// no longer left to sleep. Run in a child: the close request cannot be taken back.
void childACloseEndsEveryWait() {
  while (kitPendingKeys() > 0) readKey();
  setEscapeAbortsDelay(0);
  kitPostKeystroke(0x1E61);
  kitPostClose();
  initTimer(1);
  CHILD_CHECK(readKey() == 0x1E61);  // typed before the close: still read
  CHILD_CHECK(readKey() == 0);
  CHILD_CHECK(readKeyEcho() == 0);
  CHILD_CHECK(delayMs(5000) == 1);
  CHILD_CHECK(waitMs(5000) == 1);
  CHILD_CHECK(readTimer() < 1000);
  for (uint32_t i = 0; i <= kitRestPolls; ++i) kitPoll(1);
  CHILD_CHECK(kitIdleWaitMs() != kitWaitForever);
  std::exit(0);
}

TEST(Timer, ACloseEndsEveryWait) {
  EXPECT_EXIT(childACloseEndsEveryWait(), testing::ExitedWithCode(0), "");
}

}  // namespace
