// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard layout files and code page 437: the parser, the composition of dead keys, and the
// way from a character to the presses that type it.
#include "kit/layout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Code page 437, 128..255, as Unicode.
const uint16_t cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The accents a dead key may carry, by what they do to a letter.
enum Accent { accentNone, accentGrave, accentAcute, accentCircumflex, accentTilde,
              accentDiaeresis, accentRing, accentCedilla };

// Several characters share one accent, so a layout may give its acute as an apostrophe or as
// U+00B4 and both compose alike. The result accentNone is also how parseField tells that a starred
// character cannot be a dead key.
Accent accentOf(uint32_t deadChar) {
  switch (deadChar) {
    case '`': return accentGrave;
    case '\'': case 0xB4: return accentAcute;  // the apostrophe is the acute of US International
    case '^': return accentCircumflex;
    case '~': return accentTilde;
    case '"': case 0xA8: return accentDiaeresis;
    case 0xB0: case 0x2DA: return accentRing;
    case 0xB8: return accentCedilla;
    default: return accentNone;
  }
}

// Accent, base letter, composed code point: only what code page 437 holds.
struct Composition {
  uint8_t accent;
  char base;
  uint16_t composed;
};
// Each accent and base pair stands here once, so the order of the rows does not matter. A pair
// that is absent does not compose: there is an acute E but no grave E, so a dead grave followed by
// E gives the accent and then the letter.
constexpr Composition compositions[] = {
    {accentGrave, 'a', 0xE0}, {accentGrave, 'e', 0xE8}, {accentGrave, 'i', 0xEC},
    {accentGrave, 'o', 0xF2}, {accentGrave, 'u', 0xF9},
    {accentAcute, 'a', 0xE1}, {accentAcute, 'e', 0xE9}, {accentAcute, 'i', 0xED},
    {accentAcute, 'o', 0xF3}, {accentAcute, 'u', 0xFA}, {accentAcute, 'E', 0xC9},
    {accentAcute, 'c', 0xE7}, {accentAcute, 'C', 0xC7},  // US International's ' then c
    {accentCircumflex, 'a', 0xE2}, {accentCircumflex, 'e', 0xEA},
    {accentCircumflex, 'i', 0xEE}, {accentCircumflex, 'o', 0xF4},
    {accentCircumflex, 'u', 0xFB},
    {accentTilde, 'n', 0xF1}, {accentTilde, 'N', 0xD1},
    {accentDiaeresis, 'a', 0xE4}, {accentDiaeresis, 'e', 0xEB}, {accentDiaeresis, 'i', 0xEF},
    {accentDiaeresis, 'o', 0xF6}, {accentDiaeresis, 'u', 0xFC}, {accentDiaeresis, 'y', 0xFF},
    {accentDiaeresis, 'A', 0xC4}, {accentDiaeresis, 'O', 0xD6}, {accentDiaeresis, 'U', 0xDC},
    {accentRing, 'a', 0xE5}, {accentRing, 'A', 0xC5},
    {accentCedilla, 'c', 0xE7}, {accentCedilla, 'C', 0xC7},
};

// The typing block of each shape, by scan code.
bool inShape(uint8_t shape, uint8_t scan) {
  if (scan == scanLeftOfZ) return shape == shapeIso;
  // These ranges hold 2 + 12 + 12 + 11 + 10 = 47 keys, and the key left of Z makes 48 on ISO.
  // shapeKeyCount must agree with them, because parseKeyLayout compares the two to find a missing
  // key.
  return scan == 0x29 || scan == scanBackslash || (scan >= 0x02 && scan <= 0x0D) ||
         (scan >= 0x10 && scan <= 0x1B) || (scan >= 0x1E && scan <= 0x28) ||
         (scan >= 0x2C && scan <= 0x35);
}
int shapeKeyCount(uint8_t shape) { return shape == shapeIso ? 48 : 47; }

