// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL device's pure rules (key pairing, scan codes, letterbox geometry), built without
// the window: the test binary links the headless device and the rules alone.
#include <gtest/gtest.h>

#include <vector>

#include "kit/device/sdl_rules.h"

#include "kit/kit.h"

using namespace sdlrules;

namespace {

// Every physical key of the typing block gives the US character its SDL name stands for.
TEST(SdlKeys, TypingBlockScanCodesMatchTheUsLayout) {
  struct Case {
    SDL_Scancode sc;
    char ch;
  };
  std::vector<Case> cases = {
      {SDL_SCANCODE_MINUS, '-'},       {SDL_SCANCODE_EQUALS, '='},
      {SDL_SCANCODE_LEFTBRACKET, '['}, {SDL_SCANCODE_RIGHTBRACKET, ']'},
      {SDL_SCANCODE_BACKSLASH, '\\'},  {SDL_SCANCODE_SEMICOLON, ';'},
      {SDL_SCANCODE_APOSTROPHE, '\''}, {SDL_SCANCODE_GRAVE, '`'},
      {SDL_SCANCODE_COMMA, ','},       {SDL_SCANCODE_PERIOD, '.'},
      {SDL_SCANCODE_SLASH, '/'},       {SDL_SCANCODE_SPACE, ' '},
  };
  for (int i = 0; i < 26; ++i)
    cases.push_back({static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), static_cast<char>('a' + i)});
  // SDL numbers 0 after 9, as on the keyboard's top row, so the string ends in 0.
  for (int i = 0; i < 10; ++i)
    cases.push_back({static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), "1234567890"[i]});
  for (const Case& c : cases) {
    // pcScanCode gives 0 for a key it does not map. With a character of 0, biosKeystroke fills in
    // the US one: A has scan code 0x1E and gives 0x1E61.
    uint8_t scan = pcScanCode(c.sc);
    ASSERT_NE(scan, 0) << "key " << c.ch;
    EXPECT_EQ(biosKeystroke(scan, 0, 0), scan << 8 | static_cast<uint8_t>(c.ch)) << "key " << c.ch;
  }
}

// The high byte is the scan code and the low byte the character, 0 for keys that have none. Keypad
// digits count here as the arrow and editing keys, so KP_8 gives 0x4800 like Up.
TEST(SdlKeys, OtherKeysGiveTheirBiosCodes) {
  struct Case {
    SDL_Scancode sc;
    uint16_t code;
  };
  const Case cases[] = {
      {SDL_SCANCODE_RETURN, 0x1C0D},    {SDL_SCANCODE_KP_ENTER, 0x1C0D},
      {SDL_SCANCODE_ESCAPE, 0x011B},    {SDL_SCANCODE_BACKSPACE, 0x0E08},
      {SDL_SCANCODE_TAB, 0x0F09},       {SDL_SCANCODE_F1, 0x3B00},
      {SDL_SCANCODE_F10, 0x4400},       {SDL_SCANCODE_INSERT, 0x5200},
      {SDL_SCANCODE_DELETE, 0x5300},    {SDL_SCANCODE_HOME, 0x4700},
      {SDL_SCANCODE_END, 0x4F00},       {SDL_SCANCODE_PAGEUP, 0x4900},
      {SDL_SCANCODE_PAGEDOWN, 0x5100},  {SDL_SCANCODE_UP, 0x4800},
      {SDL_SCANCODE_DOWN, 0x5000},      {SDL_SCANCODE_LEFT, 0x4B00},
      {SDL_SCANCODE_RIGHT, 0x4D00},     {SDL_SCANCODE_KP_8, 0x4800},
      {SDL_SCANCODE_KP_4, 0x4B00},      {SDL_SCANCODE_KP_0, 0x5200},
      {SDL_SCANCODE_KP_PERIOD, 0x5300},
  };
  for (const Case& c : cases)
    EXPECT_EQ(biosKeystroke(pcScanCode(c.sc), 0, 0), c.code) << "scancode " << c.sc;
  // A modifier or lock key is no keystroke of its own, which scan code 0 stands for.
  for (SDL_Scancode sc : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT,
                          SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_NUMLOCKCLEAR})
    EXPECT_EQ(pcScanCode(sc), 0) << "scancode " << sc;
}

