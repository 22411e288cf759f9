// SPDX-License-Identifier: GPL-3.0-or-later
// Layout files and code page 437: the parser's refusals, dead keys, the way to a character.
#include <gtest/gtest.h>

#include <string>

#include "kit/layout.h"

namespace {

// A whole ANSI file from the US one with some key lines replaced.
std::string usWith(const std::string& extra, const std::string& drop = "") {
  std::string text;
  const KeyLayout& us = usKeyLayout();
  text += "id = test\nname = Test\nshape = ansi\n";
  for (int i = 0; i < us.count; ++i) {
    char line[64];
    const LayoutKey& k = us.keys[i];
    char plain[8], shift[8];
    utf8FromCp437(k.ch[0], plain);
    utf8FromCp437(k.ch[1], shift);
    std::snprintf(line, sizeof line, "key %02X %d %s %s\n", k.scan, k.finger, plain, shift);
    if (!drop.empty() && std::string(line).rfind(drop, 0) == 0) continue;
    text += line;
  }
  return text + extra;
}

int16_t parse(const std::string& text, KeyLayout* l, std::string* error) {
  char e[128] = {};
  const int16_t rc = parseKeyLayout(text.data(), text.size(), l, e, sizeof e);
  *error = e;
  return rc;
}

}  // namespace

TEST(KitLayout, CodePage437RoundTrips) {
  for (int c = 32; c < 256; ++c) {
    if (c == 127) continue;
    const uint32_t u = unicodeFromCp437(static_cast<uint8_t>(c));
    ASSERT_NE(u, 0u) << c;
    EXPECT_EQ(cp437FromUnicode(u), c) << c;
  }
  EXPECT_EQ(cp437FromUnicode(0x20AC), 0);  // the euro sign is not in it
  EXPECT_EQ(cp437FromUnicode(0xA7), 0);    // nor the section sign
  EXPECT_EQ(cp437FromUnicode(0x7F), 0);
  EXPECT_EQ(cp437FromUnicode(0xA3), 0x9C);  // pound
  EXPECT_EQ(cp437FromUnicode(0xE4), 0x84);  // a umlaut
  EXPECT_EQ(cp437FromUnicode(0xDF), 0xE1);  // sharp s
  char utf8[8];
  EXPECT_EQ(utf8FromCp437(0x81, utf8), 2);
  EXPECT_STREQ(utf8, "\xC3\xBC");
}

TEST(KitLayout, UsFileIsTheBuiltInKeyboard) {
  const KeyLayout& us = usKeyLayout();
  EXPECT_STREQ(us.id, "us");
  EXPECT_EQ(us.shape, shapeAnsi);
  ASSERT_EQ(us.count, 47);
  const LayoutKey* z = layoutKey(us, 0x2C);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->ch[layerPlain], 'z');
  EXPECT_EQ(z->ch[layerShift], 'Z');
  EXPECT_EQ(z->finger, 0);
}

TEST(KitLayout, RefusesBrokenFiles) {
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {usWith("key 2B 9 a b\n"), "scan code given twice: 2B"},
      {usWith("", "key 2C"), "46 keys, the shape has 47"},
      {usWith("key 56 0 < >\n", "key 2C"), "no such key on this shape: 56"},
      {usWith("key 2C 4 z Z\n", "key 2C"), "a finger is 0..3 or 6..9: 4"},
      {usWith("key 2C 0 zz Z\n", "key 2C"), "bad character zz"},
      {usWith("key 2C 0 z* Z\n", "key 2C"), "bad character z*"},  // z is no accent
      {usWith("key 2C 0 z\n", "key 2C"), "a key line is"},
      {usWith("key XY 0 z Z\n", "key 2C"), "bad scan code XY"},
      {usWith("colour = blue\n"), "unknown setting colour"},
      {"name = A\nshape = ansi\n", "no id"},
      {"id = a\nname = A\nshape = round\n", "shape is ansi or iso: round"},
      {"id = A\n", "an id is lower-case letters"},
  };
  for (const Case& c : cases) {
    KeyLayout l{};
    std::string error;
    EXPECT_EQ(parse(c.text, &l, &error), -1) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  KeyLayout l{};
  std::string error;
  EXPECT_EQ(parse(usWith("# a comment\r\n\n"), &l, &error), 0) << error;
}

TEST(KitLayout, FieldsTakeCodePointsDeadKeysAndNone) {
  KeyLayout l{};
  std::string error;
  ASSERT_EQ(parse(usWith("key 28 9 ´* U+00A8* -- U+00E9\n", "key 28"), &l, &error), 0) << error;
  const LayoutKey* k = layoutKey(l, 0x28);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->dead[layerPlain], 0xB4);
  EXPECT_EQ(k->ch[layerPlain], 0);  // the code page has no acute accent of its own
  EXPECT_EQ(k->dead[layerShift], 0xA8);
  EXPECT_EQ(k->ch[layerAltGr], 0);
  EXPECT_EQ(k->dead[layerAltGr], 0);
  EXPECT_EQ(k->ch[layerAltGrShift], 0x82);  // e acute
}

TEST(KitLayout, DeadKeysCompose) {
  KeyLayout l{};
  std::string error;
  ASSERT_EQ(parse(usWith("key 29 0 ^* ~*\n", "key 29"), &l, &error), 0) << error;
  struct Case {
    uint8_t first, firstLayer, second, secondLayer;
    std::string out;
  };
  const Case cases[] = {
      {0x29, layerPlain, scanSpaceBar, layerPlain, "^"},
      {0x29, layerPlain, 0x1E, layerPlain, "\x83"},    // a circumflex
      {0x29, layerShift, 0x31, layerShift, "\xA5"},    // N tilde
      {0x29, layerPlain, 0x30, layerPlain, "^b"},      // nothing to compose: both
      {0x29, layerPlain, 0x29, layerPlain, "^"},       // the same dead key twice
      {0x29, layerPlain, 0x29, layerShift, "^"},       // another: the first, the second waits
  };
  for (const Case& c : cases) {
    uint16_t dead = 0;
    uint8_t out[2];
    EXPECT_EQ(layoutType(l, c.first, c.firstLayer, &dead, out), 0);
    const int n = layoutType(l, c.second, c.secondLayer, &dead, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), c.out)
        << int(c.second);
  }
  EXPECT_EQ(composeAccent(0xB4, 'e'), 0x82);
  EXPECT_EQ(composeAccent('"', 'u'), 0x81);
  EXPECT_EQ(composeAccent('~', 'a'), 0);  // the code page lacks a tilde
}

TEST(KitLayout, PressesPreferAKeyOfItsOwn) {
  KeyLayout l{};
  std::string error;
  ASSERT_EQ(parse(usWith("key 29 0 ^* ~ ^\n", "key 29"), &l, &error), 0) << error;
  KeyPress p[2];
  ASSERT_EQ(layoutPresses(l, '^', p), 1);  // Shift+6 of its own, not the dead key and Space
  EXPECT_EQ(p[0].key->scan, 0x07);
  EXPECT_EQ(p[0].layer, layerShift);
  ASSERT_EQ(layoutPresses(l, 0x88, p), 2);  // e circumflex: the dead key, then e
  EXPECT_EQ(p[0].key->scan, 0x29);
  EXPECT_EQ(p[1].key->scan, 0x12);
  ASSERT_EQ(layoutPresses(l, ' ', p), 1);
  EXPECT_EQ(p[0].key, nullptr);
  EXPECT_EQ(layoutPresses(l, 0xE1, p), 0);  // no sharp s
}
