// SPDX-License-Identifier: GPL-3.0-or-later
// The underline cursor of the typed line and the finger dots on the hands picture.
#include <cstring>

#include "exercise/exercise_internal.h"

namespace {

// Must differ from the lit and unlit colours: a dot marked with it never matches the wanted
// colour, so drawDots draws it.
constexpr uint8_t unknownColour = 0xFF;
// The colour each finger dot was last drawn in; unknown after a fresh screen.
uint8_t dotShown[10] = {unknownColour, unknownColour, unknownColour, unknownColour,
                        unknownColour, unknownColour, unknownColour, unknownColour,
                        unknownColour, unknownColour};

struct Offset {
  int16_t dx, dy;
};
// Fingertips in picture pixels, left little finger to right little finger.
constexpr Offset largeLesson[10] = {{23, 22}, {38, 11}, {58, 9},   {75, 15},  {87, 62},
                                    {109, 62}, {121, 16}, {140, 9}, {159, 11}, {175, 22}};
constexpr Offset largePractice[10] = {{23, 23}, {39, 11}, {57, 9},   {75, 15},  {87, 62},
                                      {109, 62}, {121, 15}, {139, 9}, {159, 11}, {175, 23}};
constexpr Offset small[10] = {{14, 14}, {24, 8},  {37, 6},  {49, 9},   {57, 39},
                              {71, 39}, {79, 9},  {90, 6},  {103, 9},  {113, 14}};

}  // namespace

// Needed once the screen has been redrawn: without it drawDots would compare with dots that are
// gone and skip those whose colour has not changed.
void forgetShownState() {
  std::memset(dotShown, unknownColour, sizeof dotShown);
  forgetPanelValues();
}

// Clamps n to 0..maxTypedLine, so the terminator always fits in out, and stops early at the end of
// text: n = 5 on "abc" gives "abc".
void textPrefix(const char* text, int16_t n, char out[maxTypedLine + 1]) {
  if (n < 0) n = 0;
  if (n > maxTypedLine) n = maxTypedLine;
  int16_t i = 0;
  for (; i < n && text[i] != '\0'; ++i) out[i] = text[i];
  out[i] = '\0';
}

// With on zero the same underline is drawn in blue, which wipes it from the blue text window. The
// pen keeps the colour set here.
void drawLineCursor(int16_t x, int16_t y, int16_t cursor, int16_t length, int16_t on,
                    const char* typed, int16_t, AppContext& ctx) {
  char shown[maxTypedLine + 1];
  textPrefix(typed, length, shown);
  setColour(on ? kitWhite : kitBlue);
  const int16_t left = ctx.window[0];
  const int16_t lineY =
      static_cast<int16_t>(ctx.window[1] + displayToWorldY(static_cast<int16_t>(y + fontHeight())));
  int16_t x0, x1;
  // At the end of the line there is no character to underline, so the cursor takes the width of a
  // blank after the text.
  if (cursor >= length) {
    x0 = static_cast<int16_t>(left + displayToWorldX(static_cast<int16_t>(x + measureText(shown))));
    x1 = static_cast<int16_t>(x0 + displayToWorldX(measureChar(' ')));
  } else {
    // Both ends are measured from the start of the line, so neighbouring cursors meet: cursor 2
    // ends at the width of three characters, where cursor 3 begins.
    x0 = static_cast<int16_t>(left + displayToWorldX(static_cast<int16_t>(x + measureRun(shown, cursor))));
    x1 = static_cast<int16_t>(
        left + displayToWorldX(static_cast<int16_t>(x + measureRun(shown, static_cast<int16_t>(cursor + 1)))));
  }
  drawLine(x0, lineY, x1, lineY);
}

namespace {

// Dot colours: lit, and the rest.
constexpr uint8_t classicLit = 4;
constexpr uint8_t guidedLit = guidedDotColour;
constexpr uint8_t unlit = kitWhite;

// A character outside '0'..'9' lights nothing, so a caller can pass one for no finger. '4' lights
// entries 4 and 5, but '5' lights entry 5 alone.
void lightFinger(char digit, uint8_t colour, uint8_t wanted[10]) {
  const int finger = digit - '0';
  if (finger < 0 || finger > 9) return;
  wanted[finger] = colour;
  if (finger == 4) wanted[5] = colour;  // the space: both thumbs
}

void drawDots(const uint8_t wanted[10], int16_t kind, AppContext& ctx);

}  // namespace

void showFingerDots(char digit, int16_t kind, AppContext& ctx) {
  uint8_t wanted[10];
  // Starting from all unlit makes the previously lit finger go out when drawDots compares the two
  // states.
  std::memset(wanted, unlit, sizeof wanted);
  lightFinger(digit, classicLit, wanted);
  drawDots(wanted, kind, ctx);
}

void showGuidedFingerDots(char digit, char shiftDigit, int16_t kind, AppContext& ctx) {
  uint8_t wanted[10];
  std::memset(wanted, unlit, sizeof wanted);
  lightFinger(digit, guidedLit, wanted);
  lightFinger(shiftDigit, guidedLit, wanted);
  drawDots(wanted, kind, ctx);
}

namespace {

void drawDots(const uint8_t wanted[10], int16_t kind, AppContext& ctx) {
  if (std::memcmp(wanted, dotShown, sizeof dotShown) == 0) return;

  const bool large = ctx.maxY >= 599;
  const bool lesson = kindRow(kind).keyboard;  // the hands beside the keyboard
  const Offset* table = !large ? small : (lesson ? largeLesson : largePractice);
  const int16_t L = ctx.world[0], T = ctx.world[1], R = ctx.world[2];
  int16_t left;
  if (lesson) {
    // The corner at which drawExerciseScreen copies the hands beside a keyboard; the two must move
    // together or the dots miss the fingertips.
    left = static_cast<int16_t>(L + 20);
  } else {
    const int16_t h = static_cast<int16_t>(displayToWorldX(large ? 198 : 129) / 2);
    left = static_cast<int16_t>((R - L) / 2 - h);
  }
  // The fill style is shared drawing state, so it is saved here and put back after the loop.
  int16_t pattern, colour, transparent;
  getFillStyle(&pattern, &colour, &transparent);
  for (int i = 0; i < 10; ++i) {
    // Going from finger 1 to finger 2 redraws two circles: 1 in the unlit colour, 2 in the lit
    // one.
    if (wanted[i] == dotShown[i]) continue;
    setFillStyle(0, wanted[i], 1);
    drawCircle(static_cast<int16_t>(left + displayToWorldX(table[i].dx)),
               static_cast<int16_t>(T + 150 + displayToWorldY(table[i].dy)), 6, 2);
    dotShown[i] = wanted[i];
  }
  setFillStyle(pattern, colour, transparent);
}

}  // namespace