// A scripted stream of device events and the BIOS codes it yields.
struct Step {
  // Down uses sc, mods and key, Text uses text, and Wait uses ms; run ignores the rest.
  enum Kind { Down, Text, Wait } kind;
  SDL_Scancode sc = SDL_SCANCODE_UNKNOWN;
  uint16_t mods = 0;
  SDL_Keycode key = 0;
  const char* text = "";
  uint32_t ms = 0;
};
Step down(SDL_Scancode sc, SDL_Keycode key, uint16_t mods = 0) {
  return {Step::Down, sc, mods, key};
}
Step text(const char* t) { return {Step::Text, SDL_SCANCODE_UNKNOWN, 0, 0, t}; }
Step wait(uint32_t ms) { return {Step::Wait, SDL_SCANCODE_UNKNOWN, 0, 0, "", ms}; }

// Plays the steps through one KeyPairing, which can hold a press until its text arrives or its
// time runs out, and turns what comes out into BIOS codes. Time moves only with Wait steps, so the
// machine's speed does not matter.
std::vector<uint16_t> run(const std::vector<Step>& steps) {
  KeyPairing k;
  std::vector<uint16_t> codes;
  uint32_t now = 1000;
  KeyOut out[8];
  for (const Step& s : steps) {
    int n = 0;
    if (s.kind == Step::Down) n = pairKeyDown(k, s.sc, s.mods, s.key, now, out);
    if (s.kind == Step::Text) n = pairText(k, s.text, out, 8);
    if (s.kind == Step::Wait) now += s.ms;
    for (int i = 0; i < n; ++i) codes.push_back(biosKeystroke(out[i].scan, out[i].mods, out[i].ch));
    // Runs after every step, with the time already moved on: a wait of 20 ms leaves a press
    // waiting for its text, one of 60 ms gives it up, so right Alt with F then comes out as
    // 0x2100.
    n = pairExpire(k, now, out);  // as every pump does
    for (int i = 0; i < n; ++i) codes.push_back(biosKeystroke(out[i].scan, out[i].mods, out[i].ch));
  }
  return codes;
}

TEST(SdlKeys, EachPressIsOneKeystrokeWithTheLayoutsCharacter) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<uint16_t> codes;
  };
  // Q on a layout that types a gives scan code 0x10 with character 0x61. Right Alt counts as AltGr
  // when the text differs from the key's own character, so Q with @ is 0x1040, and as Alt when it
  // is the same, so F with f is 0x2100. The composed ê is 0x88 in code page 437 and goes with the
  // scan code of E, hence 0x1288. Text without a press gets US scan codes, one keystroke for each
  // character.
  const Case cases[] = {
      {"plain letter", {down(SDL_SCANCODE_A, 'a'), text("a")}, {0x1E61}},
      {"shifted letter", {down(SDL_SCANCODE_A, 'a', KMOD_LSHIFT), text("A")}, {0x1E41}},
      {"layout decides the character, the key the scan code",
       {down(SDL_SCANCODE_Q, 'a'), text("a")},
       {0x1061}},
      {"key repeat",
       {down(SDL_SCANCODE_S, 's'), text("s"), down(SDL_SCANCODE_S, 's'), text("s")},
       {0x1F73, 0x1F73}},
      {"text may come late", {down(SDL_SCANCODE_D, 'd'), wait(20), text("d")}, {0x2064}},
      {"Ctrl combination takes the table's character",
       {down(SDL_SCANCODE_C, 'c', KMOD_LCTRL)},
       {0x2E03}},
      {"Alt combination, its stray text dropped",
       {down(SDL_SCANCODE_X, 'x', KMOD_LALT), text("x")},
       {0x2D00}},
      {"AltGr character", {down(SDL_SCANCODE_Q, 'q', KMOD_RALT), text("@")}, {0x1040}},
      {"right Alt without AltGr", {down(SDL_SCANCODE_F, 'f', KMOD_RALT), text("f")}, {0x2100}},
      {"right Alt with no text at all", {down(SDL_SCANCODE_F, 'f', KMOD_RALT), wait(60)}, {0x2100}},
      {"dead key gives nothing, the composed key its code page 437 letter",
       {down(SDL_SCANCODE_LEFTBRACKET, '^'), down(SDL_SCANCODE_E, 'e'), text("\xC3\xAA")},
       {0x1288}},
      {"a character the code page lacks types nothing",
       {down(SDL_SCANCODE_E, 'e', KMOD_RALT), text("\xE2\x82\xAC")}, {}},
      {"dead key then Space: the accent on the Space bar",
       {down(SDL_SCANCODE_GRAVE, '^'), down(SDL_SCANCODE_SPACE, ' '), text("^")}, {0x395E}},
      {"AltGr on the X server's level-three shift is a layer, not Alt",
       {down(SDL_SCANCODE_Q, 'q', KMOD_MODE), text("@")}, {0x1040}},
      {"dead key left alone gives nothing", {down(SDL_SCANCODE_APOSTROPHE, '\''), wait(60)}, {}},
      {"keypad with Num Lock", {down(SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS), text("-")}, {0x4A2D}},
      {"keypad arrow without Num Lock", {down(SDL_SCANCODE_KP_8, SDLK_KP_8), text("8")}, {0x4800}},
      {"Enter at once", {down(SDL_SCANCODE_RETURN, SDLK_RETURN)}, {0x1C0D}},
      {"Space", {down(SDL_SCANCODE_SPACE, ' '), text(" ")}, {0x3920}},
      {"text of an input method", {text("hi ")}, {0x2368, 0x1769, 0x3920}},
      {"Shift going down while a press waits for its text",
       {down(SDL_SCANCODE_Q, 'q', KMOD_RALT), down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT), text("@")},
       {0x1040}},
      {"a key before the text of the last one",
       {down(SDL_SCANCODE_A, 'a'), text("a"), down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)},
       {0x1E61, 0x0E08}},
  };
  // Comparing whole lists also catches an extra keystroke, a missing one or a wrong order.
  for (const Case& c : cases) EXPECT_EQ(run(c.steps), c.codes) << c.name;
}

