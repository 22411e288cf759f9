// SPDX-License-Identifier: GPL-3.0-or-later
// The on-screen keyboard and the backdrop of the exercise and statistics screens.
#pragma once

#include <cstdint>
#include <vector>

#include "app/context.h"
#include "kit/layout.h"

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
  int16_t x, y, width;  // every key is 40 high (an ISO Enter also takes the row below)
  int16_t shiftKey;     // index of the Shift key shown with the shifted character, or -1
  uint8_t highlighted;  // 1 while the key is shown inverted
  uint8_t scan;         // the physical key's PC scan code; 0 for Enter, Shift, Ctrl, Alt ...
  uint8_t altGrChar;    // the AltGr character drawn at the bottom right, 0 for none
};
constexpr int keyboardMaxKeys = 60;
constexpr int specifiedKeyCount = 58;  // the US keyboard
constexpr int16_t keyboardKeyHeight = 40;
// The keys of the keyboard drawn now, keyboardKeyCount of them (58 for the US keyboard, 59
// for an ISO one).
extern KeyboardKey keyboardLayout[keyboardMaxKeys];
extern int16_t keyboardKeyCount;
// The US keyboard exactly as specified: what the US layout file gives.
extern const KeyboardKey specifiedKeyboard[specifiedKeyCount];

// Draws and types by this layout from now on (its keys, shape, fingers); the highlight state
// is forgotten.
void setKeyboardLayout(const KeyLayout& layout);
const KeyLayout& keyboardKeyLayout();
// The index of the first key of a kind (Enter, the right Alt ...), or -1.
int16_t keyOfKind(uint8_t kind);
// The index of the key of a scan code, or -1.
int16_t keyOfScan(uint8_t scan);
// An ISO Enter: an L across two rows, its lower part narrower (from the world x it gives).
bool isTallEnter(int16_t key);
// The left edge of a tall Enter's lower part, from its right edge.
int16_t tallEnterFootLeft(int16_t right);
// The keys that type ch, each with its Shift or AltGr (a dead key's two presses lit at once;
// Enter for 0): wanted[i] is 1 for every key to light.
void keysForChar(uint8_t ch, uint8_t wanted[keyboardMaxKeys]);

// The layouts the program knows: the US one first, then the keyboard library's.
extern std::vector<KeyLayout> keyboardLayouts;
// Reads KEYBOARD.GXL (a damaged member is left out) and gives the Option list its values;
// the number of layouts.
int16_t loadKeyboardLayouts();
// The layout that matches the system's keymap best (the US one when none does better); the
// "Same as this computer" value names it. Its index.
int16_t findSystemKeyboard();
// Draws and types by the Keyboard preference's value: 0 the computer's layout, n the n-th
// layout (typed by the program's own map of the keys when it is not the computer's).
void applyKeyboardChoice(uint8_t code);

// The finger digit '0'..'9' of every character 32..95, found at toupper(c) - 32 (the US
// keyboard's, as specified).
extern const char fingerTable[64];
// The finger digit of ch, or 0 when no finger types it: on the US keyboard the finger table's
// (outside 32..95 once upper-cased none); on another the finger of the key that types it (the
// first key of a dead key's two).
char fingerDigit(uint8_t ch);
// Guided: also Enter (ch 0, the right little finger) and the keys the table leaves out
// (` { | } ~).
char guidedFingerDigit(uint8_t ch);
// The little finger of the other hand ('0' left, '9' right) when ch is typed with Shift, else 0.
char shiftFingerDigit(uint8_t ch);
// Guided: how ch is typed when it takes two presses ("^ then Space", "^ then e"), else "".
const char* deadKeySteps(uint8_t ch, char out[24]);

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
int16_t showShadedKeyboard(AppContext& ctx, const KeyFill fills[keyboardMaxKeys]);
