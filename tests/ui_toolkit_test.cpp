// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's pure rules and its small drawing routines: key events and navigation in
// menus and lists, rectangles, the thumb bands, the save stack and the highlight, the list
// and menu builders' limits, and the preferences written back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/context.h"
#include "data/learner.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "ui/buttons.h"
#include "ui/input.h"
#include "ui/lists.h"
#include "ui/menu.h"
#include "ui/preferences.h"

namespace {

// Zeroes the event before makeKeyEvent fills it, so the menu and list tests can pass a keystroke
// straight to the function under test without going through the keyboard buffer.
InputEvent key(uint16_t code) {
  InputEvent e{};
  makeKeyEvent(code, e);
  return e;
}

// Each code holds the scan code in its high byte and the character in its low byte. Extended keys
// have no character, so 0x4800 is scan code 0x48 with 0, while kA is scan code 0x1E with 0x61,
// 'a'.
constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00,
                   kPgUp = 0x4900, kPgDn = 0x5100, kHome = 0x4700, kEnd = 0x4F00,
                   kIns = 0x5200, kDel = 0x5300, kF1 = 0x3B00, kEsc = 0x011B, kEnter = 0x1C0D,
                   kSpace = 0x3920, kA = 0x1E61, kTab = 0x0F09, kCtrlA = 0x1E01;

// Takes one byte per pixel, with rows following each other without a gap. The vector owns its
// bytes, so later drawing does not alter a copy taken earlier.
std::vector<uint8_t> screenCopy() {
  return std::vector<uint8_t>(
      kitScreen.pixels,
      kitScreen.pixels + static_cast<size_t>(kitScreen.width) * kitScreen.height);
}

// The program's screen set-up for a display type, and the toolkit begun on it.
struct ToolkitScreen : ::testing::TestWithParam<int16_t> {
  // Kept as a member because a test that calls endUi itself has to begin the toolkit again on the
  // same context.
  AppContext ctx{};
  // The order matters: the display type is set before graphics mode starts, and the viewport needs
  // the size of the running mode. A failed ASSERT here makes googletest skip the test body, though
  // TearDown still runs.
  void SetUp() override {
    ASSERT_EQ(setDisplayType(GetParam()), 0);
    ASSERT_EQ(setGraphicsMode(1), 0);
    setViewport(0, 0, getMaxX(), getMaxY());
    setWorld(0, 0, 1024, 768);
    setWorldMode(1);
    ctx.videoMode = GetParam();
    ctx.world[2] = 1024;
    ctx.world[3] = 768;
    // Can only be worked out once viewport and world are set. On a screen 640 by 480, 8 pixels
    // across become 12.8, rounded to 13 world units, and 16 pixels down become 25.6, rounded to
    // 26.
    ctx.charWidth = displayToWorldX(8);
    ctx.charHeight = displayToWorldY(16);
    ctx.mousePresent = 1;
    // Fills the screen with colours 1 to 9 so that direct neighbours differ. A saved area put back
    // one pixel off then shows up in a comparison, which it would not on a plain background.
    for (int y = 0; y < kitScreen.height; ++y)
      for (int x = 0; x < kitScreen.width; ++x)
        kitScreen.pixels[y * kitScreen.width + x] = static_cast<uint8_t>(1 + (x + 2 * y) % 9);
    while (kitPendingKeys() > 0) readKey();
    beginUi(ctx);
  }
  // endUi comes first because it puts saved areas back on the screen, which needs the graphics
  // mode still running.
  void TearDown() override {
    endUi();
    setWorldMode(0);
    setGraphicsMode(0);
  }
};

}  // namespace

TEST(UiInput, KeyEventsFromKeystrokes) {
  struct Case {
    uint16_t code;
    uint8_t character, scanCode;
    int16_t navKey;
  };
  // A scanCode of 255 goes with every key whose low byte holds a character. Space, Escape and
  // Enter are turned into navigation keys and lose their character, while Tab stays character 9.
  // F1 keeps its scan code 0x3B but has no navigation key.
  const Case cases[] = {
      {kSpace, 0, 255, navSpace}, {kEsc, 0, 255, navEscape},   {kEnter, 0, 255, navEnter},
      {kA, 'a', 255, navNone},    {kF1, 0, 0x3B, navNone},     {kUp, 0, 0x48, navUp},
      {kDown, 0, 0x50, navDown},  {kRight, 0, 0x4D, navRight}, {kLeft, 0, 0x4B, navLeft},
      {kPgUp, 0, 0x49, navPageUp}, {kPgDn, 0, 0x51, navPageDown}, {kHome, 0, 0x47, navHome},
      {kEnd, 0, 0x4F, navEnd},    {kIns, 0, 0x52, navInsert},  {kDel, 0, 0x53, navDelete},
      {kTab, 9, 255, navNone},
  };
  for (const Case& c : cases) {
    const InputEvent e = key(c.code);
    EXPECT_EQ(e.keyPresent, 1) << std::hex << c.code;
    EXPECT_EQ(e.character, c.character) << std::hex << c.code;
    EXPECT_EQ(e.scanCode, c.scanCode) << std::hex << c.code;
    EXPECT_EQ(e.navKey, c.navKey) << std::hex << c.code;
  }
}

