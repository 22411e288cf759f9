// SPDX-License-Identifier: GPL-3.0-or-later
// From a physical key to the BIOS keystroke word (scan code x 256 + character). Pure: no
// state, so the whole table can be checked case by case.
#include "kit/kit_internal.h"

namespace {

// The US layout by PC set-1 scan code: the character without and with Shift (0: none).
struct UsKey {
  char normal, shifted;
};
constexpr int usKeyCount = 0x3A;
constexpr UsKey usKeys[usKeyCount] = {
    {0, 0},       {0, 0},       {'1', '!'},   {'2', '@'},   {'3', '#'},   {'4', '$'},
    {'5', '%'},   {'6', '^'},   {'7', '&'},   {'8', '*'},   {'9', '('},   {'0', ')'},
    {'-', '_'},   {'=', '+'},   {0, 0},       {0, 0},       {'q', 'Q'},   {'w', 'W'},
    {'e', 'E'},   {'r', 'R'},   {'t', 'T'},   {'y', 'Y'},   {'u', 'U'},   {'i', 'I'},
    {'o', 'O'},   {'p', 'P'},   {'[', '{'},   {']', '}'},   {0, 0},       {0, 0},
    {'a', 'A'},   {'s', 'S'},   {'d', 'D'},   {'f', 'F'},   {'g', 'G'},   {'h', 'H'},
    {'j', 'J'},   {'k', 'K'},   {'l', 'L'},   {';', ':'},   {'\'', '"'},  {'`', '~'},
    {0, 0},       {'\\', '|'},  {'z', 'Z'},   {'x', 'X'},   {'c', 'C'},   {'v', 'V'},
    {'b', 'B'},   {'n', 'N'},   {'m', 'M'},   {',', '<'},   {'.', '>'},   {'/', '?'},
    {0, 0},       {0, 0},       {0, 0},       {' ', ' '},
};

constexpr uint8_t scanEsc = 0x01, scanBackspace = 0x0E, scanTab = 0x0F, scanEnter = 0x1C;
constexpr uint8_t scanSpace = 0x39, scanF1 = 0x3B, scanF10 = 0x44, scanF11 = 0x57,
                  scanF12 = 0x58;

constexpr uint16_t word(uint8_t scan, uint8_t ch) {
  return static_cast<uint16_t>(scan << 8 | ch);
}

bool isLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Navigation keys: the plain word is scan x 256; Ctrl gives the enhanced keyboard's codes.
uint16_t navigationKey(uint8_t scan, uint16_t mods) {
  if (mods & kitModCtrl) {
    switch (scan) {
      case 0x47: return 0x7700;  // Home
      case 0x4F: return 0x7500;  // End
      case 0x49: return 0x8400;  // PageUp
      case 0x51: return 0x7600;  // PageDown
      case 0x4B: return 0x7300;  // Left
      case 0x4D: return 0x7400;  // Right
      case 0x48: return 0x8D00;  // Up
      case 0x50: return 0x9100;  // Down
      case 0x52: return 0x9200;  // Insert
      case 0x53: return 0x9300;  // Delete
      default: break;
    }
  }
  return word(scan, 0);
}

uint16_t functionKey(uint8_t scan, uint16_t mods) {
  // F1..F10 have four banks; F11 and F12 came later with their own numbers.
  if (scan == scanF11 || scan == scanF12) {
    uint8_t base = scan == scanF11 ? 0x85 : 0x86;
    if (mods & kitModAlt) return word(base + 6, 0);
    if (mods & kitModCtrl) return word(base + 4, 0);
    if (mods & kitModShift) return word(base + 2, 0);
    return word(base, 0);
  }
  uint8_t n = scan - scanF1;
  if (mods & kitModAlt) return word(0x68 + n, 0);
  if (mods & kitModCtrl) return word(0x5E + n, 0);
  if (mods & kitModShift) return word(0x54 + n, 0);
  return word(scan, 0);
}

}  // namespace

