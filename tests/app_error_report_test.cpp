// SPDX-License-Identifier: GPL-3.0-or-later
// The error box and the pause routine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/error_report.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

std::vector<uint8_t> screenCopy() {
  return std::vector<uint8_t>(
      kitScreen.pixels,
      kitScreen.pixels + static_cast<size_t>(kitScreen.width) * kitScreen.height);
}

void dropKeys() {
  while (kitPendingKeys() > 0) readKey();
}

// The program's set-up: world mode, the standard 1024 x 768 world over the whole screen.
struct ErrorBoxTest : ::testing::TestWithParam<int16_t> {
  void SetUp() override {
    ASSERT_EQ(setDisplayType(GetParam()), 0);
    ASSERT_EQ(setGraphicsMode(1), 0);
    setViewport(0, 0, static_cast<int16_t>(getMaxX()), static_cast<int16_t>(getMaxY()));
    setWorld(0, 0, 1024, 768);
    setWorldMode(1);
    // Something to restore: diagonal stripes of colours 1..6.
    for (int y = 0; y < kitScreen.height; ++y) {
      for (int x = 0; x < kitScreen.width; ++x) {
        kitScreen.pixels[y * kitScreen.width + x] = static_cast<uint8_t>(1 + (x + y) % 6);
      }
    }
    dropKeys();
  }
  void TearDown() override {
    setWorldMode(0);
    setGraphicsMode(0);
  }
};

}  // namespace

TEST(ErrorReport, TextModePrintsTheLineAndDoesNotWait) {
  setGraphicsMode(0);
  dropKeys();
  kitPostKeystroke(0x1C0D);  // a key that must still be there afterwards
  struct Case {
    const char* file;
    int line, code;
    const char* printed;
  };
  const Case cases[] = {
      {"tp30.c", 984, -14, "Error -14 [tp30:984]\n"},
      {"gui.c", 7, -5000, "Error -5000 [gui:7]\n"},
      {"tp20", 12, -6001, "Error -6001 [tp20:12]\n"},
      {"a.b.c", 1, 0, "Error 0 [a:1]\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    reportError(c.file, c.line, c.code);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  }
  EXPECT_EQ(kitPendingKeys(), 1);
  dropKeys();
}

TEST_P(ErrorBoxTest, WaitsForOneKeyAndPutsTheScreenBack) {
  const std::vector<uint8_t> before = screenCopy();
  kitPostKeystroke(0x1E61);
  kitPostKeystroke(0x3062);
  testing::internal::CaptureStdout();
  reportError("gui.c", 42, -14);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(kitPendingKeys(), 1);  // exactly one key was consumed
  EXPECT_EQ(readKey(), 0x3062);
  EXPECT_TRUE(screenCopy() == before) << "the screen under the box was not restored";
}

TEST_P(ErrorBoxTest, BoxCoversTheBottomBandOnly) {
  const std::vector<uint8_t> before = screenCopy();
  ErrorBox box {};
  openErrorBox("Error -14 [gui:42]", &box);
  // World 10..1014 x 678..758 in pixels of this mode.
  EXPECT_EQ(box.x0, worldToDisplayX(10));
  EXPECT_EQ(box.x1, worldToDisplayX(1014));
  EXPECT_EQ(box.y0, worldToDisplayY(678));
  EXPECT_EQ(box.y1, worldToDisplayY(758));
  const std::vector<uint8_t> shown = screenCopy();
  const int w = kitScreen.width;
  int changedOutside = 0, dark = 0;
  for (int y = 0; y < kitScreen.height; ++y) {
    for (int x = 0; x < w; ++x) {
      bool inside = x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1;
      if (!inside && shown[y * w + x] != before[y * w + x]) ++changedOutside;
      if (inside && y > box.y0 + 5 && y < box.y1 - 5 && x > box.x0 + 5 && x < box.x1 - 5 &&
          shown[y * w + x] == 8) {
        ++dark;
      }
    }
  }
  EXPECT_EQ(changedOutside, 0);
  EXPECT_GT(dark, 50);  // the message in dark grey
  EXPECT_EQ(shown[box.y0 * w + box.x0], 0);  // the black ring
  EXPECT_EQ(shown[box.y1 * w + box.x1], 0);
  EXPECT_EQ(shown[(box.y0 + 1) * w + box.x0 + 1], 15);  // light top-left
  EXPECT_EQ(shown[(box.y1 - 1) * w + box.x1 - 1], 8);   // dark bottom-right
  EXPECT_EQ(shown[(box.y0 + 4) * w + box.x0 + 10], 7);  // grey inside
  // The message is centred on (512, 718).
  int left = w, right = -1;
  for (int y = box.y0 + 5; y < box.y1 - 5; ++y) {
    for (int x = box.x0 + 5; x < box.x1 - 5; ++x) {
      if (shown[y * w + x] == 8) left = std::min(left, x), right = std::max(right, x);
    }
  }
  EXPECT_NEAR((left + right) / 2.0, worldToDisplayX(512), 5);
  closeErrorBox(&box);
  EXPECT_TRUE(screenCopy() == before);
}

INSTANTIATE_TEST_SUITE_P(Modes, ErrorBoxTest, ::testing::Values(int16_t{40}, int16_t{37}));

TEST(ErrorReport, WaitForKeyPausesAndDropsKeys) {
  dropKeys();
  uint32_t start = readTimer();
  waitForKey(2500);
  EXPECT_GE(readTimer() - start, 2500u);

  // A key already waiting is dropped; an Escape behind it ends the pause at once and is
  // dropped too.
  kitPostKeystroke(0x1E61);
  kitPostKeystroke(0x011B);
  start = readTimer();
  waitForKey(2500);
  EXPECT_LT(readTimer() - start, 2500u);
  EXPECT_EQ(kitPendingKeys(), 0);

  // The old Escape setting comes back.
  setEscapeAbortsDelay(0);
  waitForKey(10);
  EXPECT_EQ(setEscapeAbortsDelay(0), 0);

  // -1 waits for one key and consumes it.
  kitPostKeystroke(0x1E61);
  kitPostKeystroke(0x3062);
  waitForKey(-1);
  EXPECT_EQ(kitPendingKeys(), 1);
  dropKeys();
}

// Exclusive-or left on by the caller must neither mix the box into the screen nor undo the
// restore; the caller gets its mode back.
TEST_P(ErrorBoxTest, DrawsAndRestoresInReplaceWhateverTheWriteMode) {
  const std::vector<uint8_t> before = screenCopy();
  ErrorBox plain {};
  openErrorBox("Error -14 [gui:42]", &plain);
  const std::vector<uint8_t> expected = screenCopy();
  closeErrorBox(&plain);

  setWriteMode(kitXor);
  ErrorBox box {};
  openErrorBox("Error -14 [gui:42]", &box);
  EXPECT_EQ(getWriteMode(), kitXor);
  EXPECT_TRUE(screenCopy() == expected) << "the box was not drawn in replace mode";
  closeErrorBox(&box);
  EXPECT_EQ(getWriteMode(), kitXor);
  EXPECT_TRUE(screenCopy() == before) << "the screen under the box was not restored";

  kitPostKeystroke(0x1E61);
  reportError("gui.c", 7, -5000);
  EXPECT_EQ(getWriteMode(), kitXor);
  EXPECT_TRUE(screenCopy() == before);
  setWriteMode(kitReplace);
}