TEST(SdlLetterbox, BoxIsCentredAtFourToThree) {
  struct Case {
    int w, h;
    Box box;
  };
  // In 1000 x 600, the 600 rows allow 800 columns and the other 200 split into bars of 100. In 641
  // x 481, the columns allow 480.75 rows, cut to 480, and the one spare row halves to an offset of
  // 0.
  const Case cases[] = {
      {1280, 960, {0, 0, 1280, 960}},
      {1000, 600, {100, 0, 800, 600}},  // bars left and right
      {800, 1000, {0, 200, 800, 600}},  // bars above and below
      {641, 481, {0, 0, 641, 480}},
  };
  for (const Case& c : cases) {
    Box b = fitBox(c.w, c.h);
    EXPECT_EQ((std::vector<int>{b.x, b.y, b.w, b.h}),
              (std::vector<int>{c.box.x, c.box.y, c.box.w, c.box.h}))
        << c.w << "x" << c.h;
  }
}

// Whole factors where they fill most of the box; elsewhere a smooth fill from a whole-factor
// copy one up (1.6 and 2.25 would give uneven strokes).
TEST(SdlLetterbox, SharpScaleTakesWholeFactorsThatFillTheBox) {
  // copyX and copyY are the factors of the copy that is smoothed into the box; both are 0 when
  // whole factors are shown directly.
  struct Case {
    Box box;
    int modeW, modeH;
    Box shown;
    int copyX, copyY;
  };
  // Each direction has its own factor. In the first case 2 gives 1280 x 960, centred in the box,
  // so x is 240 + 80 = 320 and y is 60. For a smooth fill each factor goes up to the next whole
  // one: 1.72 to 2, 2.36 to 3, and 0.94 to 1.
  const Case cases[] = {
      {{240, 0, 1440, 1080}, 640, 480, {320, 60, 1280, 960}, 0, 0},  // 2.25: 2 fills 89 %
      {{0, 0, 1280, 960}, 640, 480, {0, 0, 1280, 960}, 0, 0},         // exactly 2
      {{0, 0, 1024, 768}, 640, 480, {0, 0, 1024, 768}, 2, 2},         // 1.6: 1 fills 63 %
      {{0, 0, 1100, 825}, 640, 350, {0, 0, 1100, 825}, 2, 3},         // 1.72 by 2.36
      {{0, 0, 1920, 1440}, 640, 350, {0, 20, 1920, 1400}, 0, 0},      // 3 by 4
      {{0, 0, 600, 450}, 640, 480, {0, 0, 600, 450}, 1, 1},           // smaller than the frame
  };
  for (const Case& c : cases) {
    const Scaled s = sharpScale(c.box, c.modeW, c.modeH);
    EXPECT_EQ((std::vector<int>{s.box.x, s.box.y, s.box.w, s.box.h, s.copyX, s.copyY}),
              (std::vector<int>{c.shown.x, c.shown.y, c.shown.w, c.shown.h, c.copyX, c.copyY}))
        << c.box.w << "x" << c.box.h << " for " << c.modeW << "x" << c.modeH;
  }
}