TEST(UiInput, GetKeystrokeModesAndThePendingEvent) {
  while (kitPendingKeys() > 0) readKey();
  // With mode 0 and an empty buffer the call returns 0 instead of waiting.
  EXPECT_EQ(getKeystroke(0), 0);  // nothing waiting: at once
  kitPostKeystroke(kUp);          // an extended key comes whole, in one read
  kitPostKeystroke(kA);
  EXPECT_EQ(getKeystroke(0), kUp);
  EXPECT_EQ(getKeystroke(1), kA);

  // A key stays pending until consumed; a key typed meanwhile waits in the buffer.
  inputState.mousePresent = 0;
  // pollInput takes a new key only while keyPresent is 0, so an event left by earlier code would
  // hide the keys posted below.
  inputEvent.keyPresent = 0;
  kitPostKeystroke(kDown);
  kitPostKeystroke(kA);
  pollInput();
  EXPECT_EQ(inputEvent.keyPresent, 1);
  EXPECT_EQ(inputEvent.navKey, navDown);
  EXPECT_EQ(inputState.mouseButtons, 0);
  // Neither call may replace the Down that is still pending. The 'a' therefore stays in the
  // buffer, which is why one key is counted afterwards.
  pollInput();
  waitInput(1);
  EXPECT_EQ(inputEvent.navKey, navDown);
  EXPECT_EQ(kitPendingKeys(), 1);
  // Clearing keyPresent is how a caller consumes the event; the next poll then fetches the 'a'.
  // Its navKey must be navNone, so nothing of the earlier Down may linger.
  inputEvent.keyPresent = 0;
  pollInput();
  EXPECT_EQ(inputEvent.character, 'a');
  EXPECT_EQ(inputEvent.navKey, navNone);
  // inputEvent is shared by the whole program, so it is left without a pending key for the tests
  // that follow.
  inputEvent.keyPresent = 0;
}

TEST_P(ToolkitScreen, AClickWithinOneDeliveryIsSeenOnce) {
  // Pressed and let go before the program looked (a tap): reported once, where it was let go.
  inputEvent.keyPresent = 0;
  // Mouse positions are posted in screen pixels but reported in world units, hence the conversions
  // in the checks below.
  kitPostMouseMotion(320, 240);
  kitPostMouseButton(0, 1);
  kitPostMouseButton(0, 0);
  // The result has one bit per button: button 0 gives 1 and button 1 gives 2. The second poll
  // gives 0 because the click has been reported and the button is up.
  EXPECT_EQ(pollInput(), 1);
  EXPECT_EQ(inputState.mouseX, displayToWorldX(320));
  EXPECT_EQ(inputState.mouseY, displayToWorldY(240));
  EXPECT_EQ(pollInput(), 0);
  kitPostMouseButton(1, 1);
  kitPostMouseButton(1, 0);
  EXPECT_EQ(pollInput(), 2);
  EXPECT_EQ(pollInput(), 0);
  // A key and a click together: the key first, the click at the next poll.
  kitPostKeystroke(kEnter);
  kitPostMouseButton(0, 1);
  kitPostMouseButton(0, 0);
  pollInput();
  // While the key is delivered the click stays queued. Once the key is consumed, the next poll
  // reports the click although the button was released long before.
  EXPECT_EQ(inputEvent.navKey, navEnter);
  inputEvent.keyPresent = 0;
  EXPECT_EQ(pollInput(), 1);
}

