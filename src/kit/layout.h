// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard layouts as data, and the program's character set, code page 437. Pure: no drawing,
// no device, no state, so quillkey-pack links it and every rule is tested on its own.
//
// A layout file (docs/keyboards.md has the grammar) gives, for each physical key of the
// typing block by its PC set-1 scan code, the finger that types it and its characters without
// Shift, with Shift, with AltGr and with AltGr+Shift, any of which may be a dead key; and the
// keyboard's shape, ANSI or ISO.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- code page 437 -----------------------------------------------------------------------
// The code page 437 byte of a Unicode code point: 32..126 as themselves, 128..255 as the ROM
// font has them; 0 for anything the code page lacks (controls, 127, the rest of Unicode).
uint8_t cp437FromUnicode(uint32_t codePoint);
// The code point of a code page 437 byte; 0 for 0..31 and 127.
uint32_t unicodeFromCp437(uint8_t ch);
// The next code point of UTF-8 at b[at], moving at past it; an invalid sequence gives 0xFFFD
// for its first byte.
uint32_t nextUtf8(const uint8_t* b, size_t size, size_t& at);
// The UTF-8 of a code page 437 byte into out (at least 4 bytes and the terminator); its length.
int utf8FromCp437(uint8_t ch, char* out);

// ---- layouts -----------------------------------------------------------------------------
enum LayoutLayer : uint8_t {
  layerPlain = 0,
  layerShift = 1,
  layerAltGr = 2,
  layerAltGrShift = 3,
};
constexpr int layoutLayers = 4;

enum LayoutShape : uint8_t {
  shapeAnsi = 0,  // the US keyboard: backslash above Enter, a long left Shift
  shapeIso = 1,   // a key left of Z (scan 56h), a key left of Enter (2Bh), a tall Enter
};

// One physical key of the typing block.
struct LayoutKey {
  uint8_t scan = 0;    // PC set-1 make code
  uint8_t finger = 0;  // 0 left little .. 3 left index, 4 and 5 thumbs, 6 right index .. 9
  // The code page 437 character of each layer, 0 for none. For a dead key, what it gives
  // followed by Space (0 where the code page lacks the accent).
  uint8_t ch[layoutLayers] = {};
  // A dead key's accent as a code point (U+005E, U+00B4, ...), 0 for a key that types at once.
  uint16_t dead[layoutLayers] = {};
};

constexpr int layoutMaxKeys = 48;  // 47 on ANSI, 48 on ISO
constexpr int layoutIdSize = 16;
constexpr int layoutNameSize = 40;
constexpr uint8_t scanSpaceBar = 0x39;
constexpr uint8_t scanLeftOfZ = 0x56;   // ISO only
constexpr uint8_t scanBackslash = 0x2B;  // ANSI: above Enter; ISO: left of Enter

struct KeyLayout {
  char id[layoutIdSize] = {};      // the short name QUILLKEY.INI keeps ("us", "gb", "de")
  char name[layoutNameSize] = {};  // as Option shows it, code page 437
  uint8_t shape = shapeAnsi;
  uint8_t count = 0;
  LayoutKey keys[layoutMaxKeys];
};

// Reads a layout file. 0, or -1 with a message ("line 12: ...") in error.
int16_t parseKeyLayout(const char* text, size_t size, KeyLayout* out, char* error,
                       size_t errorSize);
// The compiled-in US layout, the same as content/keyboards/us.kbd.
const KeyLayout& usKeyLayout();

// What a key shows for a layer: its character, or for a dead key whose accent the code page
// lacks the nearest mark it has (' for the acute, " for the diaeresis, , for the cedilla).
uint8_t layoutLabel(const LayoutKey& key, uint8_t layer);
// The capital of a code page 437 letter (a..z, the accented letters that have one), else ch;
// and whether ch is a small letter with a capital.
uint8_t cp437Upper(uint8_t ch);
bool cp437IsSmallLetter(uint8_t ch);
// The small letter of a capital where code page 437 has both; any other byte as it is.
uint8_t cp437Lower(uint8_t ch);
// A letter of code page 437: a-z, A-Z, the accented letters and the sharp s.
bool cp437IsLetter(uint8_t ch);

// The key of a scan code, or nullptr.
const LayoutKey* layoutKey(const KeyLayout& layout, uint8_t scan);

// The composed letter of a dead key's accent and a base character (code page 437), or 0
// where the code page has none.
uint8_t composeAccent(uint32_t accent, uint8_t base);

// One press of a character's way: the key (nullptr for the Space bar) and its layer.
struct KeyPress {
  const LayoutKey* key = nullptr;
  uint8_t layer = layerPlain;
};
// The presses that type ch: one for a key of its own, two for a dead key and then Space or
// a base letter; 0 when the layout cannot type it. A character of its own key wins over a
// composition.
int layoutPresses(const KeyLayout& layout, uint8_t ch, KeyPress presses[2]);

// What a press gives through the layout, with the dead key pending from the press before
// (0 when none; updated). Up to 2 characters into out (an accent that does not compose is
// given before the character); how many.
int layoutType(const KeyLayout& layout, uint8_t scan, uint8_t layer, uint16_t* pendingDead,
               uint8_t out[2]);