struct Parser {
  char* error;
  size_t errorSize;
  int line = 0;
  // Returns -1 so that the parser can leave with the message and the result in one statement. With
  // errorSize 0 nothing is written to error, and a message that is too long is cut by snprintf.
  int16_t fail(const char* what, const char* detail = "") {
    // A fault of the whole file (a key missing) has no line of its own.
    if (errorSize > 0 && line > 0)
      std::snprintf(error, errorSize, "line %d: %s%s", line, what, detail);
    else if (errorSize > 0)
      std::snprintf(error, errorSize, "%s%s", what, detail);
    return -1;
  }
};

// One character field: one character, optionally followed by * (a dead key); U+XXXX; or --.
bool parseField(const char* tok, uint8_t* ch, uint16_t* dead) {
  *ch = 0;
  *dead = 0;
  const size_t n = std::strlen(tok);
  // Both outputs are already 0 here, which is how an empty layer is stored.
  if (std::strcmp(tok, "--") == 0) return true;
  uint32_t cp = 0;
  size_t at = 0;
  if (n >= 3 && tok[0] == 'U' && tok[1] == '+') {
    char* end = nullptr;
    const unsigned long v = std::strtoul(tok + 2, &end, 16);
    // When no hex digit follows the prefix, strtoul leaves end where it started.
    if (end == tok + 2 || v > 0x10FFFF) return false;
    cp = static_cast<uint32_t>(v);
    at = static_cast<size_t>(end - tok);
  } else {
    cp = nextUtf8(reinterpret_cast<const uint8_t*>(tok), n, at);
    if (cp == 0xFFFD) return false;
  }
  // The star counts only as the last byte after a complete character. "^*" decodes to 5Eh with at
  // = 1 and n = 2, so it is a dead circumflex, while a lone "*" has at = n = 1 and stays an
  // ordinary asterisk.
  if (at < n && tok[at] == '*' && at + 1 == n) {
    if (accentOf(cp) == accentNone) return false;
    *dead = static_cast<uint16_t>(cp);
  } else if (at != n) {
    return false;
  }
  if (cp < 0x20) return false;
  *ch = cp437FromUnicode(cp);  // a character the code page lacks types nothing
  // A dead key can succeed with *ch at 0: U+00B4 is not in the code page, so "U+00B4*" leaves ch 0
  // and dead B4h. Code that looks for dead keys must therefore test dead, not ch.
  return true;
}

void copyText(char* to, size_t size, const char* from) {
  std::snprintf(to, size, "%s", from);
}

// A value in UTF-8 as code page 437 (characters it lacks become '?').
void copyCp437(char* to, size_t size, const char* from) {
  const size_t n = std::strlen(from);
  size_t at = 0, out = 0;
  // Room for the terminator is kept on every round, so size must be at least 1. Each character
  // becomes one byte, so a cut never leaves half a character.
  while (at < n && out + 1 < size) {
    // A 0 stored here would end the string early, hence the question mark.
    const uint8_t c = cp437FromUnicode(nextUtf8(reinterpret_cast<const uint8_t*>(from), n, at));
    to[out++] = static_cast<char>(c != 0 ? c : '?');
  }
  to[out] = '\0';
}

}  // namespace

uint8_t cp437FromUnicode(uint32_t codePoint) {
  if (codePoint >= 0x20 && codePoint <= 0x7E) return static_cast<uint8_t>(codePoint);
  if (codePoint < 0xA0 && codePoint != 0x00) {
    // Only the code page's own 128..255 lie beyond ASCII; none of them is below U+00A0.
    return 0;
  }
  // The position in the table is the byte less 128: U+00E9 is found at index 2 and gives 130
  // (82h).
  for (int i = 0; i < 128; ++i)
    if (cp437High[i] == codePoint) return static_cast<uint8_t>(128 + i);
  return 0;
}

uint32_t unicodeFromCp437(uint8_t ch) {
  if (ch >= 0x20 && ch <= 0x7E) return ch;
  if (ch >= 128) return cp437High[ch - 128];
  return 0;
}