TEST(UiMenu, IgnoredKeys) {
  struct Case {
    uint16_t code;
    int16_t ignored;
  };
  // Arrows, paging keys, Home, End and a printable letter are not ignored. Enter, Escape and Space
  // count as ignored here although they have navigation keys of their own.
  const Case cases[] = {
      {kUp, 0},  {kDown, 0}, {kLeft, 0},  {kRight, 0}, {kPgUp, 0}, {kPgDn, 0},
      {kHome, 0}, {kEnd, 0}, {kIns, 1},   {kDel, 1},   {kF1, 1},   {kSpace, 1},
      {kA, 0},   {kTab, 1},  {kCtrlA, 1}, {kEnter, 1}, {kEsc, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(isIgnoredKey(key(c.code)), c.ignored) << std::hex << c.code;
  // An event that holds no key at all is not an ignored key either.
  InputEvent none{};
  EXPECT_EQ(isIgnoredKey(none), 0);
}

TEST(UiMenu, MoveByKeyInASevenItemMenu) {
  struct Case {
    int16_t from;
    uint16_t code;
    int16_t result;  // -1: no move, current unchanged
  };
  // Down from item 6 wraps to 0 and Up from 0 wraps to 6. Paging, sideways and character keys give
  // -1, which tells the caller that the selection did not move.
  const Case cases[] = {
      {0, kDown, 1}, {5, kDown, 6}, {6, kDown, 0}, {3, kUp, 2}, {0, kUp, 6},
      {4, kHome, 0}, {2, kEnd, 6}, {3, kPgUp, -1}, {3, kPgDn, -1}, {3, kLeft, -1},
      {3, kRight, -1}, {3, kA, -1}, {3, kF1, -1}, {3, kSpace, -1}, {3, kIns, -1},
  };
  // Filled by hand instead of through createMenu, so the labels stay null; moving depends on
  // count, current and enabled.
  Menu m{};
  m.count = 7;
  for (int i = 0; i < 7; ++i) m.enabled[i] = 1;
  for (const Case& c : cases) {
    m.current = c.from;
    EXPECT_EQ(moveByKey(key(c.code), m), c.result) << c.from << " " << std::hex << c.code;
    // On a move, current is updated to the returned item; on -1 it must keep its old value.
    EXPECT_EQ(m.current, c.result >= 0 ? c.result : c.from);
  }
  // Items that are not enabled are passed over, wrapping round.
  m.enabled[0] = m.enabled[1] = 0;
  m.current = 6;
  // Down from 6 wraps to 0, passes the disabled items 0 and 1 and lands on 2.
  EXPECT_EQ(moveByKey(key(kDown), m), 2);
  m.current = 2;
  EXPECT_EQ(moveByKey(key(kUp), m), 0);  // the backward search stops at the first item
  m.current = 4;
  EXPECT_EQ(moveByKey(key(kHome), m), 2);
  m.enabled[6] = 0;
  // End searches backwards from the last item, so with item 6 disabled it lands on 5.
  EXPECT_EQ(moveByKey(key(kEnd), m), 5);
}

TEST(UiLists, MoveListByKeyOverTwentyFiveItems) {
  SelectionList l{};
  l.count = 25;
  l.rowsPerPage = 10;
  for (int i = 0; i < 25; ++i) l.enabled[i] = 1;
  // top and bottom are the first and last item shown, both inclusive. pageChanged tells the caller
  // whether the visible rows must be painted again.
  struct Case {
    int16_t current, top, bottom;  // before
    uint16_t code;
    int16_t result, newTop, newBottom, pageChanged;
  };
  // Page Down from 10 shows 20 to 24, a short page. From there it goes to the last item and the
  // last full page, whose top is 25 - 10 = 15. Page Up from 24 makes 24 - 10 = 14 the new top.
  // Down from 9 scrolls by one row to 1 to 10, and Down from 24 wraps to the first page.
  const Case cases[] = {
      {0, 0, 9, kPgDn, 10, 10, 19, 1},    {10, 10, 19, kPgDn, 20, 20, 24, 1},
      {20, 20, 24, kPgDn, 24, 15, 24, 1}, {24, 15, 24, kPgDn, 24, 15, 24, 1},
      {24, 15, 24, kPgUp, 14, 14, 23, 1}, {5, 0, 9, kPgUp, 0, 0, 9, 1},
      {3, 0, 9, kDown, 4, 0, 9, 0},       {9, 0, 9, kDown, 10, 1, 10, 1},
      {24, 15, 24, kDown, 0, 0, 9, 1},    {0, 0, 9, kUp, 24, 15, 24, 1},
      {15, 15, 24, kUp, 14, 14, 23, 1},   {16, 15, 24, kUp, 15, 15, 24, 0},
      {17, 10, 19, kHome, 0, 0, 9, 1},    {3, 0, 9, kEnd, 24, 15, 24, 1},
      {3, 0, 9, kLeft, -1, 0, 9, 0},      {3, 0, 9, kRight, -1, 0, 9, 0},
      {3, 0, 9, kSpace, -1, 0, 9, 0},     {3, 0, 9, kF1, -1, 0, 9, 0},
  };
  for (const Case& c : cases) {
    l.current = c.current, l.top = c.top, l.bottom = c.bottom;
    // 7 is neither of the expected values, so the check fails if the function leaves the flag
    // unwritten, even for a key that moves nothing.
    int16_t changed = 7;
    EXPECT_EQ(moveListByKey(key(c.code), l, changed), c.result)
        << c.current << " " << std::hex << c.code;
    EXPECT_EQ(l.top, c.newTop) << c.current << " " << std::hex << c.code;
    EXPECT_EQ(l.bottom, c.newBottom) << c.current << " " << std::hex << c.code;
    EXPECT_EQ(changed, c.pageChanged) << c.current << " " << std::hex << c.code;
  }
  // A short list keeps its one page; Home and End still repaint it.
  l.count = 2;
  l.current = 1, l.top = 0, l.bottom = 1;
  int16_t changed = 0;
  EXPECT_EQ(moveListByKey(key(kDown), l, changed), 0);
  EXPECT_EQ(changed, 0);
  // Page Down stops at the last item, 1. The bottom stays at count - 1 and does not grow to the 9
  // that ten rows per page would give.
  EXPECT_EQ(moveListByKey(key(kPgDn), l, changed), 1);
  EXPECT_EQ(l.bottom, 1);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(moveListByKey(key(kHome), l, changed), 0);
  EXPECT_EQ(l.bottom, 1);
  EXPECT_EQ(changed, 1);
}

TEST(UiButtons, RectanglesAndCentring) {
  Rect r{};
  // The corners are given the wrong way round on purpose: setRect sorts them so that x0 <= x1 and
  // y0 <= y1.
  setRect(r, 30, 40, 10, 20);
  EXPECT_EQ(r.x0, 10);
  EXPECT_EQ(r.y0, 20);
  EXPECT_EQ(r.x1, 30);
  EXPECT_EQ(r.y1, 40);
  struct Point {
    int16_t x, y, inside;
  };
  // All four edges belong to the rectangle; a point one unit outside does not.
  const Point points[] = {{10, 20, 1}, {30, 40, 1}, {10, 40, 1}, {30, 20, 1}, {20, 30, 1},
                          {9, 30, 0},  {31, 30, 0}, {20, 19, 0}, {20, 41, 0}, {9, 19, 0}};
  for (const Point& p : points) EXPECT_EQ(pointInRect(p.x, p.y, r), p.inside) << p.x << "," << p.y;

  struct Centre {
    Rect outer, inner, expected;
  };
  // The inner rectangle keeps its size and its old position is dropped. 400 wide in 1024 starts at
  // (1024 - 400) / 2 = 312. 101 wide gives 461.5, cut to 461. In the last row, 50 by 20 in 200 by
  // 100 starts at 75, 40.
  const Centre centres[] = {
      {{0, 0, 1024, 768}, {0, 0, 400, 300}, {312, 234, 712, 534}},
      {{0, 0, 1024, 768}, {100, 100, 201, 151}, {461, 358, 562, 409}},  // odd: rounds down
      {{0, 0, 1024, 768}, {5, 5, 5, 5}, {512, 384, 512, 384}},
      // Relative to the origin, whatever the outer rectangle's own position.
      {{100, 100, 300, 200}, {0, 0, 50, 20}, {75, 40, 125, 60}},
  };
  for (const Centre& c : centres) {
    // centreRect changes its argument in place, so it works on a copy of the constant table entry.
    Rect in = c.inner;
    centreRect(c.outer, in);
    EXPECT_EQ(in.x0, c.expected.x0);
    EXPECT_EQ(in.y0, c.expected.y0);
    EXPECT_EQ(in.x1, c.expected.x1);
    EXPECT_EQ(in.y1, c.expected.y1);
  }
}

TEST(UiLists, ThumbBandsOfTheTrack) {
  // 25 items, 3 pages over a track 200 units long: the thumb is 66 high and each item moves
  // it by (200 - 66) / 25 = 5.36.
  SelectionList l{};
  l.count = 25;
  l.pageCount = 3;
  setRect(l.track, 900, 100, 930, 300);
  struct Band {
    int16_t y, item;
  };
  // The item is the distance from the track's top divided by 5.36, rounded down: y 105 gives 0.93,
  // item 0, and y 106 gives 1.12, item 1. At y 300 the quotient is 37.3, which is held to the last
  // item, 24. Above or below the track the answer is -1.
  const Band bands[] = {{99, -1}, {100, 0}, {105, 0}, {106, 1}, {110, 1}, {111, 2},
                        {164, 11}, {165, 12}, {223, 22}, {224, 23}, {228, 23}, {229, 24}, {300, 24}, {301, -1}};
  for (const Band& b : bands) EXPECT_EQ(trackBandAt(l, b.y), b.item) << b.y;
}

TEST(UiMenu, CreateMenuRefusesTenOrMoreItems) {
  Menu m{};
  EXPECT_EQ(createMenu(10, m), uiErrNoMemory);
  EXPECT_EQ(createMenu(12, m), uiErrNoMemory);
  // A refused menu must have allocated nothing, so the caller has nothing to free.
  EXPECT_EQ(m.labels[0], nullptr);
  ASSERT_EQ(createMenu(9, m), 0);
  EXPECT_EQ(m.count, 9);
  // Labels start as empty strings and items start enabled. The ASSERT above guards this line,
  // which would otherwise read through a null label.
  EXPECT_EQ(m.labels[8][0], '\0');
  EXPECT_EQ(m.enabled[8], 1);
  freeMenu(m);
  EXPECT_EQ(m.labels[0], nullptr);
}

TEST(UiLists, CreateListLimitsAndRunningOutOfMemory) {
  SelectionList l{};
  // Asking for too many items still succeeds: the count is cut to the limit, unlike createMenu,
  // which refuses.
  ASSERT_EQ(createList(60, 10, l), 0);
  EXPECT_EQ(l.count, 53);  // the first 53
  EXPECT_NE(l.items[52], nullptr);
  EXPECT_EQ(l.scrollable, 1);
  // 53 items at 10 a page need 5.3 pages, rounded up to 6.
  EXPECT_EQ(l.pageCount, 6);
  EXPECT_EQ(l.chosen, -1);
  EXPECT_EQ(l.bottom, 9);
  freeList(l);
  EXPECT_EQ(l.items[0], nullptr);
  EXPECT_EQ(l.prompt, nullptr);

  // Ten items fill ten rows exactly, so the list does not scroll and has no pages.
  ASSERT_EQ(createList(10, 10, l), 0);
  EXPECT_EQ(l.scrollable, 0);
  EXPECT_EQ(l.pageCount, 0);
  freeList(l);

  // Out of memory in the items or in the prompt: -7003, and freeList gives back what was had.
  for (int32_t left : {0, 3, 11}) {
    // Counts down the allocations still allowed. With 11 items, 0 and 3 run out among the items,
    // while 11 lets them through and fails at the prompt.
    uiAllocationsLeft = left;
    EXPECT_EQ(createList(11, 10, l), uiErrNoMemory) << left;
    // -1 lifts the limit again; left in place it would make allocations in later tests fail.
    uiAllocationsLeft = -1;
    EXPECT_EQ(l.prompt, nullptr);
    freeList(l);
  }
}

TEST(UiPreferences, StoredBackIntoThePreferences) {
  AppContext ctx{};
  ctx.videoModes[0] = {37, " VESA     101H ( 640x480x256) "};
  ctx.videoModes[1] = {7, " VGA Mode  12H ( 640x480x16 ) "};
  ctx.videoMode = 40;  // neither the mode in use nor the stored one is listed: no tick
  Preferences& p = preferences();
  p = defaultPreferences();
  p.videoMode = 41;
  learner.settings.videoMode = 41;
  p.typingFont = typingFontCode("FONT013.GFT");
  std::strcpy(ctx.libPractice.fileName, "PRAC002.GXL");
  std::strcpy(ctx.libPhoto.fileName, "PHOTO002.VGA");
  uiState.charWidth = 8;
  uiState.buttonWidth = 200;
  setRect(uiState.screen, 0, 0, 1024, 768);
  SelectionList& video = preferenceList("video mode");
  SelectionList& font = preferenceList("font");
  SelectionList& intro = preferenceList("startup");
  SelectionList& typeMode = preferenceList("type mode");
  ASSERT_EQ(buildPreferenceLists(ctx), 0);
  EXPECT_EQ(video.count, 2);
  EXPECT_EQ(video.chosen, -1);
  EXPECT_EQ(font.chosen, 3);
  EXPECT_EQ(volumeList.chosen, 2);
  EXPECT_EQ(intro.chosen, 1);
  EXPECT_EQ(typeMode.chosen, 1);
  storePreferences(ctx);  // nothing changed: nothing moves
  EXPECT_EQ(p.videoMode, 41);
  EXPECT_STREQ(typingFontName(p), "FONT013.GFT");
  EXPECT_STREQ(ctx.libPractice.fileName, "PRAC002.GXL");
  EXPECT_STREQ(ctx.libPhoto.fileName, "PHOTO002.VGA");
  EXPECT_EQ(p.showIntro, 1);
  EXPECT_EQ(p.typeMode, 1);
  EXPECT_EQ(video.items[0], nullptr);  // every list freed

  ASSERT_EQ(buildPreferenceLists(ctx), 0);
  video.chosen = 1;
  font.chosen = 10;  // " System "
  intro.chosen = 0;
  typeMode.chosen = 0;
  volumeList.chosen = 0;
  storePreferences(ctx);
  EXPECT_EQ(p.videoMode, 7);
  EXPECT_EQ(ctx.videoMode, 40);  // the mode in use is not touched
  EXPECT_STREQ(typingFontName(p), "");
  EXPECT_EQ(p.showIntro, 0);
  EXPECT_EQ(p.typeMode, 0);
  EXPECT_STREQ(ctx.libPractice.fileName, "PRAC000.GXL");
  EXPECT_STREQ(ctx.libPhoto.fileName, "PHOTO000.VGA");

  // The tick: the stored mode when it is listed, else the mode in use; ticking the mode in
  // use again keeps the stored one (a start that fell back tries it again next time).
  ctx.videoMode = 37;
  ASSERT_EQ(buildPreferenceLists(ctx), 0);
  EXPECT_EQ(video.chosen, 1);
  storePreferences(ctx);
  p.videoMode = 41;
  ASSERT_EQ(buildPreferenceLists(ctx), 0);
  EXPECT_EQ(video.chosen, 0);
  storePreferences(ctx);
  EXPECT_EQ(p.videoMode, 41);
}

TEST(UiPreferences, NumberInName) {
  // The number is taken from the digits after the four letters, whatever those letters are. A name
  // without digits there, or one too short to have them, gives 0.
  EXPECT_EQ(numberInName("PRAC007.GXL"), 7);
  EXPECT_EQ(numberInName("PRAC120.GXL"), 120);
  EXPECT_EQ(numberInName("FONT019.GFT"), 19);
  EXPECT_EQ(numberInName("PRACxyz.GXL"), 0);
  EXPECT_EQ(numberInName("PRA"), 0);
}

TEST_P(ToolkitScreen, SaveStackRestoresNewestFirstAndHasTwentySlots) {
  const std::vector<uint8_t> before = screenCopy();
  // The two areas overlap from 300,300 to 500,400, so the second save contains part of the first
  // fill. Only restoring newest first brings back the right pixels.
  Rect a{}, b{};
  setRect(a, 100, 100, 500, 400);
  setRect(b, 300, 300, 700, 600);
  ASSERT_EQ(pushSaveUnder(a), 0);
  setFillStyle(0, 4, 0);
  drawRect(a.x0, a.y0, a.x1, a.y1, 2);
  const std::vector<uint8_t> red = screenCopy();
  ASSERT_EQ(pushSaveUnder(b), 0);
  setFillStyle(0, 2, 0);
  drawRect(b.x0, b.y0, b.x1, b.y1, 2);
  EXPECT_EQ(uiState.saveCount, 2);
  ASSERT_EQ(popSaveUnder(), 0);
  // Compared inside EXPECT_TRUE so that a failure does not print two whole screens.
  EXPECT_TRUE(screenCopy() == red);
  ASSERT_EQ(popSaveUnder(), 0);
  EXPECT_TRUE(screenCopy() == before);
  EXPECT_EQ(popSaveUnder(), uiErrStackEmpty);
  EXPECT_EQ(uiState.saveCount, 0);

  // Twenty nested saves; the 21st is refused and changes nothing.
  for (int i = 0; i < 20; ++i) {
    Rect r{};
    // Each area lies 10 units further right and down than the last, so neighbours overlap and a
    // wrong order of restoring would show. The last one runs from 190,190 to 490,390, still inside
    // the world.
    setRect(r, static_cast<int16_t>(10 * i), static_cast<int16_t>(10 * i),
            static_cast<int16_t>(300 + 10 * i), static_cast<int16_t>(200 + 10 * i));
    ASSERT_EQ(pushSaveUnder(r), 0) << i;
    setFillStyle(0, static_cast<int16_t>(i % 15), 0);
    drawRect(r.x0, r.y0, r.x1, r.y1, 2);
  }
  const std::vector<uint8_t> full = screenCopy();
  EXPECT_EQ(pushSaveUnder(a), uiErrStackFull);
  EXPECT_EQ(uiState.saveCount, 20);
  EXPECT_TRUE(screenCopy() == full);
  // endUi puts every area back, newest first, and ends with an empty stack.
  EXPECT_EQ(endUi(), uiErrStackEmpty);
  // endUi pops until popSaveUnder reports an empty stack, so uiErrStackEmpty is its normal result
  // and not a failure.
  EXPECT_EQ(uiState.saveCount, 0);
  EXPECT_TRUE(screenCopy() == before);
  // The toolkit has just been ended by hand; it is begun again for the help band below and for the
  // endUi in TearDown.
  beginUi(ctx);

  // The help band: its right edge lies on the world's edge, past the last pixel.
  ASSERT_EQ(pushSaveUnder(uiState.helpBand), 0);
  // World 1024 converts to the screen width itself, one more than the last column, so saving and
  // restoring the band must cope with a column that does not exist.
  clearHelpBand();
  EXPECT_EQ(kitScreen.pixels[(kitScreen.height - 2) * kitScreen.width + kitScreen.width - 2], 1);
  ASSERT_EQ(popSaveUnder(), 0);
  EXPECT_TRUE(screenCopy() == before);
}

TEST_P(ToolkitScreen, HighlightTwiceIsNoChangeAndAnEmptyRectDrawsNothing) {
  const std::vector<uint8_t> before = screenCopy();
  Rect r{};
  setRect(r, 200, 200, 400, 260);
  toggleHighlight(r);
  const std::vector<uint8_t> lit = screenCopy();
  const int w = kitScreen.width;
  // Worked out through the world conversion so that the same checks hold in every display mode.
  const int x0 = worldToDisplayX(200), y0 = worldToDisplayY(200);
  // The inside is inverted against 7, the one-pixel border keeps its colours.
  EXPECT_EQ(lit[(y0 + 5) * w + x0 + 5], before[(y0 + 5) * w + x0 + 5] ^ 7);
  EXPECT_EQ(lit[y0 * w + x0 + 5], before[y0 * w + x0 + 5]);
  EXPECT_EQ(lit[(y0 + 5) * w + x0], before[(y0 + 5) * w + x0]);
  // Inverting twice gives the first colour back: 5 ^ 7 is 2 and 2 ^ 7 is 5. The same call
  // therefore both sets and removes the highlight.
  toggleHighlight(r);
  EXPECT_TRUE(screenCopy() == before);
  toggleHighlight(Rect{});
  Rect flat{};
  // A rectangle without height must be left out entirely; even a single inverted row would make
  // the comparison below fail.
  setRect(flat, 10, 50, 300, 50);
  toggleHighlight(flat);
  EXPECT_TRUE(screenCopy() == before);
}

TEST_P(ToolkitScreen, ButtonFacesAndThumb) {
  Rect r{};
  setRect(r, 100, 100, 300, 200);
  const int w = kitScreen.width;
  const int x0 = worldToDisplayX(100), y0 = worldToDisplayY(100);
  const int x1 = worldToDisplayX(300), y1 = worldToDisplayY(200);
  struct Face {
    int16_t style;
    uint8_t outer, topLeft, bottomRight;
  };
  // Raised faces have 15 along the top and 8 along the bottom; sunken faces swap the two. The thin
  // faces have no black ring, so their outermost row is already the edge colour.
  const Face faces[] = {{buttonRaised, 0, 15, 8}, {buttonSunken, 0, 8, 15},
                        {buttonThinRaised, 15, 15, 8}, {buttonThinSunken, 8, 8, 15}};
  for (const Face& f : faces) {
    drawButton(r, f.style);
    const int in = f.style <= buttonSunken ? 1 : 0;  // the thick faces have a black ring
    // Samples are taken 10 pixels in from the left, clear of the corners where the edges meet.
    EXPECT_EQ(kitScreen.pixels[y0 * w + x0 + 10], f.outer) << f.style;
    EXPECT_EQ(kitScreen.pixels[(y0 + in) * w + x0 + 10], f.topLeft) << f.style;
    EXPECT_EQ(kitScreen.pixels[(y1 - in) * w + x0 + 10], f.bottomRight) << f.style;
    EXPECT_EQ(kitScreen.pixels[(y0 + 10) * w + x0 + 10], 7) << f.style;
  }
  const std::vector<uint8_t> before = screenCopy();
  drawButton(r, 4);  // no such style
  EXPECT_TRUE(screenCopy() == before);
  (void)x1;

  SelectionList l{};
  l.count = 25;
  l.pageCount = 3;
  setRect(l.track, 900, 100, 930, 300);
  struct Thumb {
    int16_t k, y0, y1;
  };
  // The thumb's top is 5.36 units per item, rounded down: item 12 gives 64.32, so 164, and the
  // bottom lies 66 further. The last item would give 228 but is set flush with the track's end,
  // 300 - 66 = 234.
  const Thumb thumbs[] = {{0, 100, 166}, {12, 164, 230}, {23, 223, 289}, {24, 234, 300}};
  for (const Thumb& t : thumbs) {
    placeThumb(l, t.k);
    EXPECT_EQ(l.thumb.y0, t.y0) << t.k;
    EXPECT_EQ(l.thumb.y1, t.y1) << t.k;
  }
}

TEST_P(ToolkitScreen, ListDialogStaysOnTheScreen) {
  // 80-character titles: cut to the dialog's width where they would not fit.
  SelectionList l{};
  // Twelve items in ten rows make the list scrollable, so the dialog has a track beside its text.
  ASSERT_EQ(createList(12, 10, l), 0);
  const std::string longTitle(80, 'W');
  for (int16_t i = 0; i < 12; ++i) setListItem(l, i, longTitle.c_str());
  std::strcpy(l.title, "A volume");
  setListPrompt(l, "prompt");
  // Must follow the texts, since the width is fitted to them; the list is then placed beside the
  // menu and drawn last.
  fitListWidth(l);
  Menu m{};
  m.indicatorRight = 423;
  m.y = 20;
  placeListBeside(m, l);
  const std::vector<uint8_t> before = screenCopy();
  drawListDialog(l, 1);
  EXPECT_GE(l.box.x0, 0);
  EXPECT_LE(worldToDisplayX(l.box.x1), getMaxX());
  EXPECT_LE(worldToDisplayY(l.box.y1), getMaxY());
  // The row text ends inside the list area.
  const int w = kitScreen.width;
  const int right = worldToDisplayX(l.listArea.x1);
  // One and a half item heights below the top of the list area, which is the middle of the second
  // row, where the letters would be.
  const int row = worldToDisplayY(static_cast<int16_t>(l.listArea.y0 + uiState.itemHeight * 3 / 2));
  // The gap between list area and track must show plain face colour 7; a title that was not cut
  // would leave other colours here.
  for (int x = right + 1; x < worldToDisplayX(l.track.x0); ++x)
    EXPECT_EQ(kitScreen.pixels[row * w + x], 7) << x;
  // Succeeds because drawListDialog saved what lay under the dialog; the caller is the one who has
  // to pop it.
  EXPECT_EQ(popSaveUnder(), 0);
  // What the dialog covered comes back; the help band was drawn over without a save here.
  const std::vector<uint8_t> after = screenCopy();
  for (int y = 0; y < worldToDisplayY(uiState.helpBand.y0) - 1; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(after[y * w + x], before[y * w + x]) << x << "," << y;
  freeList(l);
}

// A list opening on a row further down (Guided's next lesson) shows as many rows above it as
// fit, and the one after it; near the end the last page.
TEST_P(ToolkitScreen, ListOpensWithTheRowsAboveItsStartRow) {
  const struct {
    int16_t start, top;
  } cases[] = {{3, 0}, {8, 0}, {9, 1}, {15, 7}, {29, 20}};
  for (const auto& c : cases) {
    SelectionList l{};
    ASSERT_EQ(createList(30, 10, l), 0);
    for (int16_t i = 0; i < 30; ++i) setListItem(l, i, "A lesson");
    setListPrompt(l, "prompt");
    fitListWidth(l);
    l.startRow = c.start;
    drawListDialog(l, 1);
    EXPECT_EQ(l.top, c.top) << c.start;
    EXPECT_EQ(l.current, c.start);
    EXPECT_EQ(popSaveUnder(), 0);
    freeList(l);
  }
}

// Runs each TEST_P above once per display type; the value reaches SetUp through GetParam.
INSTANTIATE_TEST_SUITE_P(Modes, ToolkitScreen,
                         ::testing::Values(int16_t{7}, int16_t{5}, int16_t{39}, int16_t{40}));
