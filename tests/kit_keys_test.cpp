// SPDX-License-Identifier: GPL-3.0-or-later
// Keystroke codes and the key queue.
#include <gtest/gtest.h>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

void drainKeys() {
  while (kitPendingKeys() > 0) readKey();
}

struct KeyCase {
  const char* what;
  uint8_t scan;
  uint16_t mods;
  uint8_t layoutChar;
  uint16_t code;
};

TEST(Keys, BiosKeystrokeTable) {
  const uint16_t S = kitModShift, C = kitModCtrl, A = kitModAlt;
  const KeyCase cases[] = {
      {"a", 0x1E, 0, 'a', 0x1E61},
      {"A", 0x1E, S, 'A', 0x1E41},
      {"1", 0x02, 0, '1', 0x0231},
      {"!", 0x02, S, '!', 0x0221},
      {"/ without layout char", 0x35, 0, 0, 0x352F},
      {"? without layout char", 0x35, S, 0, 0x353F},
      {"Enter", 0x1C, 0, 0x0D, 0x1C0D},
      {"Esc", 0x01, 0, 0x1B, 0x011B},
      {"Backspace", 0x0E, 0, 0x08, 0x0E08},
      {"Tab", 0x0F, 0, 0x09, 0x0F09},
      {"Shift+Tab", 0x0F, S, 0, 0x0F00},
      {"Space", 0x39, 0, ' ', 0x3920},
      {"Insert", 0x52, 0, 0, 0x5200},
      {"Delete", 0x53, 0, 0, 0x5300},
      {"Home", 0x47, 0, 0, 0x4700},
      {"End", 0x4F, 0, 0, 0x4F00},
      {"keypad 1 with Num Lock", 0x4F, 0, '1', 0x4F31},
      {"keypad point with Num Lock", 0x53, 0, '.', 0x532E},
      {"PageUp", 0x49, 0, 0, 0x4900},
      {"PageDown", 0x51, 0, 0, 0x5100},
      {"Up", 0x48, 0, 0, 0x4800},
      {"Down", 0x50, 0, 0, 0x5000},
      {"Left", 0x4B, 0, 0, 0x4B00},
      {"Right", 0x4D, 0, 0, 0x4D00},
      {"Shift+Left stays Left", 0x4B, S, 0, 0x4B00},
      {"Ctrl+Left", 0x4B, C, 0, 0x7300},
      {"F1", 0x3B, 0, 0, 0x3B00},
      {"F10", 0x44, 0, 0, 0x4400},
      {"Shift+F1", 0x3B, S, 0, 0x5400},
      {"Alt+F10", 0x44, A, 0, 0x7100},
      {"Ctrl+A", 0x1E, C, 0, 0x1E01},
      {"Ctrl+Z", 0x2C, C, 0, 0x2C1A},
      {"Ctrl+Shift+C", 0x2E, C | S, 0, 0x2E03},
      {"Alt+X", 0x2D, A, 0, 0x2D00},
      {"Alt+1", 0x02, A, 0, 0x7800},
      // The character follows the user's layout, the scan byte the physical key: the US Q
      // key on a French layout types 'a'; Ctrl with it is Ctrl+A.
      {"layout a on the Q key", 0x10, 0, 'a', 0x1061},
      {"layout Ctrl+a on the Q key", 0x10, C, 'a', 0x1001},
      {"layout char without a known key", 0x00, 0, 0xE9, 0x00E9},
      {"Shift alone", 0x2A, S, 0, 0},
      {"Ctrl with a key that has no control code", 0x35, C, 0, 0},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(biosKeystroke(c.scan, c.mods, c.layoutChar), c.code) << c.what;
}

// The script types characters through this table; every printable character must come back
// as itself from the key the table names.
TEST(Keys, UsLayoutTableRoundTrips) {
  for (int ch = 0x20; ch <= 0x7E; ++ch) {
    uint8_t scan = 0;
    bool shift = false;
    ASSERT_TRUE(kitUsLayoutKey(static_cast<uint8_t>(ch), &scan, &shift)) << ch;
    uint16_t code = biosKeystroke(scan, shift ? kitModShift : 0, 0);
    EXPECT_EQ(code & 0xFF, ch) << ch;
    EXPECT_EQ(code >> 8, scan) << ch;
  }
  uint8_t scan;
  bool shift;
  EXPECT_FALSE(kitUsLayoutKey(0xE9, &scan, &shift));
  EXPECT_FALSE(kitUsLayoutKey(0, &scan, &shift));
}

TEST(Keys, QueueKeepsOrderAndDropsWhenFull) {
  drainKeys();
  EXPECT_EQ(isKeyWaiting(), 0);
  kitPostKey(0x1E, 0, 'a');
  kitPostKeystroke(0x011B);
  kitPostKey(0x2A, kitModShift, 0);  // a key that gives no keystroke queues nothing
  EXPECT_EQ(kitPendingKeys(), 2);
  EXPECT_EQ(peekKey(), 0x1E61);
  EXPECT_EQ(isKeyWaiting(), 1);
  EXPECT_EQ(readKey(), 0x1E61);
  EXPECT_EQ(readKey(), 0x011B);
  EXPECT_EQ(peekKey(), 0);

  // More than the buffer holds: the first ones are kept in order, the overflow is lost.
  for (int i = 0; i < 40; ++i) kitPostKeystroke(static_cast<uint16_t>(0x0200 + i));
  int n = kitPendingKeys();
  EXPECT_GE(n, 16);
  EXPECT_LT(n, 40);
  for (int i = 0; i < n; ++i) EXPECT_EQ(readKey(), 0x0200 + i);
  EXPECT_EQ(kitPendingKeys(), 0);
}

TEST(Keys, ReadKeyEchoPrintsTheCharacterInTextMode) {
  drainKeys();
  ASSERT_EQ(isGraphicsMode(), 0);
  kitPostKeystroke(0x1E41);
  kitPostKeystroke(0x4800);  // an extended key has no character to echo
  testing::internal::CaptureStdout();
  EXPECT_EQ(readKeyEcho(), 0x1E41);
  EXPECT_EQ(readKeyEcho(), 0x4800);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "A");
}

}  // namespace
