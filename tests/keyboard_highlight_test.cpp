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

#include <unistd.h>

#include "app/context.h"
#include "keyboard/keyboard.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "ui/buttons.h"

// The tests check the keyboard table's geometry, the finger digit of a character, and the
// highlighting that showKeyboard does in mode 1. Highlight state lives in two places, the flags in
// the global keyboardLayout and the inverted pixels on kitScreen, and the tests compare both.
// KeyboardTest therefore resets flags and screen together before each test. The last tests compare
// whole screens, for unlighting, for the toolkit's own highlight, and for a missing font library.
TEST(KeyboardLayout, EveryRowEndsAt660) {
  std::set<int16_t> rowEnds;
  for (int i = 0; i < keyboardKeyCount; ++i) {
    // The test for the last key comes first, so keyboardLayout[i + 1] is not read past the end of
    // the table.
    const bool lastOfRow = i == keyboardKeyCount - 1 || keyboardLayout[i + 1].y != keyboardLayout[i].y;
    if (lastOfRow) rowEnds.insert(keyRect(i, 0, 0).x1);
  }
  // The set merges equal values, so a single member 660 means that all rows end there.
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

// A display of the type with the standard world, as the program sets it up; false on failure.
bool openMode(int16_t type) {
  if (setDisplayType(type) != 0 || setGraphicsMode(1) != 0) return false;
  setViewport(0, 0, getMaxX(), getMaxY());
  setWorld(0, 0, 1024, 768);
  setWorldMode(1);
  const int16_t world[4] = {0, 0, 1024, 768};
  std::memcpy(appContext.world, world, sizeof world);
  appContext.mousePresent = 0;
  return true;
}

struct KeyboardTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(openMode(40));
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
      // The keyboard's origin is 304, 150 in world units, and the key's centre is converted to
      // display pixels before it is read. The space bar, from 514 to 794, is sampled at x = 654.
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
    // A character replaces the highlight of the one before it, so 'A' then 'j' leaves only key 35
    // lit.
    std::vector<uint8_t> chars;  // shown one after the other; the last one counts
    // The indexes are in rising order, as lit() and inverted() collect them.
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
  // Nothing is reset between cases, so each one also checks that the keys of the case before go
  // dark. The last leaves key 35 lit for the check after the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint8_t ch : c.chars) ASSERT_EQ(showKeyboard(appContext, 1, ch), 0);
    EXPECT_EQ(lit(), c.keys);
    // Checking pixels as well as flags catches a key that is marked but not drawn, or inverted
    // twice.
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
  // A tab has no key to light, so this call only takes away the highlight of 'Q'.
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
    ASSERT_TRUE(openMode(type));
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
  // No library of this name is there to open, so loading the font fails.
  std::snprintf(appContext.libFont.fileName, sizeof appContext.libFont.fileName, "NONE.GXL");
  const std::vector<uint8_t> before(kitScreen.pixels,
                                    kitScreen.pixels + kitScreen.width * kitScreen.height);
  // Here -1 is only the loop's own mark for the backdrop; 0 is a real mode of showKeyboard.
  for (int16_t mode : {int16_t{-1}, int16_t{0}}) {
    // The Enter keystrokes are queued before the call because the error box waits for a key inside
    // it. Any left over are read afterwards, so they don't reach the next round.
    kitPostKeystroke(0x1C0D);  // closes the error box
    kitPostKeystroke(0x1C0D);  // ... and the keyboard's second report
    const int16_t rc = mode < 0 ? drawScreenBackdrop(appContext) : showKeyboard(appContext, 0, 0);
    EXPECT_EQ(rc, -1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), kitScreen.pixels));
    while (kitPendingKeys() > 0) readKey();
  }
}

// The US layout file builds exactly the specified keyboard, key for key.
TEST(KeyboardLayout, UsFileBuildsTheSpecifiedKeyboard) {
  setKeyboardLayout(usKeyLayout());
  ASSERT_EQ(keyboardKeyCount, specifiedKeyCount);
  for (int i = 0; i < specifiedKeyCount; ++i) {
    const KeyboardKey& a = keyboardLayout[i];
    const KeyboardKey& b = specifiedKeyboard[i];
    EXPECT_EQ(a.kind, b.kind) << i;
    EXPECT_EQ(a.shiftedChar, b.shiftedChar) << i;
    EXPECT_EQ(a.plainChar, b.plainChar) << i;
    EXPECT_EQ(a.x, b.x) << i;
    EXPECT_EQ(a.y, b.y) << i;
    EXPECT_EQ(a.width, b.width) << i;
    EXPECT_EQ(a.shiftKey, b.shiftKey) << i;
    EXPECT_EQ(a.altGrChar, 0) << i;
  }
  for (int c = 32; c < 127; ++c) {
    SCOPED_TRACE(c);
    // The lit keys are the specified rule's: the key of either character, its Shift key for
    // the shifted one.
    uint8_t wanted[keyboardMaxKeys];
    keysForChar(static_cast<uint8_t>(c), wanted);
    for (int i = 0; i < specifiedKeyCount; ++i) {
      const KeyboardKey& k = specifiedKeyboard[i];
      bool lit = c == k.shiftedChar || c == k.plainChar;
      for (int j = 0; j < specifiedKeyCount; ++j) {
        const KeyboardKey& o = specifiedKeyboard[j];
        if ((c == o.shiftedChar || c == o.plainChar) && o.shiftKey == i && c != o.plainChar)
          lit = true;
      }
      EXPECT_EQ(wanted[i], lit ? 1 : 0) << i;
    }
  }
}