bool kitUsLayoutKey(uint8_t ch, uint8_t* pcScan, bool* shift) {
  if (ch == 0) return false;
  for (int scan = 0; scan < usKeyCount; ++scan) {
    if (static_cast<uint8_t>(usKeys[scan].normal) == ch) {
      *pcScan = static_cast<uint8_t>(scan);
      *shift = false;
      return true;
    }
    if (static_cast<uint8_t>(usKeys[scan].shifted) == ch) {
      *pcScan = static_cast<uint8_t>(scan);
      *shift = true;
      return true;
    }
  }
  return false;
}

uint16_t biosKeystroke(uint8_t pcScan, uint16_t mods, uint8_t layoutChar) {
  bool shift = (mods & kitModShift) != 0, ctrl = (mods & kitModCtrl) != 0,
       alt = (mods & kitModAlt) != 0;

  switch (pcScan) {
    case scanEsc: return alt ? word(0x01, 0) : word(0x01, 0x1B);
    case scanEnter: return alt ? word(0x1C, 0) : word(0x1C, ctrl ? 0x0A : 0x0D);
    case scanBackspace: return alt ? word(0x0E, 0) : word(0x0E, ctrl ? 0x7F : 0x08);
    case scanTab:
      if (alt) return word(0xA5, 0);
      if (ctrl) return word(0x94, 0);
      return shift ? word(0x0F, 0) : word(0x0F, 0x09);
    // A dead key then Space gives the accent as the space's character.
    case scanSpace: return word(0x39, layoutChar > 0x20 && layoutChar != 0x7F ? layoutChar : 0x20);
    case 0x47: case 0x48: case 0x49: case 0x4B: case 0x4D: case 0x4F: case 0x50: case 0x51:
    case 0x52: case 0x53:
      // The keypad shares these scan codes; with Num Lock it types a digit or the point.
      if ((layoutChar >= '0' && layoutChar <= '9') || layoutChar == '.')
        return word(pcScan, layoutChar);
      return navigationKey(pcScan, mods);
    default: break;
  }
  if ((pcScan >= scanF1 && pcScan <= scanF10) || pcScan == scanF11 || pcScan == scanF12)
    return functionKey(pcScan, mods);

  const UsKey* us = pcScan < usKeyCount ? &usKeys[pcScan] : nullptr;
  // The letter of the key as the user's layout names it, else as the US layout does.
  uint8_t letter = 0;
  if (isLetter(layoutChar)) letter = layoutChar;
  else if (us != nullptr && isLetter(static_cast<uint8_t>(us->normal)))
    letter = static_cast<uint8_t>(us->normal);

  if (alt) {
    if (letter != 0) return word(pcScan, 0);
    // Alt with the top row: 1..0, -, = have their own scan numbers.
    if (pcScan >= 0x02 && pcScan <= 0x0D) return word(0x76 + pcScan, 0);
    return 0;
  }
  if (ctrl) {
    if (letter != 0) return word(pcScan, static_cast<uint8_t>((letter | 0x20) - 'a' + 1));
    switch (pcScan) {
      case 0x1A: return word(0x1A, 0x1B);  // Ctrl+[
      case 0x2B: return word(0x2B, 0x1C);  // Ctrl+backslash
      case 0x1B: return word(0x1B, 0x1D);  // Ctrl+]
      case 0x07: return word(0x07, 0x1E);  // Ctrl+6
      case 0x0C: return word(0x0C, 0x1F);  // Ctrl+-
      case 0x03: return word(0x03, 0x00);  // Ctrl+2
      default: return 0;
    }
  }
  if (layoutChar >= 0x20 && layoutChar != 0x7F) return word(pcScan, layoutChar);
  if (layoutChar == 0 && us != nullptr) {
    char c = shift ? us->shifted : us->normal;
    if (c != 0) return word(pcScan, static_cast<uint8_t>(c));
  }
  return 0;
}
