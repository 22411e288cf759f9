// SPDX-License-Identifier: GPL-3.0-or-later
// The compiled-in US keyboard of the lesson screen and the finger of every character.
#include "keyboard/keyboard.h"

namespace {
constexpr int16_t rightShift = 52;
constexpr int16_t leftShift = 41;
constexpr int16_t none = -1;
constexpr int16_t follows = -1;  // x: the key starts where the one before ends
}  // namespace

// Left-hand keys show the right Shift, right-hand keys the left one. Z shows the right Shift
// like the other bottom-row letters of the left hand.
KeyboardKey keyboardLayout[keyboardKeyCount] = {
    {keySymbol, '~', '`', 40, 20, 40, rightShift, 0},
    {keySymbol, '!', '1', follows, 20, 40, rightShift, 0},
    {keySymbol, '@', '2', follows, 20, 40, rightShift, 0},
    {keySymbol, '#', '3', follows, 20, 40, rightShift, 0},
    {keySymbol, '$', '4', follows, 20, 40, rightShift, 0},
    {keySymbol, '%', '5', follows, 20, 40, rightShift, 0},
    {keySymbol, '^', '6', follows, 20, 40, leftShift, 0},
    {keySymbol, '&', '7', follows, 20, 40, leftShift, 0},
    {keySymbol, '*', '8', follows, 20, 40, leftShift, 0},
    {keySymbol, '(', '9', follows, 20, 40, leftShift, 0},
    {keySymbol, ')', '0', follows, 20, 40, leftShift, 0},
    {keySymbol, '_', '-', follows, 20, 40, leftShift, 0},
    {keySymbol, '+', '=', follows, 20, 40, leftShift, 0},
    {keyBackSpace, 0, 0, follows, 20, 100, none, 0},
    {keyTab, 0, 0, 40, 60, 60, none, 0},
    {keyLetter, 'Q', 'q', follows, 60, 40, rightShift, 0},
    {keyLetter, 'W', 'w', follows, 60, 40, rightShift, 0},
    {keyLetter, 'E', 'e', follows, 60, 40, rightShift, 0},
    {keyLetter, 'R', 'r', follows, 60, 40, rightShift, 0},
    {keyLetter, 'T', 't', follows, 60, 40, rightShift, 0},
    {keyLetter, 'Y', 'y', follows, 60, 40, leftShift, 0},
    {keyLetter, 'U', 'u', follows, 60, 40, leftShift, 0},
    {keyLetter, 'I', 'i', follows, 60, 40, leftShift, 0},
    {keyLetter, 'O', 'o', follows, 60, 40, leftShift, 0},
    {keyLetter, 'P', 'p', follows, 60, 40, leftShift, 0},
    {keySymbol, '{', '[', follows, 60, 40, leftShift, 0},
    {keySymbol, '}', ']', follows, 60, 40, leftShift, 0},
    {keySymbol, '|', '\\', follows, 60, 80, leftShift, 0},
    {keyCaps, 0, 0, 40, 100, 80, none, 0},
    {keyLetter, 'A', 'a', follows, 100, 40, rightShift, 0},
    {keyLetter, 'S', 's', follows, 100, 40, rightShift, 0},
    {keyLetter, 'D', 'd', follows, 100, 40, rightShift, 0},
    {keyLetter, 'F', 'f', follows, 100, 40, rightShift, 0},
    {keyLetter, 'G', 'g', follows, 100, 40, rightShift, 0},
    {keyLetter, 'H', 'h', follows, 100, 40, leftShift, 0},
    {keyLetter, 'J', 'j', follows, 100, 40, leftShift, 0},
    {keyLetter, 'K', 'k', follows, 100, 40, leftShift, 0},
    {keyLetter, 'L', 'l', follows, 100, 40, leftShift, 0},
    {keySymbol, ':', ';', follows, 100, 40, leftShift, 0},
    {keySymbol, '"', '\'', follows, 100, 40, leftShift, 0},
    {keyEnter, 0, 1, follows, 100, 100, none, 0},
    {keyLeftShift, 0, 0, 40, 140, 100, none, 0},
    {keyLetter, 'Z', 'z', follows, 140, 40, rightShift, 0},
    {keyLetter, 'X', 'x', follows, 140, 40, rightShift, 0},
    {keyLetter, 'C', 'c', follows, 140, 40, rightShift, 0},
    {keyLetter, 'V', 'v', follows, 140, 40, rightShift, 0},
    {keyLetter, 'B', 'b', follows, 140, 40, rightShift, 0},
    {keyLetter, 'N', 'n', follows, 140, 40, leftShift, 0},
    {keyLetter, 'M', 'm', follows, 140, 40, leftShift, 0},
    {keySymbol, '<', ',', follows, 140, 40, leftShift, 0},
    {keySymbol, '>', '.', follows, 140, 40, leftShift, 0},
    {keySymbol, '?', '/', follows, 140, 40, leftShift, 0},
    {keyRightShift, 0, 0, follows, 140, 120, none, 0},
    {keyLeftCtrl, 0, 0, 40, 180, 60, none, 0},
    {keyLeftAlt, 0, 0, 150, 180, 60, none, 0},
    {keySpace, ' ', 0, follows, 180, 280, none, 0},
    {keyRightAlt, 0, 0, follows, 180, 60, none, 0},
    {keyRightCtrl, 0, 0, 600, 180, 60, none, 0},
};

// Characters 32..95: space ! " # $ % & ' ( ) * + , - . / 0..9 : ; < = > ? @ A..Z [ \ ] ^ _
const char fingerTable[64] = {
    '4', '0', '9', '2', '3', '3', '6', '9', '8', '9', '7', '9', '7', '9', '8', '9',
    '9', '0', '1', '2', '3', '3', '6', '6', '7', '8', '9', '9', '7', '9', '8', '9',
    '1', '0', '3', '2', '2', '2', '3', '3', '6', '7', '6', '7', '8', '6', '6', '8',
    '9', '0', '3', '1', '3', '6', '3', '1', '1', '6', '0', '9', '9', '9', '6', '9',
};

char fingerDigit(uint8_t ch) {
  int c = ch >= 'a' && ch <= 'z' ? ch - 32 : ch;
  if (c < 32 || c > 95) return 0;
  return fingerTable[c - 32];
}

char guidedFingerDigit(uint8_t ch) {
  switch (ch) {
    case 0: return '9';  // Enter, at the end of a line
    case '`': case '~': return '0';
    case '{': case '}': case '|': return '9';
    default: return fingerDigit(ch);
  }
}

char shiftFingerDigit(uint8_t ch) {
  bool shifted = ch >= 'A' && ch <= 'Z';
  for (const KeyboardKey& key : keyboardLayout)
    if (key.kind == keySymbol && key.shiftedChar == ch) shifted = true;
  if (!shifted) return 0;
  const char finger = guidedFingerDigit(ch);
  return finger != 0 && finger <= '4' ? '9' : '0';
}

KeyRect keyRect(int i, int16_t x0, int16_t y0) {
  int16_t prevRight = 0, left = 0;
  for (int k = 0; k <= i && k < keyboardKeyCount; ++k) {
    const KeyboardKey& key = keyboardLayout[k];
    left = key.x == follows ? prevRight : static_cast<int16_t>(x0 + key.x);
    prevRight = static_cast<int16_t>(left + key.width);
  }
  const KeyboardKey& key = keyboardLayout[i];
  return KeyRect{left, static_cast<int16_t>(y0 + key.y), prevRight,
                 static_cast<int16_t>(y0 + key.y + keyboardKeyHeight)};
}