// The runs of window columns that show each frame column tile the box exactly, and the pointer
// put on a frame pixel reads back as that pixel; also when the window is smaller than the frame.
TEST(SdlLetterbox, ScaleMapsTileTheBoxAndRoundTrip) {
  struct Case {
    int src, dst;
  };
  const Case cases[] = {{640, 640},  {640, 1280}, {350, 480},  {350, 960},
                        {768, 1017}, {600, 451},  {1024, 700}, {480, 481}};
  for (const Case& c : cases) {
    // The runs begin at 0 and end at dst; as each run starts where the one before it stops, no gap
    // or overlap is left.
    EXPECT_EQ(firstShowing(0, c.dst, c.src), 0);
    EXPECT_EQ(firstShowing(c.src, c.dst, c.src), c.dst);
    for (int s = 0; s < c.src; ++s) {
      // The run of s goes from a up to but not including b. In a smaller window some runs are
      // empty, as 1024 columns cannot each have one of 700.
      int a = firstShowing(s, c.dst, c.src), b = firstShowing(s + 1, c.dst, c.src);
      ASSERT_LE(a, b);
      for (int d = a; d < b; ++d) {
        ASSERT_EQ(sourceOf(d, c.dst, c.src), s) << c.src << "->" << c.dst;
      }
      // An empty run has no window position that could read back as s.
      if (b > a) {
        ASSERT_EQ(sourceOf(columnFor(s, c.dst, c.src), c.dst, c.src), s);
      }
    }
    // Outside the box the position lies outside the frame, for the kit to clamp.
    EXPECT_LT(sourceOf(-1, c.dst, c.src), 0);
    EXPECT_GE(sourceOf(c.dst, c.dst, c.src), c.src);
  }
}

}  // namespace

// A signal must end every long wait: those go to the socket and pipe, never to SDL's wait.
TEST(SdlWait, LongWaitsSleepOnTheSocketAndPipe) {
  using sdlrules::limitWait;
  // An audioDue of 0 sets no limit. onSocket is false only for short waits, here at most 100 ms:
  // the idle poll, the 50 ms while a key waits for its text, and the 100 ms without X. The wait
  // for the first exposure is cut to 250 ms but stays on the socket.
  struct Case {
    uint32_t timeout;
    bool keyPending;
    uint32_t audioDue;
    bool haveX, awaitingExpose;
    uint32_t ms;
    bool onSocket;
  } cases[] = {
      {0xFFFFFFFFu, false, 0, true, false, 0xFFFFFFFFu, true},  // at rest
      {3600000, false, 0, true, false, 3600000, true},          // a far wake time
      {8, false, 0, true, false, 8, false},                     // a short idle poll
      {3600000, true, 0, true, false, 50, false},               // a key waits for its text
      {3600000, false, 2500, true, false, 2500, true},          // audio closes later
      {3600000, false, 0, false, false, 100, false},            // no X: bounded
      {0xFFFFFFFFu, false, 0, true, true, 250, true},           // first exposure due
  };
  for (const Case& c : cases) {
    // The last two arguments are the longest wait before the first exposure and the longest
    // without X.
    sdlrules::WaitLimit w = limitWait(c.timeout, c.keyPending, c.audioDue, c.haveX,
                                     c.awaitingExpose, 250, 100);
    EXPECT_EQ(w.ms, c.ms) << c.timeout;
    EXPECT_EQ(w.onSocket, c.onSocket) << c.timeout;
  }
}

TEST(SdlDriver, DriversThatShowNothingOnlyWhenAskedFor) {
  // asked is null when no driver was requested, and may be a list, where one matching name is
  // enough, as dummy in "x11,dummy". Asking for x11 does not make offscreen real, and neither is a
  // null driver.
  struct Case {
    const char* driver;
    const char* asked;
    bool real;
  } cases[] = {
      {"x11", nullptr, true},           {"wayland", nullptr, true},
      {"KMSDRM", nullptr, true},        {"offscreen", nullptr, false},
      {"dummy", nullptr, false},        {"evdev", nullptr, false},
      {"offscreen", "offscreen", true}, {"dummy", "x11,dummy", true},
      {"offscreen", "x11", false},      {nullptr, nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sdlrules::realVideoDriver(c.driver, c.asked), c.real)
        << (c.driver ? c.driver : "none") << " asked " << (c.asked ? c.asked : "none");
}
