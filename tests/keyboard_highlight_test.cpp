// SPDX-License-Identifier: GPL-3.0-or-later
// The on-screen keyboard: the table's geometry, and which keys a character lights.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/context.h"
#include "keyboard/keyboard.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "ui/buttons.h"

TEST(KeyboardLayout, EveryRowEndsAt660) {
  std::set<int16_t> rowEnds;
  for (int i = 0; i < keyboardKeyCount; ++i) {
    const bool lastOfRow = i == keyboardKeyCount - 1 || keyboardLayout[i + 1].y != keyboardLayout[i].y;
    if (lastOfRow) rowEnds.insert(keyRect(i, 0, 0).x1);
  }
  EXPECT_EQ(rowEnds, std::set<int16_t>{660});
  const KeyRect space = keyRect(55, 304, 150);
  EXPECT_EQ(space.x0, 304 + 210);
  EXPECT_EQ(space.x1, 304 + 490);
  EXPECT_EQ(space.y0, 150 + 180);
  EXPECT_EQ(fingerDigit('a'), '0');
  EXPECT_EQ(fingerDigit('A'), '0');
  EXPECT_EQ(fingerDigit(' '), '4');
  EXPECT_EQ(fingerDigit('j'), '6');
  EXPECT_EQ(fingerDigit(0), 0);
  EXPECT_EQ(fingerDigit('{'), 0);  // 123 is not upper-cased into the table
}

// Guided fingers: Shift is the other hand's little finger, Enter the right little finger, and
// the keys the table leaves out have theirs.
TEST(KeyboardLayout, GuidedFingersCoverShiftEnterAndTheLeftOutKeys) {
  const struct {
    uint8_t ch;
    char finger, shift;
  } cases[] = {
      {'a', '0', 0},   {'A', '0', '9'}, {'J', '6', '0'}, {'P', '9', '0'}, {'!', '0', '9'},
      {'?', '9', '0'}, {0, '9', 0},     {'`', '0', 0},   {'~', '0', '9'}, {'{', '9', '0'},
      {'}', '9', '0'}, {'|', '9', '0'}, {'[', '9', 0},   {' ', '4', 0},   {'"', '9', '0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(guidedFingerDigit(c.ch), c.finger) << int(c.ch);
    EXPECT_EQ(shiftFingerDigit(c.ch), c.shift) << int(c.ch);
  }
}

namespace {

struct KeyboardTest : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(setDisplayType(40), 0);
    ASSERT_EQ(setGraphicsMode(1), 0);
    setViewport(0, 0, getMaxX(), getMaxY());
    setWorld(0, 0, 1024, 768);
    setWorldMode(1);
    const int16_t world[4] = {0, 0, 1024, 768};
    std::memcpy(appContext.world, world, sizeof world);
    appContext.mousePresent = 0;
    clearDisplay(7, 0);
    for (KeyboardKey& k : keyboardLayout) k.highlighted = 0;
  }
  void TearDown() override { setGraphicsMode(0); }

  std::vector<int> lit() const {
    std::vector<int> keys;
    for (int i = 0; i < keyboardKeyCount; ++i)
      if (keyboardLayout[i].highlighted) keys.push_back(i);
    return keys;
  }
  // Keys whose inside is inverted on the screen (light grey 7 xor 7 is black).
  std::vector<int> inverted() const {
    std::vector<int> keys;
    for (int i = 0; i < keyboardKeyCount; ++i) {
      const KeyRect r = keyRect(i, 304, 150);
      const int x = worldToDisplayX(static_cast<int16_t>((r.x0 + r.x1) / 2));
      const int y = worldToDisplayY(static_cast<int16_t>((r.y0 + r.y1) / 2));
      if (kitScreen.pixels[y * kitScreen.width + x] == 0) keys.push_back(i);
    }
    return keys;
  }
};

}  // namespace

TEST_F(KeyboardTest, HighlightTable) {
  struct Case {
    const char* name;
    std::vector<uint8_t> chars;  // shown one after the other; the last one counts
    std::vector<int> keys;
  };
  const std::vector<Case> cases = {
      {"a", {'a'}, {29}},
      {"A lights the right Shift", {'A'}, {29, 52}},
      {"! lights the right Shift", {'!'}, {1, 52}},
      {"1", {'1'}, {1}},
      {"z", {'z'}, {42}},
      {"Z lights the right Shift like its neighbours", {'Z'}, {42, 52}},
      {"P lights the left Shift", {'P'}, {24, 41}},
      {"space", {' '}, {55}},
      {"0 lights Enter", {0}, {40}},
      {"a tab lights nothing", {'A', '\t'}, {}},
      {"the same character twice", {'A', 'A'}, {29, 52}},
      {"the highlight moves", {'A', 'j'}, {35}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint8_t ch : c.chars) ASSERT_EQ(showKeyboard(appContext, 1, ch), 0);
    EXPECT_EQ(lit(), c.keys);
    EXPECT_EQ(inverted(), c.keys);
  }
  EXPECT_EQ(showKeyboard(appContext, 2, 'a'), 0);  // any other mode changes nothing
  EXPECT_EQ(lit(), std::vector<int>{35});
}