namespace {

KeyLayout layoutFile(const char* id) {
  const std::string path = std::string(QK_SOURCE_DIR) + "/content/keyboards/" + id + ".kbd";
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  KeyLayout l{};
  char error[128] = {};
  EXPECT_EQ(parseKeyLayout(text.data(), text.size(), &l, error, sizeof error), 0) << error;
  return l;
}

// Black ink (legends) inside a world rectangle, and whether any of it lies on the key's own
// bevel (3 pixels), where a legend would be cut off.
struct Ink {
  int pixels = 0;
  bool onBorder = false;
};
Ink inkIn(const KeyRect& r, int16_t fromX = -1, int16_t fromY = -1) {
  Ink ink;
  const int x0 = worldToDisplayX(r.x0), x1 = worldToDisplayX(r.x1);
  const int y0 = worldToDisplayY(r.y0), y1 = worldToDisplayY(r.y1);
  const int sx = fromX < 0 ? x0 : worldToDisplayX(fromX);
  const int sy = fromY < 0 ? y0 : worldToDisplayY(fromY);
  for (int y = sy; y <= y1; ++y)
    for (int x = sx; x <= x1; ++x) {
      if (kitScreen.pixels[y * kitScreen.width + x] != 0) continue;
      if (x <= x0 || x >= x1 || y <= y0 || y >= y1) continue;  // the key's black outline
      ++ink.pixels;
      if (x < x0 + 3 || x > x1 - 3 || y < y0 + 3 || y > y1 - 3) ink.onBorder = true;
    }
  return ink;
}

}  // namespace

// The ISO keyboards in every display class: the same frame as the US one, the key left of Z
// and the AltGr legends inked inside their keys, the tall Enter one face across two rows.
TEST(KeyboardShapes, IsoKeysAndAltGrLegendsInEveryMode) {
  const char* const cwd = getenv("PWD");
  ASSERT_EQ(chdir(QK_RUN_DIR), 0);  // the font libraries the build packed
  for (int16_t type : {int16_t{5}, int16_t{7}, int16_t{37}, int16_t{38}, int16_t{39},
                       int16_t{40}}) {
    SCOPED_TRACE("display type " + std::to_string(type));
    ASSERT_TRUE(openMode(type));
    const bool big = getMaxX() >= 799 && type != 38;
    std::snprintf(appContext.libFont.fileName, sizeof appContext.libFont.fileName, "%s",
                  type == 5 ? "FONT.EGA" : (big ? "FONT.XGA" : "FONT.VGA"));
    for (const char* id : {"de", "gb", "fr", "ch"}) {
      SCOPED_TRACE(id);
      setKeyboardLayout(layoutFile(id));
      clearDisplay(1, 0);
      ASSERT_EQ(showKeyboard(appContext, 0, 0), 0);
      // The frame, as on the US keyboard: grey inside its corners.
      EXPECT_EQ(kitScreen.pixels[worldToDisplayY(162) * kitScreen.width + worldToDisplayX(316)], 7);
      EXPECT_EQ(kitScreen.pixels[worldToDisplayY(378) * kitScreen.width + worldToDisplayX(992)], 7);
      const Ink leftOfZ = inkIn(keyRect(keyOfScan(scanLeftOfZ), 304, 150));
      EXPECT_GT(leftOfZ.pixels, 4);
      EXPECT_FALSE(leftOfZ.onBorder);
      // The AltGr legend of the key right of 0 (German \, UK none, French ], Swiss ´).
      const int16_t key = keyOfScan(0x0C);
      if (keyboardLayout[key].altGrChar != 0) {
        const KeyRect r = keyRect(key, 304, 150);
        const Ink altGr = inkIn(r, static_cast<int16_t>(r.x0 + 22));  // its right half
        EXPECT_GT(altGr.pixels, 2);
        EXPECT_FALSE(altGr.onBorder);
      }
      // The tall Enter: its foot is face, and no edge parts it from the top row's part.
      const int16_t enter = keyOfKind(keyEnter);
      ASSERT_TRUE(isTallEnter(enter));
      const KeyRect e = keyRect(enter, 304, 150);
      const int16_t footMid = static_cast<int16_t>((tallEnterFootLeft(e.x1) + e.x1) / 2);
      auto at = [](int16_t x, int16_t y) {
        return kitScreen.pixels[worldToDisplayY(y) * kitScreen.width + worldToDisplayX(x)];
      };
      EXPECT_EQ(at(footMid, static_cast<int16_t>(e.y1 + 20)), 7);
      EXPECT_EQ(at(footMid, e.y1), 7);
      // Its right edge's shadow runs on across the seam, unnotched.
      const int seamY = worldToDisplayY(e.y1), edgeX = worldToDisplayX(e.x1) - 2;
      for (int y = seamY - 3; y <= seamY + 3; ++y)
        EXPECT_EQ(kitScreen.pixels[y * kitScreen.width + edgeX], kitDarkGrey) << "row " << y;
    }
  }
  setKeyboardLayout(usKeyLayout());
  setGraphicsMode(0);
  if (cwd != nullptr) {
    ASSERT_EQ(chdir(cwd), 0);
  }
}

// Every word on a key (BackSpace, Enter, Shift, ...) stays on the key's face in every mode: no
// pixel of it on the bevels at either side, which it would cross on its way past the key.
TEST(KeyboardLabels, EveryWordFitsItsKeyInEveryMode) {
  ASSERT_EQ(chdir(QK_RUN_DIR), 0);
  for (int16_t type : {int16_t{5}, int16_t{7}, int16_t{37}, int16_t{38}, int16_t{39}, int16_t{40}}) {
    SCOPED_TRACE("display type " + std::to_string(type));
    ASSERT_TRUE(openMode(type));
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
