// SPDX-License-Identifier: GPL-3.0-or-later
// The lesson keyboard built from the layout in use, the US keyboard as specified, and the
// finger of every character.
#include "app/texts.h"
#include "keyboard/keyboard.h"

#include <cstdio>
#include <cstring>

namespace {
// Both Shift constants are positions in specifiedKeyboard: the three rows above hold 14, 14 and 13
// keys, so the left Shift is entry 41 and the right one, eleven entries on, is 52. Adding or
// removing an entry before either Shift means changing them too.
constexpr int16_t rightShift = 52;
constexpr int16_t leftShift = 41;
// Shares the value -1 with follows but goes into a different field: this one marks a shiftKey
// without a partner, the other an x without a fixed position.
constexpr int16_t none = -1;
constexpr int16_t follows = -1;  // x: the key starts where the one before ends
}  // namespace

// Left-hand keys show the right Shift, right-hand keys the left one. Z shows the right Shift
// like the other bottom-row letters of the left hand.
const KeyboardKey specifiedKeyboard[specifiedKeyCount] = {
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

namespace {

// Must stay defined above keyboardLayout and keyboardKeyCount: initialisation runs in order of
// definition, and the count's initialiser builds the keys from this layout.
KeyLayout activeLayout = usKeyLayout();

// With a full set of keys the Enter box spans 580..660 and its foot 600..660; the row below ends
// at 600, just where the foot begins.
constexpr int16_t tallEnterFoot = 60;  // the ISO Enter's lower part, at the right edge

// Appends keys to out from left to right. The order matters, because a key with x follows is
// placed from the right edge of the entry before it.
struct Builder {
  KeyboardKey* out;
  int16_t n = 0;
  void add(uint8_t kind, uint8_t shifted, uint8_t plain, int16_t x, int16_t y, int16_t w,
           uint8_t scan = 0, uint8_t altGr = 0) {
    // Keys beyond keyboardMaxKeys are dropped without notice, which keeps out within bounds; a
    // full ISO keyboard takes 59 of the 60 places.
    if (n < keyboardMaxKeys) out[n++] = {kind, shifted, plain, x, y, w, none, 0, scan, altGr};
  }
  // Adds the layout's key for a scan code, 40 wide. When the layout has no such key nothing is
  // added, and the following keys of the row close up to the left.
  void key(const KeyLayout& l, uint8_t scan, int16_t y) {
    const LayoutKey* k = layoutKey(l, scan);
    if (k == nullptr) return;
    const uint8_t plain = layoutLabel(*k, layerPlain), shifted = layoutLabel(*k, layerShift);
    // A letter key gets one centred capital, so its Shift character must be exactly the capital of
    // the plain one: q with Q counts as a letter, 1 with ! as a symbol. A dead plain layer makes
    // it a symbol too.
    const bool letter = k->dead[layerPlain] == 0 && cp437IsSmallLetter(plain) &&
                        cp437Upper(plain) == shifted;
    add(letter ? keyLetter : keySymbol, shifted, plain, follows, y, 40, scan,
        layoutLabel(*k, layerAltGr));
  }
  // Both ends are included, so 0x02 to 0x0D gives up to 12 keys. The int counter lets the loop end
  // even if to is 255.
  void run(const KeyLayout& l, uint8_t from, uint8_t to, int16_t y) {
    for (int scan = from; scan <= to; ++scan) key(l, static_cast<uint8_t>(scan), y);
  }
};

// The drawn keyboard of a layout: the US rows, with the ISO keys where its shape has them.
int16_t buildKeyboard(const KeyLayout& l, KeyboardKey* out) {
  Builder b{out};
  const bool iso = l.shape == shapeIso;
  b.key(l, 0x29, 20);
  if (b.n > 0) out[0].x = 40;  // the row's first key
  b.run(l, 0x02, 0x0D, 20);
  b.add(keyBackSpace, 0, 0, follows, 20, 100);
  b.add(keyTab, 0, 0, 40, 60, 60);
  b.run(l, 0x10, 0x1B, 60);
  if (iso) {
    // The ISO Enter belongs to this row and takes the 80 units that the backslash key fills on the
    // other shape. It is added once; its lower part is not an entry of its own.
    b.add(keyEnter, 0, 1, follows, 60, 80);
  } else {
    b.key(l, scanBackslash, 60);
    // Replaces the standard width of 40 that key() gave. With all keys present the row has reached
    // 40 + 60 + 12 * 40 = 580, and 80 more brings it to the common right edge at 660.
    out[b.n - 1].width = 80;
  }
  b.add(keyCaps, 0, 0, 40, 100, 80);
  b.run(l, 0x1E, 0x28, 100);
  // On ISO this key is 40 wide and ends at 560 + 40 = 600, leaving 600..660 to the foot of the
  // Enter above.
  if (iso) b.key(l, scanBackslash, 100);
  else b.add(keyEnter, 0, 1, follows, 100, 100);
  // The shorter ISO Shift makes room for the extra key: 40 + 60 + 40 and 40 + 100 both come to
  // 140, so the rest of the row starts at the same place on either shape.
  b.add(keyLeftShift, 0, 0, 40, 140, iso ? 60 : 100);
  if (iso) b.key(l, scanLeftOfZ, 140);
  b.run(l, 0x2C, 0x35, 140);
  b.add(keyRightShift, 0, 0, follows, 140, 120);
  b.add(keyLeftCtrl, 0, 0, 40, 180, 60);
  b.add(keyLeftAlt, 0, 0, 150, 180, 60);
  b.add(keySpace, ' ', 0, follows, 180, 280, scanSpaceBar);
  b.add(keyRightAlt, 0, 0, follows, 180, 60);
  b.add(keyRightCtrl, 0, 0, 600, 180, 60);
  // Left-hand keys show the right Shift, right-hand keys the left one.
  int16_t left = -1, right = -1;
  // The Shift keys are looked up by kind because their places vary: the right one is entry 52 on a
  // full US keyboard and 53 on a full ISO one. This needs its own pass, as left-hand keys refer to
  // a Shift that is added after them.
  for (int16_t i = 0; i < b.n; ++i) {
    if (out[i].kind == keyLeftShift) left = i;
    if (out[i].kind == keyRightShift) right = i;
  }
  for (int16_t i = 0; i < b.n; ++i) {
    const LayoutKey* k = out[i].scan != 0 ? layoutKey(l, out[i].scan) : nullptr;
    // Fingers 0 to 4 are the left hand, 5 to 9 the right. Keys without a scan code keep shiftKey
    // at -1.
    if (k != nullptr) out[i].shiftKey = k->finger <= 4 ? right : left;
  }
  return b.n;
}

}  // namespace

KeyboardKey keyboardLayout[keyboardMaxKeys];
int16_t keyboardKeyCount = buildKeyboard(activeLayout, keyboardLayout);

// The screen is not touched. Since the highlighted flags are cleared here, the keyboard has to be
// drawn again with mode 0 before showKeyboard moves the highlight, or keys still inverted on
// screen would count as unlit.
void setKeyboardLayout(const KeyLayout& layout) {
  activeLayout = layout;
  // Clears all 60 entries, as buildKeyboard writes just those it uses: going from 59 keys to 58
  // would otherwise leave an old key at the end.
  for (KeyboardKey& k : keyboardLayout) k = KeyboardKey{};
  keyboardKeyCount = buildKeyboard(activeLayout, keyboardLayout);
}

// The reference is to the layout in use, so what it shows changes with the next setKeyboardLayout.
const KeyLayout& keyboardKeyLayout() { return activeLayout; }

int16_t keyOfKind(uint8_t kind) {
  for (int16_t i = 0; i < keyboardKeyCount; ++i)
    if (keyboardLayout[i].kind == kind) return i;
  return -1;
}

// Scan 0 finds nothing: it is shared by the keys without a code, and a plain comparison would
// return BackSpace, the first of them.
int16_t keyOfScan(uint8_t scan) {
  for (int16_t i = 0; i < keyboardKeyCount; ++i)
    if (scan != 0 && keyboardLayout[i].scan == scan) return i;
  return -1;
}

// The shape has to be checked as well as the kind, since a US keyboard has a keyEnter of ordinary
// height. An index of -1 from a failed lookup gives false.
bool isTallEnter(int16_t key) {
  return key >= 0 && key < keyboardKeyCount && keyboardLayout[key].kind == keyEnter &&
         activeLayout.shape == shapeIso;
}

int16_t tallEnterFootLeft(int16_t right) { return static_cast<int16_t>(right - tallEnterFoot); }

void keysForChar(uint8_t ch, uint8_t wanted[keyboardMaxKeys]) {
  // Callers may pass an uninitialised array, so every entry is set, also those past
  // keyboardKeyCount. A character the layout cannot type leaves them all 0, which makes
  // moveHighlight put out the last key.
  for (int i = 0; i < keyboardMaxKeys; ++i) wanted[i] = 0;
  if (ch == 0) {
    const int16_t enter = keyOfKind(keyEnter);
    if (enter >= 0) wanted[enter] = 1;
    return;
  }
  KeyPress presses[2];
  const int n = layoutPresses(activeLayout, ch, presses);
  const int16_t altGr = keyOfKind(keyRightAlt);
  for (int p = 0; p < n; ++p) {
    // A press without a key stands for the space bar.
    const int16_t key = presses[p].key != nullptr ? keyOfScan(presses[p].key->scan)
                                                  : keyOfKind(keySpace);
    if (key < 0) continue;
    wanted[key] = 1;
    const uint8_t layer = presses[p].layer;
    // With layerAltGrShift both this test and the next hold, so one press lights three keys: the
    // key itself, its Shift and the right Alt.
    if ((layer == layerShift || layer == layerAltGrShift) && keyboardLayout[key].shiftKey >= 0)
      wanted[keyboardLayout[key].shiftKey] = 1;
    if ((layer == layerAltGr || layer == layerAltGrShift) && altGr >= 0) wanted[altGr] = 1;
  }
}

namespace {

// The specified finger table, for the US keyboard.
char tableFinger(uint8_t ch) {
  // Small letters share the capital's entry: 'a' (97) becomes 65 and reads index 33, the digit
  // '0'. The signs from 96 up that are not letters, such as { and ~, fall outside the table and
  // give 0.
  int c = ch >= 'a' && ch <= 'z' ? ch - 32 : ch;
  if (c < 32 || c > 95) return 0;
  return fingerTable[c - 32];
}

// The finger of the first press that types ch, 0 when none does.
char keyFinger(uint8_t ch, uint8_t* layer) {
  // The result 0 means no finger, whereas '0' is the left little finger. In the first case layer
  // is left unwritten, so callers set it beforehand.
  KeyPress presses[2];
  if (layoutPresses(activeLayout, ch, presses) == 0) return 0;
  *layer = presses[0].layer;
  return presses[0].key != nullptr ? static_cast<char>('0' + presses[0].key->finger) : '4';
}

bool usKeyboard() { return std::strcmp(activeLayout.id, usKeyLayout().id) == 0; }

}  // namespace

char fingerDigit(uint8_t ch) {
  if (usKeyboard()) return tableFinger(ch);
  uint8_t layer = 0;
  return keyFinger(ch, &layer);
}

char guidedFingerDigit(uint8_t ch) {
  if (ch == 0) return '9';  // Enter, at the end of a line
  uint8_t layer = 0;
  return keyFinger(ch, &layer);
}

// Only the first press counts, so for a dead key's pair this tells whether the dead key itself
// needs Shift. A finger from '0' to '4' gives '9', the others '0'.
char shiftFingerDigit(uint8_t ch) {
  uint8_t layer = 0;
  const char finger = keyFinger(ch, &layer);
  if (finger == 0 || (layer != layerShift && layer != layerAltGrShift)) return 0;
  return finger <= '4' ? '9' : '0';
}

const char* deadKeySteps(uint8_t ch, char out[24]) {
  out[0] = '\0';
  KeyPress presses[2];
  // Anything but two presses leaves the text empty. Of the two, the second alone may lack a key,
  // meaning Space; the first is used without a check.
  if (ch == 0 || layoutPresses(activeLayout, ch, presses) != 2) return out;
  const uint8_t first = layoutLabel(*presses[0].key, presses[0].layer);
  if (presses[1].key == nullptr)
    std::snprintf(out, 24, textOf(TextId::deadKeyThenSpace), first);
  else
    std::snprintf(out, 24, textOf(TextId::deadKeyThen), first,
                  presses[1].key->ch[presses[1].layer]);
  return out;
}

// Walks the keys from the first one, because a key with x follows is known just from its
// predecessors. On the US keyboard with x0 = 0, key 0 spans 40..80 and key 1 therefore 80..120. i
// must be a key in use; for a tall Enter the result covers the upper part alone.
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
