// SPDX-License-Identifier: GPL-3.0-or-later
// The on-screen keyboard and the backdrop of the exercise and statistics screens.
#pragma once

#include <cstdint>

#include "app/context.h"

enum KeyKind : uint8_t {
  keySymbol = 0,   // two legends: shifted top left, plain bottom right
  keyLetter = 1,   // one legend: the capital, centred
  keyBackSpace = 2,
  keyTab = 3,
  keyEnter = 4,
  keyLeftCtrl = 5,
  keyRightCtrl = 6,
  keyLeftShift = 7,
  keyRightShift = 8,
  keyLeftAlt = 9,
  keyRightAlt = 10,
  keySpace = 11,
  keyCaps = 12,
};

// One key of the drawn keyboard. Positions are world units from the keyboard frame's top
// left; x -1 starts the key where the one before it ends.
struct KeyboardKey {
  uint8_t kind;         // KeyKind
  uint8_t shiftedChar;  // 0 without a character; Space holds 32
  uint8_t plainChar;    // 0 without a character; Enter holds 1
  int16_t x, y, width;  // every key is 40 high
  int16_t shiftKey;     // index of the Shift key shown with the shifted character, or -1
  uint8_t highlighted;  // 1 while the key is shown inverted
};
constexpr int keyboardKeyCount = 58;
constexpr int16_t keyboardKeyHeight = 40;
constexpr int16_t keyEnterIndex = 40;
extern KeyboardKey keyboardLayout[keyboardKeyCount];

// The finger digit '0'..'9' of every character 32..95, found at toupper(c) - 32.
extern const char fingerTable[64];
// The finger digit of ch, or 0 when no finger types it (outside 32..95 once upper-cased).
char fingerDigit(uint8_t ch);
// Guided: also Enter (ch 0, the right little finger) and the keys the table leaves out
// (` { | } ~).
char guidedFingerDigit(uint8_t ch);
// The little finger of the other hand ('0' left, '9' right) when ch is typed with Shift, else 0.
char shiftFingerDigit(uint8_t ch);

// The world rectangle of key i with the keyboard's frame at (x0, y0).
struct KeyRect {
  int16_t x0, y0, x1, y1;
};
KeyRect keyRect(int i, int16_t x0, int16_t y0);

// The blue screen, the title band's rules and the "Exit" button (x 924..1014, y 30..120 in
// the standard world). 0, or -1 after a reported failure (also when the font library cannot
// be opened).
int16_t drawScreenBackdrop(AppContext& ctx);
// Mode 0 draws the keyboard; mode 1 moves the highlight to the key (and Shift key) of ch;
// any other mode does nothing. 0 or -1.
int16_t showKeyboard(AppContext& ctx, int16_t mode, uint8_t ch);

// The fill of one key's face: a kit fill pattern in a colour, its gaps white.
struct KeyFill {
  int16_t pattern, colour;
};
// The keyboard of the lesson screen, each key's face filled as fills[i] says (pattern 0 in
// colour 7 is the plain key). 0 or -1.
int16_t showShadedKeyboard(AppContext& ctx, const KeyFill fills[keyboardKeyCount]);