// The caller must ensure at < size, since the lead byte is read unchecked. On a bad sequence at
// moves by that one byte only, so the next call starts at the byte after it and no valid character
// behind it is swallowed.
uint32_t nextUtf8(const uint8_t* b, size_t size, size_t& at) {
  const uint8_t lead = b[at++];
  if (lead < 0x80) return lead;
  // Continuation bytes to follow: 1 for C2..DF, 2 for E0..EF, 3 for F0..F4; none is valid else.
  int extra = -1;
  if (lead >= 0xC2 && lead <= 0xDF) extra = 1;
  if (lead >= 0xE0 && lead <= 0xEF) extra = 2;
  if (lead >= 0xF0 && lead <= 0xF4) extra = 3;
  // at already stands past the lead byte, so at + extra is the end of the sequence; one cut off by
  // the end of the buffer is refused before its bytes are read.
  if (extra < 0 || at + static_cast<size_t>(extra) > size) return 0xFFFD;
  // The shift leaves the payload bits of the lead: 1Fh, 0Fh or 07h for one, two or three further
  // bytes. C3 A9 gives 3, then 3 * 64 + 29h = E9h.
  uint32_t c = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if ((b[at + i] & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (b[at + i] & 0x3F);
  }
  at += static_cast<size_t>(extra);
  return c;
}

// The table's code points all fit in 16 bits, so three bytes are the most written before the
// terminator: DBh is U+2588 and becomes E2 96 88. A byte without a code point gives an empty
// string and length 0.
int utf8FromCp437(uint8_t ch, char* out) {
  const uint32_t c = unicodeFromCp437(ch);
  int n = 0;
  if (c == 0) {
  } else if (c < 0x80) {
    out[n++] = static_cast<char>(c);
  } else if (c < 0x800) {
    out[n++] = static_cast<char>(0xC0 | (c >> 6));
    out[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out[n++] = static_cast<char>(0xE0 | (c >> 12));
    out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[n++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  out[n] = '\0';
  return n;
}

int16_t parseKeyLayout(const char* text, size_t size, KeyLayout* out, char* error,
                       size_t errorSize) {
  Parser p{error, errorSize};
  // The layout is built in a local and copied to *out only after the last check, so a failed parse
  // leaves the caller's layout as it was.
  KeyLayout l{};
  bool haveShape = false;
  size_t at = 0;
  while (at < size) {
    size_t end = at;
    while (end < size && text[end] != '\n') ++end;
    char buf[256];
    ++p.line;
    size_t len = end - at;
    if (len >= sizeof buf) return p.fail("line too long");
    std::memcpy(buf, text + at, len);
    buf[len] = '\0';
    // After a last line without a newline this is size + 1, which ends the loop just as well.
    at = end + 1;
    while (len > 0 && (buf[len - 1] == '\r' || buf[len - 1] == ' ' || buf[len - 1] == '\t'))
      buf[--len] = '\0';
    char* s = buf;
    while (*s == ' ' || *s == '\t') ++s;
    // Only a # that starts the line makes a comment; further on it is data, so a key line can name
    // # as a character.
    if (*s == '\0' || *s == '#') continue;
    // Key lines are recognised before the search for '=', because '=' may be one of their
    // characters. The blank is required so that a setting whose name merely begins with "key" is
    // not taken for one.
    if (std::strncmp(s, "key", 3) == 0 && (s[3] == ' ' || s[3] == '\t')) {
      char* fields[8];
      int n = 0;
      // strtok cuts buf in place, so the fields point into it and last only for this line. Eight
      // slots are enough to notice a surplus field, as more than six are refused.
      for (char* tok = std::strtok(s + 3, " \t"); tok != nullptr && n < 8;
           tok = std::strtok(nullptr, " \t"))
        fields[n++] = tok;
      if (n < 4 || n > 6)
        return p.fail("a key line is: key SCAN FINGER PLAIN SHIFT [ALTGR [ALTGR-SHIFT]]");
      char* stop = nullptr;
      const unsigned long scan = std::strtoul(fields[0], &stop, 16);
      if (*stop != '\0' || scan > 0xFF) return p.fail("bad scan code ", fields[0]);
      // layoutKey looks only at the first l.count entries, so the entry about to be filled is not
      // compared with itself.
      if (layoutKey(l, static_cast<uint8_t>(scan)) != nullptr)
        return p.fail("scan code given twice: ", fields[0]);
      // Must come before the reference to l.keys[l.count] below, which would otherwise lie past
      // the array.
      if (l.count == layoutMaxKeys) return p.fail("too many keys");
      if (std::strlen(fields[1]) != 1 || fields[1][0] < '0' || fields[1][0] > '9' ||
          fields[1][0] == '4' || fields[1][0] == '5')
        return p.fail("a finger is 0..3 or 6..9: ", fields[1]);
      LayoutKey& k = l.keys[l.count];
      k.scan = static_cast<uint8_t>(scan);
      k.finger = static_cast<uint8_t>(fields[1][0] - '0');
      // Fields from the third on are the layers in LayoutLayer order. With n = 5 the plain, Shift
      // and AltGr layers are read and AltGr+Shift keeps its zeros.
      for (int i = 0; i + 2 < n; ++i)
        if (!parseField(fields[i + 2], &k.ch[i], &k.dead[i]))
          return p.fail("bad character ", fields[i + 2]);
      // The key counts only now that all its fields are good.
      ++l.count;
      continue;
    }
    // The first '=' divides the line, so a value may contain more of them.
    char* eq = std::strchr(s, '=');
    if (eq == nullptr) return p.fail("neither a key line nor name = value: ", s);
    char* nameEnd = eq;
    while (nameEnd > s && (nameEnd[-1] == ' ' || nameEnd[-1] == '\t')) --nameEnd;
    *nameEnd = '\0';
    char* value = eq + 1;
    while (*value == ' ' || *value == '\t') ++value;
    if (std::strcmp(s, "id") == 0) {
      if (*value == '\0' || std::strlen(value) >= layoutIdSize) return p.fail("bad id");
      for (const char* c = value; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '-'))
          return p.fail("an id is lower-case letters, digits and -: ", value);
      copyText(l.id, sizeof l.id, value);
    } else if (std::strcmp(s, "name") == 0) {
      if (*value == '\0') return p.fail("empty name");
      copyCp437(l.name, sizeof l.name, value);
    } else if (std::strcmp(s, "shape") == 0) {
      if (std::strcmp(value, "ansi") == 0) l.shape = shapeAnsi;
      else if (std::strcmp(value, "iso") == 0) l.shape = shapeIso;
      else return p.fail("shape is ansi or iso: ", value);
      // The shape's default is also a valid choice, so only this flag tells a file that names ansi
      // from one that names no shape. When a setting is repeated, the last one holds.
      haveShape = true;
    } else {
      return p.fail("unknown setting ", s);
    }
  }
  p.line = 0;
  if (l.id[0] == '\0') return p.fail("no id");
  if (l.name[0] == '\0') return p.fail("no name");
  if (!haveShape) return p.fail("no shape");
  // Scan codes are held against the shape only after the last line, since the shape setting may
  // follow the keys.
  for (int i = 0; i < l.count; ++i) {
    if (!inShape(l.shape, l.keys[i].scan)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X", l.keys[i].scan);
      return p.fail("no such key on this shape: ", hex);
    }
  }
  // No scan code occurs twice and each belongs to the shape, so an equal count proves that no key
  // is missing.
  if (l.count != shapeKeyCount(l.shape)) {
    char what[64];
    std::snprintf(what, sizeof what, "%d keys, the shape has %d", l.count,
                  shapeKeyCount(l.shape));
    return p.fail(what);
  }
  *out = l;
  return 0;
}

uint8_t layoutLabel(const LayoutKey& key, uint8_t layer) {
  if (layer >= layoutLayers) return 0;
  // Past this line the key is dead and its accent has no byte of its own. A dead circumflex never
  // gets further, because ch already holds '^'.
  if (key.ch[layer] != 0 || key.dead[layer] == 0) return key.ch[layer];
  switch (key.dead[layer]) {
    case 0xB4: return '\'';
    case 0xA8: return '"';
    case 0xB8: return ',';
    // F8h is the degree sign, which stands in for the ring.
    case 0x2DA: return 0xF8;
    default: return '?';
  }
}

namespace {
// Small and capital letters of code page 437 beyond ASCII.
constexpr uint8_t smallLetters[] = {0x81, 0x82, 0x84, 0x86, 0x87, 0x91, 0x94, 0xA4};
// Paired by index with smallLetters: 81h is first there and 9Ah first here. cp437Upper and
// cp437Lower use a position in one array to read the other, so both need the same length and
// order.
constexpr uint8_t capitalLetters[] = {0x9A, 0x90, 0x8E, 0x8F, 0x80, 0x92, 0x99, 0xA5};
}  // namespace

uint8_t cp437Upper(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 32);
  for (size_t i = 0; i < sizeof smallLetters; ++i)
    if (smallLetters[i] == ch) return capitalLetters[i];
  return ch;
}

// False for small letters without a capital in the table, such as 85h and the sharp s (E1h), since
// cp437Upper returns those unchanged.
bool cp437IsSmallLetter(uint8_t ch) { return cp437Upper(ch) != ch; }

uint8_t cp437Lower(uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') return static_cast<uint8_t>(ch + 32);
  for (size_t i = 0; i < sizeof capitalLetters; ++i)
    if (capitalLetters[i] == ch) return smallLetters[i];
  return ch;
}

bool cp437IsLetter(uint8_t ch) {
  // Setting bit 20h folds capitals onto small letters, and the neighbours stay outside: '@'
  // becomes 60h and '[' becomes 7Bh.
  if (ch < 128) return (ch | 0x20) >= 'a' && (ch | 0x20) <= 'z';
  // The accented letters (the currency signs among them aside) and the sharp s.
  return (ch <= 0xA5 && (ch < 0x9B || ch > 0x9F)) || ch == 0xE1;
}

// The result points into the layout passed in, so it is valid only as long as that layout is.
const LayoutKey* layoutKey(const KeyLayout& layout, uint8_t scan) {
  for (int i = 0; i < layout.count; ++i)
    if (layout.keys[i].scan == scan) return &layout.keys[i];
  return nullptr;
}

uint8_t composeAccent(uint32_t accent, uint8_t base) {
  // An unknown accent gives accentNone, which no row of the table carries, so the result is 0.
  const Accent a = accentOf(accent);
  for (const Composition& c : compositions)
    if (c.accent == a && static_cast<uint8_t>(c.base) == base)
      return cp437FromUnicode(c.composed);
  return 0;
}

// Three searches run from the simplest way of typing to the longest, and the first hit wins. Only
// as many entries of presses are written as the result says, and their key pointers point into
// layout.
int layoutPresses(const KeyLayout& layout, uint8_t ch, KeyPress presses[2]) {
  // 0 marks an empty layer and also a failed composition, so searching for it would match keys
  // that type nothing.
  if (ch == 0) return 0;
  if (ch == ' ') {
    presses[0] = KeyPress{nullptr, layerPlain};
    return 1;
  }
  // Layers form the outer loop, so a character found on several keys is typed on the lowest layer
  // that has it, wherever its key stands in the file.
  for (uint8_t layer = 0; layer < layoutLayers; ++layer)
    for (int i = 0; i < layout.count; ++i) {
      const LayoutKey& k = layout.keys[i];
      if (k.ch[layer] == ch && k.dead[layer] == 0) {
        presses[0] = KeyPress{&k, layer};
        return 1;
      }
    }
  // A dead key and Space.
  for (uint8_t layer = 0; layer < layoutLayers; ++layer)
    for (int i = 0; i < layout.count; ++i) {
      const LayoutKey& k = layout.keys[i];
      if (k.ch[layer] == ch && k.dead[layer] != 0) {
        presses[0] = KeyPress{&k, layer};
        presses[1] = KeyPress{nullptr, layerPlain};
        return 2;
      }
    }
  // A dead key and a base letter.
  for (uint8_t dl = 0; dl < layoutLayers; ++dl)
    for (int d = 0; d < layout.count; ++d) {
      const LayoutKey& dk = layout.keys[d];
      if (dk.dead[dl] == 0) continue;
      for (uint8_t layer = 0; layer < layoutLayers; ++layer)
        for (int i = 0; i < layout.count; ++i) {
          const LayoutKey& k = layout.keys[i];
          // The second key must not be dead itself: layoutType answers a second dead key with the
          // first accent and composes nothing.
          if (k.dead[layer] == 0 && k.ch[layer] != 0 &&
              composeAccent(dk.dead[dl], k.ch[layer]) == ch) {
            presses[0] = KeyPress{&dk, dl};
            presses[1] = KeyPress{&k, layer};
            return 2;
          }
        }
    }
  return 0;
}

int layoutType(const KeyLayout& layout, uint8_t scan, uint8_t layer, uint16_t* pendingDead,
               uint8_t out[2]) {
  // Kept in a local because *pendingDead is cleared before the accent is used.
  const uint16_t pending = *pendingDead;
  const uint8_t pendingChar = pending != 0 ? cp437FromUnicode(pending) : 0;
  int n = 0;
  if (scan == scanSpaceBar) {
    *pendingDead = 0;
    // Space after a dead key gives the bare accent and no blank. An accent outside the code page,
    // such as U+00B4, gives nothing, but it is no longer pending either.
    if (pending != 0) {
      if (pendingChar != 0) out[n++] = pendingChar;
    } else {
      out[n++] = ' ';
    }
    return n;
  }
  const LayoutKey* k = layoutKey(layout, scan);
  // A key outside the layout returns before *pendingDead is touched, so a dead key survives such a
  // press.
  if (k == nullptr || layer >= layoutLayers) return 0;
  const uint8_t c = k->ch[layer];
  const uint16_t dead = k->dead[layer];
  if (pending == 0) {
    if (dead != 0) {
      *pendingDead = dead;
      return 0;
    }
    if (c != 0) out[n++] = c;
    return n;
  }
  *pendingDead = 0;
  if (dead != 0) {
    // A second dead key: the first gives its accent; the same one twice gives it once.
    if (pendingChar != 0) out[n++] = pendingChar;
    // '^' twice gives one '^' and leaves nothing pending, while '^' then '~' gives '^' and keeps
    // the tilde waiting.
    if (dead != pending) *pendingDead = dead;
    return n;
  }
  const uint8_t composed = c != 0 ? composeAccent(pending, c) : 0;
  if (composed != 0) {
    out[n++] = composed;
    return n;
  }
  // No composition: '^' then 'x' gives both characters, the most that out has to hold. If the key
  // has nothing on this layer, the accent comes alone.
  if (pendingChar != 0) out[n++] = pendingChar;
  if (c != 0) out[n++] = c;
  return n;
}

namespace {
// The US layout file, built in (content/keyboards/us.kbd, as the build embeds it).
const char usLayoutText[] =
#include "us_layout.inc"
    ;
}  // namespace

const KeyLayout& usKeyLayout() {
  // Parsed once, at the first call. The object lives until the program ends, so pointers to its
  // keys may be kept.
  static const KeyLayout us = [] {
    KeyLayout l{};
    char error[96];
    // One less than sizeof, so that the literal's terminator is not read as part of the last line.
    parseKeyLayout(usLayoutText, sizeof usLayoutText - 1, &l, error, sizeof error);
    return l;
  }();
  return us;
}