// Lighting and unlighting a key gives the keyboard back pixel for pixel.
TEST_F(KeyboardTest, UnlightingRestoresThePixels) {
  const std::vector<uint8_t> before(kitScreen.pixels,
                                    kitScreen.pixels + kitScreen.width * kitScreen.height);
  showKeyboard(appContext, 1, 'Q');
  showKeyboard(appContext, 1, '\t');
  EXPECT_TRUE(std::equal(before.begin(), before.end(), kitScreen.pixels));
}

// A lit key looks exactly as the toolkit's highlight of its rectangle would make it.
TEST_F(KeyboardTest, LitKeysMatchTheToolkitsHighlight) {
  const struct {
    int key;
    uint8_t ch;
  } cases[] = {{0, '`'}, {29, 'a'}, {40, 0}, {55, ' '}, {27, '\\'}};
  for (int16_t type : {int16_t{5}, int16_t{7}, int16_t{38}, int16_t{40}})
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(type) + " key " + std::to_string(c.key));
    ASSERT_EQ(setDisplayType(type), 0);
    ASSERT_EQ(setGraphicsMode(1), 0);
    setViewport(0, 0, getMaxX(), getMaxY());
    setWorld(0, 0, 1024, 768);
    setWorldMode(1);
    clearDisplay(7, 0);
    for (KeyboardKey& k : keyboardLayout) k.highlighted = 0;
    const KeyRect r = keyRect(c.key, 304, 150);
    toggleHighlight(Rect{r.x0, r.y0, r.x1, r.y1});
    const std::vector<uint8_t> expected(kitScreen.pixels,
                                        kitScreen.pixels + kitScreen.width * kitScreen.height);
    clearDisplay(7, 0);
    showKeyboard(appContext, 1, c.ch);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), kitScreen.pixels));
  }
}

// Without its font library the backdrop draws nothing and says it failed; the keyboard too.
TEST_F(KeyboardTest, NoFontLibrary) {
  std::snprintf(appContext.libFont.fileName, sizeof appContext.libFont.fileName, "NONE.GXL");
  const std::vector<uint8_t> before(kitScreen.pixels,
                                    kitScreen.pixels + kitScreen.width * kitScreen.height);
  for (int16_t mode : {int16_t{-1}, int16_t{0}}) {
    kitPostKeystroke(0x1C0D);  // closes the error box
    kitPostKeystroke(0x1C0D);  // ... and the keyboard's second report
    const int16_t rc = mode < 0 ? drawScreenBackdrop(appContext) : showKeyboard(appContext, 0, 0);
    EXPECT_EQ(rc, -1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), kitScreen.pixels));
    while (kitPendingKeys() > 0) readKey();
  }
}

// Every word on a key (BackSpace, Enter, Shift, ...) stays on the key's face in every mode: no
// pixel of it on the bevels at either side, which it would cross on its way past the key.
TEST(KeyboardLabels, EveryWordFitsItsKeyInEveryMode) {
  ASSERT_EQ(chdir(QK_RUN_DIR), 0);
  for (int16_t type : {int16_t{5}, int16_t{7}, int16_t{37}, int16_t{38}, int16_t{39}, int16_t{40}}) {
    SCOPED_TRACE("display type " + std::to_string(type));
    ASSERT_EQ(setDisplayType(type), 0);
    ASSERT_EQ(setGraphicsMode(1), 0);
    setViewport(0, 0, getMaxX(), getMaxY());
    setWorld(0, 0, 1024, 768);
    setWorldMode(1);
    const int16_t world[4] = {0, 0, 1024, 768};
    std::memcpy(appContext.world, world, sizeof world);
    appContext.mousePresent = 0;
    const int16_t palette = getPaletteType(type);
    const bool big = getMaxX() > 640 || getMaxY() > 480;
    std::snprintf(appContext.libFont.fileName, sizeof appContext.libFont.fileName, "%s",
                  palette == 3 ? "FONT.EGA" : (palette == 5 && big ? "FONT.XGA" : "FONT.VGA"));
    clearDisplay(7, 0);
    ASSERT_EQ(showKeyboard(appContext, 0, 0), 0);
    for (int i = 0; i < keyboardKeyCount; ++i) {
      if (keyboardLayout[i].kind == keySymbol || keyboardLayout[i].kind == keyLetter) continue;
      const KeyRect r = keyRect(i, 304, 150);
      const int x0 = worldToDisplayX(r.x0), x1 = worldToDisplayX(r.x1);
      const int y0 = worldToDisplayY(r.y0), y1 = worldToDisplayY(r.y1);
      int ink = 0;
      for (int y = y0 + 3; y <= y1 - 3; ++y)
        for (int x : {x0 + 1, x0 + 2, x1 - 2, x1 - 1}) ink += kitScreen.pixels[y * kitScreen.width + x] == 0;
      EXPECT_EQ(ink, 0) << "key " << i;
    }
  }
  setGraphicsMode(0);
}
